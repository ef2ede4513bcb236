#pragma once
// The outbound command interpreter: every line to the server or to a DCC
// chat partner leaves through write_to_server.
#include <string>

struct nick_corr;

// flag 0: typed or built by the program; 1: from a script or alias.
// win: the window the line belongs to (nullptr: no echo).
void write_to_server(int flag, nick_corr* win, std::string text);

// Sends one protocol line (CR LF added) on the server socket, whole.
// Returns false when the send failed.
bool send_server_line(const std::string& line);

// The program's time of the last CTCP PING it sent.
#include <atomic>
extern std::atomic<long long> sping;
