#pragma once
// The general window and saved window positions.
#include "core/front_end.h"
#include "windows/ui/window_places.h"

class Session;

// connect: connect as the settings say when auto_connect is on (start-up
// passes false when the command line names a server).
void init_general(bool connect = true);
// Opens a network's general window, the head of its window records.
WindowId make_general_window(Session& session);
// Every window's title follows the networks open and their names.
void retitle_windows();
// Hands the connection, Setup, Setup 2 and colour dialogs and the font
// dialog to the menu commands that open them (init_general does it).
void install_config_dialogs();
void save_win_pos();
void tile_win();

