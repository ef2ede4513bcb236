#pragma once
// What a server says of itself in its 005 (ISUPPORT) replies: how it folds
// case, which names are channels, which channel modes take an argument and
// which give a member a prefix such as "@". The parser needs these to read
// MODE and NAMES correctly on networks that differ from the RFC.
//
// Everything here comes from the server, so everything is bounded: a
// hostile 005 may overwrite the fields below, never grow them past a few
// kilobytes.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/casemapping.h"

namespace model {

struct ServerFeatures {
  // A value keeps at most this many bytes, a name of a token or a command
  // this many, and a list (prefix modes, TARGMAX, unknown tokens) this many
  // entries; one 005 call reads at most `max_tokens` tokens.
  static constexpr std::size_t max_value = 255;
  static constexpr std::size_t max_name = 32;
  static constexpr std::size_t max_prefixes = 64;
  static constexpr std::size_t max_entries = 64;
  static constexpr std::size_t max_other = 128;
  static constexpr std::size_t max_tokens = 64;

  CaseMapping casemapping = CaseMapping::rfc1459;
  std::string chantypes = "#&";
  // PREFIX: the modes and their symbols, pairwise, highest rank first.
  std::string prefix_modes = "ov";
  std::string prefix_symbols = "@+";
  // CHANMODES: A lists (always an argument, never kept as a channel
  // mode), B (always an argument), C (an argument when set), D (none).
  std::string list_modes = "b";
  std::string always_argument_modes = "k";
  std::string set_argument_modes = "l";
  std::string flag_modes = "imnpst";
  // Lengths; 0 when the server did not say.
  std::size_t nicklen = 0;
  std::size_t awaylen = 0;
  std::size_t topiclen = 0;
  std::size_t channellen = 0;
  std::string network;
  bool monitor = false;
  std::size_t monitor_limit = 0;  // 0: no limit given
  // Command (upper case) -> most targets per line; 0: no limit given.
  std::map<std::string, std::size_t> targmax;
  // Every other token, by name, with its value ("" when it had none): the
  // caller may look for WHOX, EXCEPTS and the like without this struct
  // knowing each.
  std::map<std::string, std::string> other;

  // The parameters of one 005 line between the nickname and the trailing
  // text: "NAME=value", "NAME" (an empty value) or "-NAME" (back to the
  // default).
  void apply(const std::vector<std::string>& tokens);

  bool is_channel(std::string_view name) const;
  // 0 for the highest prefix ("@" of "(ov)@+"), -1 for a symbol that is no
  // prefix.
  int prefix_rank(char symbol) const;
  // '\0' when there is none.
  char mode_for_prefix(char symbol) const;
  char prefix_for_mode(char mode) const;
  // Whether a channel mode letter takes the next argument of a MODE line.
  // Unknown letters take none, as most servers' unknown modes are flags.
  bool mode_takes_argument(char mode, bool adding) const;

 private:
  void apply_one(std::string_view name, std::string_view value);
  void reset(std::string_view name);
};

}  // namespace model
