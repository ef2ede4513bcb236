#pragma once
// The one-line entry dialog with which menu commands ask for a nickname or
// a channel name.
#include <string>

#include "windows/pm.h"

// The last answer given with "~OK" (at most 31 characters).
extern std::string szNick;
// The prompt shown as the dialog's title.
extern std::string itext;

pm::MRESULT EntPrivProc(pm::HWND hwnd, pm::Msg& msg);

// Runs the dialog modally with `prompt` as its title. True when it ended
// with "~OK"; szNick then holds the answer. After "Cancel" szNick is as it
// was.
bool ask_entry(const std::string& prompt);
