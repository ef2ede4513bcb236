#pragma once
// The command history: one ring of 41 remembered lines for all chat
// windows, with one browse cursor. Written from the user-interface thread
// and, for script commands, from others: every access is locked.
#include <string>

void init_cmd_buf();
void save_cmd(const std::string& text);
// Moves the browse cursor one slot back (older) or forward and returns
// that slot's text (empty for a slot never written).
std::string history_back();
std::string history_forward();
