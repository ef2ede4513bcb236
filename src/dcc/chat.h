#pragma once
// DCC chat: a private window's conversation over a direct connection. The
// workers put the chat's link (dcc/chat_link.h) in the record's dcc_chat
// while the chat is open; the command interpreter queues typed lines on
// it; dccchatproc shows what the peer sends and writes what is queued. No
// toolkit here.
#include <cstdint>
#include <string>

struct Conversation;
class DccCancel;
class DccChatLink;

// Listens, offers a chat to nick through the server and, once the peer
// connects, runs the chat. Runs on the calling thread; `cancel` (when
// given) wakes its waiting accept or receive.
void dcc_chat_out(Conversation* rec, std::string nick, DccCancel* cancel = nullptr);
// Connects to an offered chat and runs it. addr in host byte order.
void dcc_chat_in(Conversation* rec, std::string nick, std::uint32_t addr, int port,
                 DccCancel* cancel = nullptr);
// The same on worker threads of rec's network, which stops them when it
// goes.
void start_dcc_chat_out(Conversation* rec, const std::string& nick);
void start_dcc_chat_in(Conversation* rec, const std::string& nick, std::uint32_t addr, int port);

// The loop of rec's connected chat: shows what arrives, writes what the
// window queued; returns when the connection ends (the caller closes it).
void dccchatproc(Conversation* rec, DccChatLink& chat);

// The display line of one received chat line (its line feed taken off):
// "*nick* text", or "* nick text *" for an action. A line keeps at most
// this many characters.
constexpr std::size_t dcc_chat_pending_cap = 519;
std::string dcc_chat_display(const std::string& name, std::string line);
