/*
 * Splits a server line from front to back: parse() cuts the line end, then takes tags, source,
 * command and parameters in that order, each step shortening the same view so that the next starts
 * where it stopped. The Message gets its own copies of the pieces. split_user_host() and the
 * Message accessors return views instead, so the text or Message behind them must outlive the
 * result and stay unchanged. Malformed input raises no error; parts that are missing come out
 * empty.
 */
#include "irc/message.h"

namespace irc {
namespace {

bool is_blank(char c) { return c == ' '; }

std::string_view skip_blanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  return s.substr(i);
}

// The next blank-separated word, taken off the front of rest.
std::string_view next_word(std::string_view& rest) {
  rest = skip_blanks(rest);
  std::size_t end = 0;
  while (end < rest.size() && !is_blank(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// Takes the section without its "@". For "a=1;;b;=x;a=2" the empty item and the one without a key
// are skipped, "b" maps to "", and the later "a" wins with "2".
void add_tags(std::string_view section, Message& m) {
  while (!section.empty()) {
    const std::size_t semi = section.find(';');
    // Without a ";" the count is npos, which substr takes as the rest of the section.
    std::string_view item = section.substr(0, semi);
    section = semi == std::string_view::npos ? std::string_view() : section.substr(semi + 1);
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    std::string key(item.substr(0, eq));
    if (key.empty()) continue;
    // Only the first "=" separates, so a value may contain more of them.
    m.tags.insert_or_assign(std::move(key), eq == std::string_view::npos
                                                ? std::string()
                                                : unescape_tag_value(item.substr(eq + 1)));
  }
}

void add_params(std::string_view rest, Message& m) {
  m.params.reserve(4);  // most lines have a target and a text, few more than four
  while (true) {
    rest = skip_blanks(rest);
    if (rest.empty()) return;
    // With 14 parameters stored, the next one takes the rest of the line, blanks included.
    if (rest[0] == ':' || m.params.size() + 1 == Message::max_params) {
      if (rest[0] == ':') rest.remove_prefix(1);
      // May add an empty string: "TOPIC #c :" has two parameters, the second empty, while "TOPIC
      // #c" has one.
      m.params.emplace_back(rest);
      return;
    }
    m.params.emplace_back(next_word(rest));
  }
}

}  // namespace

std::string unescape_tag_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    // Steps onto the escaped character; a backslash at the very end has none, and this break
    // leaves the loop.
    if (++i == value.size()) break;
    switch (value[i]) {
      case ':': out += ';'; break;
      case 's': out += ' '; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      default: out += value[i]; break;
    }
  }
  return out;
}

Message parse(std::string_view line) {
  Message m;
  // The line's end is no part of its last parameter.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  std::string_view rest = line;
  // Tags count only at the very start of the line, as blanks are skipped only after this test.
  if (!rest.empty() && rest[0] == '@') {
    std::string_view section = next_word(rest);
    add_tags(section.substr(1), m);
  }
  rest = skip_blanks(rest);
  if (!rest.empty() && rest[0] == ':') {
    rest.remove_prefix(1);
    // The source is the first word: a blank right after the colon leaves
    // it empty rather than taking the command for it.
    std::size_t end = 0;
    while (end < rest.size() && !is_blank(rest[end])) ++end;
    m.source = std::string(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  m.command = std::string(next_word(rest));
  add_params(rest, m);
  return m;
}

UserHost split_user_host(std::string_view source) {
  UserHost out;
  const std::size_t nick_end = source.find_first_of("!@");
  out.nick = source.substr(0, nick_end);
  if (nick_end == std::string_view::npos) return out;
  std::string_view rest = source.substr(nick_end);
  // rest starts with the separator found above, so it is not empty here.
  if (rest[0] == '!') {
    rest.remove_prefix(1);
    const std::size_t at = rest.find('@');
    out.user = rest.substr(0, at);
    // Keeps the "@" so that both forms reach the host step alike. "nick!user" has no "@" and ends
    // with an empty host.
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at);
  }
  if (!rest.empty()) out.host = rest.substr(1);
  return out;
}

std::string_view Message::nick() const {
  return from_user() ? split_user_host(source).nick : std::string_view();
}

std::string_view Message::user_host() const {
  if (!from_user()) return {};
  // from_user() has established that a separator exists, so the position is never npos.
  std::string_view rest = std::string_view(source).substr(source.find_first_of("!@"));
  if (rest[0] == '!') rest.remove_prefix(1);
  return rest;
}

std::string_view Message::server() const {
  return from_user() ? std::string_view() : std::string_view(source);
}

std::string_view Message::tag(std::string_view key) const {
  // The map's transparent comparison lets a view be looked up without building a string. A tag
  // without a value and an absent tag both give "".
  auto found = tags.find(key);
  return found == tags.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace irc
