#pragma once
// The outbound command interpreter: every line to the server or to a DCC
// chat partner leaves through write_to_server.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/send_queue.h"

struct Conversation;
class Session;

// flag 0: typed or built by the program; 1: from a script or alias.
// win: the conversation the line was typed in or is for (its network's
// general conversation for lines that belong to no other); the line goes to
// win's network and its echo and replies to win.
void write_to_server(int flag, Conversation& win, std::string text);

// Text for win's channel or partner, never a command even when it starts
// with "/" (a pasted line): sent and echoed as plain typed text is.
void write_text_to_server(Conversation& win, std::string text);

// A line the program sends by itself (registration, PONG, the nickname
// retry, ISON, rejoins, the WHO and WHOIS of address discovery, CTCP
// answers): handled as write_to_server with flag 0, but never remembered in
// the command history, which holds only what the user entered.
void send_by_program(Conversation& win, std::string text);
// Shown instead of sending text typed in a window that has no channel or
// nickname (the general window, a window whose channel was left).
inline constexpr const char* no_target_text =
    "Not sent: this window has no channel or nickname to send to\n";

// Asks the server for the channels of the "preferred_channels" setting.
void list_preferred_channels(Session& session);

// Queues one protocol line for the session's connection and returns at
// once; the connection's writer sends it whole, in order, at the pace
// servers allow (`first`, as an answer to PING always does: ahead of the
// lines waiting, unpaced). CR LF is added and the line is cut at any CR or
// LF inside it. False when it will not go: no connection, a failed send,
// or the queue is full.
bool send_server_line(Session& session, const std::string& body,
                      SendQueue::Order order = SendQueue::Order::in_turn);

// Why a line the person typed did not go out, for the line that tells it:
// "Not sent (<why>): <text>".
inline constexpr const char* unsent_full = "too much is waiting to go out";
inline constexpr const char* unsent_lost = "connection lost";
inline constexpr const char* unsent_disconnected = "disconnected";
inline constexpr const char* unsent_offline = "not connected";
inline constexpr const char* unsent_chat_closed = "DCC chat closed";
// Tells each note's line in the window it was typed in (its general window
// once that window is closed); a note of a network that is gone, or with
// no text, is told nowhere. Any thread.
void tell_unsent(const std::vector<UnsentNote>& notes, const char* why);

