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

  // The nickname of a user source ("nick" of "nick!user@host" and of
  // "nick@host"); a server name has neither "!" nor "@" and gives "".
  std::string_view nick() const;
  // What follows the nickname of a user source, without its "!":
  // "user@host", or "@host" for a source without a user.
  std::string_view user_host() const;
  // A server source ("" for a user source).
  std::string_view server() const;
  bool from_user() const { return source.find_first_of("!@") != std::string::npos; }

  // The value of tag `key`, "" when absent.
  std::string_view tag(std::string_view key) const;
};

Message parse(std::string_view line);

// The parts of "nick!user@host"; a part the word lacks is "". The nickname
// ends at the first "!" or "@", the user at the first "@" after it, so
// "nick@host" has a host and no user, and a bare word is a nickname.
struct UserHost {
  std::string_view nick, user, host;
};
UserHost split_user_host(std::string_view source);

// A tag value with the IRCv3 escapes ("\:" ";", "\s" blank, "\\", "\r",
// "\n") decoded; a lone trailing "\" is dropped, an unknown escape is the
// character itself.
std::string unescape_tag_value(std::string_view value);

}  // namespace irc
