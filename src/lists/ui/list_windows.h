#pragma once
// What the list windows share with the rest of the program: the channel
// search, the task switcher's entry, the URL List's opener and their
// registration with the chat window commands. Each window has a header of
// its own (channel_list_window.h, who_is_here.h, task_list.h,
// channel_options.h).
#include <string>

#include "core/front_end.h"

// Runs the channel search dialog modally; true when the user confirmed it.
class Session;
bool ask_channel_search(Session& session);

// Gives the window its entry in the desktop's task switcher, titled
// `title` (at most 63 characters).
void add_to_tasklist(WindowId window, const std::string& title);

// Refills the Window List `dlg` (window_list_lines); each line carries the
// id of the window it names.
void add_tasklst_items(WindowId dlg);

// Opens an address of the URL List (Enter or a double click on it): the
// desktop's browser unless a test put something else in.
using AddressOpener = void (*)(const std::string& address);
void set_address_opener(AddressOpener opener);

// Registers these windows with the chat window commands that open them.
void register_list_windows();

// Brings the program's main window back when a list window is minimised.
void restore_main_window();
