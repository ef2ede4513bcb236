#pragma once
// One server line split into its pieces, shared by the parser and the
// handlers of numeric replies. All pieces are views into the line, which
// stays alive for the whole of its handling.
#include <atomic>
#include <string>
#include <string_view>

#include "common/shared_text.h"

struct nick_corr;

struct ParsedLine {
  std::string_view line;       // the whole line, its carriage return made a blank
  std::string_view nick;       // sender of a user prefix; empty otherwise
  std::string_view user_host;  // the word after the "!" of a user prefix
  std::string_view server;     // a server prefix
  std::string_view command;    // the command word as received
  std::string_view params;     // what follows, from the blank after the last word taken
  std::size_t first_cut = 0;   // where splitting first cut the line

  bool has_nick() const { return !nick.empty(); }
  std::string nick_text() const { return std::string(nick); }
  // The next blank-separated parameter word (empty when there is none).
  std::string_view take_word();
  // The parameters after the blank that ended the last word taken.
  std::string_view remainder() const;
  // The received line up to where splitting first cut it, as the parse
  // error lines show it.
  std::string error_text() const;
};

// How the handling of a line ends: most lines are followed by the notify
// check, a few end at once.
enum class LineEnd { notify_check, at_once };

// Shows "PARSE ERROR<n> ..." in the general window; the line ends at once.
LineEnd parse_error(int number, const ParsedLine& p);

// The window for general messages: the top window when `to_top` is 1.
nick_corr* general_or_top(const std::atomic<int>& to_top);

// Numeric replies and every command word the parser does not know.
LineEnd handle_numeric_reply(ParsedLine& p);
// 322, one channel of a LIST reply.
LineEnd handle_list_entry(ParsedLine& p);

// Skips any colons at the start, then everything up to and including the
// next colon; the text after it (empty when no further colon follows).
std::string_view after_colon(std::string_view text);

// Sends the ISON query for the notify list once the interval has passed.
void notify_check();
// A new connection: its first line sends the query.
void reset_notify_check();

// The notify list as last read from the "notify" setting.
extern SharedText isonlst;  // 515 characters
