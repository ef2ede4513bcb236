// Hostile server lines through irc::parse alone: no widgets, no state, so
// it runs at the speed of the parse itself. It checks what every handler
// relies on: a command and every parameter but the last are single words,
// there are at most fifteen parameters, and a user source splits into a
// nickname and the rest at its first "!" (or before the "@" of "nick@host").
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "irc/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const irc::Message m = irc::parse(line);
  if (m.params.size() > irc::Message::max_params) __builtin_trap();
  if (m.command.find(' ') != std::string::npos) __builtin_trap();
  if (m.source.find(' ') != std::string::npos) __builtin_trap();
  for (std::size_t i = 0; i + 1 < m.params.size(); ++i)
    if (m.params[i].empty() || m.params[i].find(' ') != std::string::npos) __builtin_trap();
  // The nickname ends at the first "!" or "@": "nick!user@host" splits at
  // its "!", "nick@host" keeps its "@" with the host.
  if (m.from_user()) {
    const std::size_t first = m.source.find_first_of("!@");
    const std::size_t bang = first != std::string::npos && m.source[first] == '!' ? 1 : 0;
    if (m.nick().size() + bang + m.user_host().size() != m.source.size()) __builtin_trap();
  }
  for (const auto& [key, value] : m.tags)
    if (key.empty()) __builtin_trap();
  return 0;
}
