#pragma once
// Pasted lines, sent one by one at a pace the server's flood limit allows:
// a burst of five, then one every two seconds, as servers themselves allow.
// A timer sends them; the user interface never waits.
#include <string>
#include <vector>

#include "core/front_end.h"

// Splits pasted text into its lines (CR LF, LF or CR), empty lines left out.
std::vector<std::string> pasted_lines(const std::string& text);

// Queues lines pasted into `chat`; each is sent there as text, never run
// as a command.
void queue_pasted_lines(WindowId chat, std::vector<std::string> lines);
// Sends what the allowance permits now (the timer calls it).
void send_paced_lines();
// Lines still waiting.
std::size_t paced_lines_waiting();
// Forgets waiting lines and the allowance (tests).
void reset_paced_lines();
