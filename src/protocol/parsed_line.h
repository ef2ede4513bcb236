#pragma once
// One server line as its handlers see it: the parsed message (irc::parse)
// with the display details the shown lines need. All pieces are views into
// the message and the received line, which stay alive for the whole of its
// handling.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "common/shared_text.h"
#include "irc/message.h"

struct Conversation;
class Session;

struct ParsedLine {
  // `line` is the received line; when it ended with a carriage return,
  // that is a blank now and `ended_with_cr` is true.
  ParsedLine(const irc::Message& message, std::string_view line, bool ended_with_cr);
  ParsedLine(const ParsedLine&) = delete;
  ParsedLine& operator=(const ParsedLine&) = delete;

  const irc::Message& message;
  std::string_view line;       // the line after any tag section, its carriage return made a blank
  std::string_view nick;       // sender of a user prefix; empty otherwise
  std::string_view user_host;  // what follows the nickname of a user prefix: "user@host" or "@host"
  std::string_view server;     // a server prefix
  std::string_view command;    // the command word as received
  // The blank that replaced the carriage return at the end of the line, when
  // there was one. Display texts that end with the line's last parameter
  // carry it, so they read the same whether that parameter had a colon.
  std::string_view line_end;
  std::size_t first_cut = 0;   // where splitting first cut the line

  bool has_nick() const { return !nick.empty(); }
  std::string nick_text() const { return std::string(nick); }

  // The message's parameters, the trailing one without its colon.
  std::size_t param_count() const { return message.params.size(); }
  // Parameter i (0 is the first after the command), empty when absent.
  std::string_view param(std::size_t i) const {
    return i < param_count() ? std::string_view(message.params[i]) : std::string_view();
  }
  bool has_param(std::size_t i) const { return i < param_count(); }
  // Parameters i and on, blank-separated, followed by line_end; empty when
  // there are none.
  std::string text_from(std::size_t i) const;
  // The same with a colon before the last of them, the form in which the
  // reasons of QUIT and KICK and some WHOIS replies are shown.
  std::string colon_text_from(std::size_t i) const;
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
Conversation* general_or_top(const Session& session, const std::atomic<int>& to_top);

// Numeric replies and every command word the parser does not know.
LineEnd handle_numeric_reply(Session& session, const ParsedLine& p);
// 322, one channel of a LIST reply.
LineEnd handle_list_entry(Session& session, const ParsedLine& p);

// Sends the ISON query for the notify list once the interval has passed.
void notify_check(Session& session);
// A new connection: its first line sends the query.
void reset_notify_check(Session& session);

