#pragma once
// Start-up, the command line, and the program's end.
#include <string>

#include "windows/ui/chat_windows.h"
#include "windows/ui/window_places.h"

// Ends the program once what is queued now has run (Quit, a signal to
// end): every network then hears the parting message.
void leave_program();

// Where the settings file keeps the program's main place ("main_window"),
// or where the desktop would put a new program's window.
ui::Place main_window_place();

// Installs the Qt front end and the services the windows call on (the
// DCC dialogs); once the application object exists.
void start_user_interface();

// Process entry: options, start-up, message loop. Returns the exit code.
int zolvo_main(int argc, char** argv);
