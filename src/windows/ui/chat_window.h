#pragma once
// The window procedure of every chat window: the general window, channel
// windows and private windows.
#include "windows/pm.h"

pm::MRESULT MainChatProc(pm::HWND hwnd, pm::Msg& msg);

// Places list 273 and input 274 for a window of outer size cx, cy and
// recomputes the record's line width (kept when cx is 70 or less).
void layout_chat_window(pm::HWND hwnd, int cx, int cy);
