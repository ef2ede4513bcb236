#pragma once
// Keys that reach every part of a chat or general window without a mouse:
// F10 opens the menu bar (a window without one, its own menu), Shift+F10
// and the Menu key the window's own menu, F6 moves between the scrollback
// and the input line, Ctrl+Shift+U opens "Who is here" of a channel, and
// Ctrl+Shift+L the Window List.
class ChatWindow;

void add_window_keys(ChatWindow& window);
