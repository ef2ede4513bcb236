#include "protocol/long_lines.h"

#include <algorithm>

#include "common/text.h"

namespace {

// The longest user name and host name a server is likely to put in the
// prefix; being generous only makes the pieces a little shorter.
constexpr std::size_t user_reserve = 12;
constexpr std::size_t host_reserve = 63;
constexpr std::size_t line_bytes = 512;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Commands whose last parameter is free text, with the number of
// parameters before it.
struct FreeText {
  const char* word;
  int before;
};
constexpr FreeText free_text_commands[] = {
    {"AWAY", 0},    {"QUIT", 0},  {"WALLOPS", 0}, {"TOPIC", 1}, {"PART", 1},
    {"NOTICE", 1},  {"PRIVMSG", 1}, {"KILL", 1},  {"SQUIT", 1}, {"KICK", 2},
    {"USER", 3},
};

}  // namespace

std::vector<std::string> split_at_blanks(std::string_view text, std::size_t room) {
  std::vector<std::string> pieces;
  room = std::max<std::size_t>(room, 4);  // one UTF-8 character always fits
  while (text.size() > room) {
    std::size_t cut = text.rfind(' ', room);
    std::size_t skip = 1;
    if (cut == std::string_view::npos || cut == 0) {
      cut = room;
      while (cut > 0 && continuation(text[cut])) --cut;
      if (cut == 0) cut = room;
      skip = 0;
    }
    if (cut > 0) pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut + skip);
  }
  if (!text.empty()) pieces.emplace_back(text);
  return pieces;
}

std::size_t text_room(std::string_view head, std::string_view nick) {
  // ":" nick "!" user "@" host " " head text CR LF
  const std::size_t used = 1 + nick.size() + 1 + user_reserve + 1 + host_reserve + 1 + head.size() + 2;
  return used >= line_bytes ? 0 : line_bytes - used;
}

std::string with_trailing_colon(std::string_view line) {
  std::string_view rest = line;
  const std::string_view word = text::next_word(rest);
  const FreeText* found = nullptr;
  for (const FreeText& f : free_text_commands)
    if (text::iequals(word, f.word)) found = &f;
  if (!found) return std::string(line);
  for (int i = 0; i < found->before; ++i) text::next_word(rest);
  const std::string_view trailing = text::skip_blanks(rest);
  if (trailing.empty() || trailing[0] == ':') return std::string(line);
  const std::size_t at = std::size_t(trailing.data() - line.data());
  return std::string(line.substr(0, at)) + ":" + std::string(trailing);
}
