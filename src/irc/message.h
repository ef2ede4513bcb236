#pragma once
// One server line as a value: what a server sent, split once. Parsing is a
// pure function of the line: it prints nothing and touches no state, so the
// handlers, the tests and the fuzzers all take their words from the same
// place.
//
// Grammar (what real servers send):
//   [ "@" tags " " ] [ ":" source " " ] command { " " middle } [ " :" trailing ]
// Parameters are separated by one or more blanks; a parameter starting with
// ":" is the trailing one and takes the rest of the line, blanks included,
// without its colon. The fifteenth parameter takes the rest whether it has a
// colon or not. So `PART #c`, `PART :#c`, `PRIVMSG #c hi` and
// `PRIVMSG #c :hi` give the same parameters.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace irc {

struct Message {
  static constexpr std::size_t max_params = 15;

  // IRCv3 tags, their escapes decoded; a key without a value maps to "".
  std::map<std::string, std::string, std::less<>> tags;
  std::string source;   // the prefix without its colon: "nick!user@host" whole, or a server
  std::string command;  // as received; empty when the line has none
  std::vector<std::string> params;  // the trailing one without its colon

  // The nickname of a user source ("nick" of "nick!user@host"); a server
  // name has no "!" and gives "".
  std::string_view nick() const;
  // What follows the "!" of a user source.
  std::string_view user_host() const;
  // A server source ("" for a user source).
  std::string_view server() const;
  bool from_user() const { return source.find('!') != std::string::npos; }

  // The value of tag `key`, "" when absent.
  std::string_view tag(std::string_view key) const;
};

Message parse(std::string_view line);

// A tag value with the IRCv3 escapes ("\:" ";", "\s" blank, "\\", "\r",
// "\n") decoded; a lone trailing "\" is dropped, an unknown escape is the
// character itself.
std::string unescape_tag_value(std::string_view value);

}  // namespace irc
