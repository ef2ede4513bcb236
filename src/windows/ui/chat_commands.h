#pragma once
// The commands of the chat windows: their pop-up menus, the general
// window's menu bar, Enter in the input line, and the commands other code
// sends to a chat window.
#include <string>

#include "core/front_end.h"

class Session;

// Carries out command `id` (a command number, command_ids.h) for the chat
// window `window`. Unknown ids do nothing. User-interface thread.
void chat_command(WindowId window, int id);

// Sends a line typed (or pasted) in the chat window `window`. In a window that
// no longer has a record (its channel was left) only slash commands run;
// text is not sent and the window says why.
void send_typed_line(WindowId window, std::string line);
// Sends a pasted line as text to the window's channel or partner, whatever
// it starts with; a window with nowhere to send says why.
void send_pasted_line(WindowId window, std::string line);

// Runs a nickname command (op, deop, kick, private, whois, ping, version,
// DCC send, DCC chat) for `nick` on behalf of the chat window `chat` (0 for
// none), as the pop-up menus of the chat windows and the "Who is here"
// lists do.
void run_nick_command(WindowId chat, int id, const std::string& nick);

// The Channel List for `session`, opened (or brought back) without the
// search dialog; 0 when it cannot be opened.
WindowId show_channel_list(Session& session);
