#pragma once
// What a chat window offers beyond its lines and its input line: the find
// bar, nicknames in their colours and links in its scrollback, and spelling
// in its input line. Made with the window (its WM_INITDLG).
#include "windows/pm.h"

void add_chat_comforts(pm::HWND hwnd);
