#pragma once
// CTCP inside PRIVMSG and NOTICE: answers to PING and VERSION, ACTION and
// SOUND lines, DCC offers, the answer to the user's own PING, and the flood
// control that guards everything that makes the program send or start
// something. Reader thread.
#include <string>

#include "dcc/offer.h"

class Session;

// A request in a PRIVMSG text that the program answers or hands on (PING,
// DCC SEND, DCC CHAT, VERSION). True when the line ends here: answered,
// handed on, or refused by the flood control.
bool handle_ctcp_request(Session& session, const std::string& nick, const std::string& text);

// The display line of an ACTION or SOUND request (starting the sound
// player for SOUND unless the flood control refuses); false when text is
// neither.
bool ctcp_display_line(Session& session, const std::string& nick, const std::string& text,
                       std::string& line);

// A NOTICE carrying the PING marker: the partner's answer to our PING.
// `error_text` fills a PARSE ERROR, after which the line ends at once.
enum class PingAnswer { none, shown, error };
PingAnswer handle_ping_answer(Session& session, const std::string& nick, const std::string& text,
                              const std::string& error_text);

// 1 when a request must be refused now, 0 when it may be served.
int check_ctcp_flood(Session& session);

// Parses the words of a DCC SEND (or CHAT) offer text into an offer; a word
// the text lacks leaves its field empty (0 for numbers).
DccOffer parse_dcc_offer(const std::string& nick, const std::string& text, bool is_send);
