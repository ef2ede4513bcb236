#pragma once
// The general window and saved window positions.
#include "windows/pm.h"

// connect: connect to the first server when the settings say auto_connect
// (start-up passes false when the command line names a server).
void init_general(pm::HWND frame, bool connect = true);
// Hands the connection, Setup, Setup 2 and colour dialogs and the font
// dialog to the menu commands that open them (init_general does it).
void install_config_dialogs();
void save_win_pos();
void tile_win();

// Positions of the window list and the URL list.
extern pm::Swp taskswp, addrswp;
