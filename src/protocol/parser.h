#pragma once
// The inbound parser: every server line enters here.
#include <string>

struct Conversation;
class Session;

// Handles one server line (without its line feed); may change it in place.
void parse_msg(Session& session, std::string& line);

// What the reader does on time rather than for a line: typing indicators
// that ran out, the user's typing notices that waited. Called between
// receives and while the server is quiet.
void timed_work(Session& session);
// The connection ended: the lines held for a history are shown now.
void history_connection_ended(Session& session);

// The chat window holding the keyboard focus, or the general window.
Conversation* top_window(const Session& session);
