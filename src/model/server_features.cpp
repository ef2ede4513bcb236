/*
 * Turns the tokens of 005 lines into the fields of ServerFeatures and answers questions about
 * prefixes, channel names and mode arguments from them. apply splits each token into name and
 * value, then either reset restores the default or apply_one decodes the value and stores it. The
 * queries read those fields directly, so their answers change as soon as a later token overwrites
 * one. prefix_modes and prefix_symbols are always replaced together, because the lookups use an
 * index found in one to read the other.
 */
#include "model/server_features.h"

#include <algorithm>

namespace model {
namespace {

// Folds ASCII letters only, so the result does not depend on the locale and can be compared with
// the upper-case literals below.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// Returns -1 for a character that is no hex digit, which lets decode_value keep a malformed escape
// as plain text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Values escape blanks, backslashes and '=' as \xHH. Cut after decoding so
// the bound holds for what is kept.
std::string decode_value(std::string_view v) {
  std::string out;
  out.reserve(std::min(v.size(), ServerFeatures::max_value));
  for (std::size_t i = 0; i < v.size() && out.size() < ServerFeatures::max_value; ++i) {
    // "\x20" becomes 2 * 16 + 0 = 32, a blank. The length test needs all four characters present;
    // a cut-off or malformed escape falls through and its backslash is copied as it stands.
    if (v[i] == '\\' && i + 3 < v.size() && v[i + 1] == 'x') {
      const int hi = hex_digit(v[i + 2]), lo = hex_digit(v[i + 3]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(char(hi * 16 + lo));
        // Together with the loop's own step this passes the four characters of the escape.
        i += 3;
        continue;
      }
    }
    out.push_back(v[i]);
  }
  return out;
}

// Leading decimal digits; a number too large for any real limit saturates
// rather than wrapping.
std::size_t number(std::string_view v) {
  constexpr std::size_t most = 1'000'000'000;
  std::size_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    // The cap is applied at every digit, so n never enters the next multiplication above `most`.
    // "50abc" gives 50; text with no leading digit gives 0, which the limits read as not given.
    n = std::min(most, n * 10 + std::size_t(c - '0'));
  }
  return n;
}

// "(qaohv)~&@%+": pairs up to the shorter side, skipping repeats, so that
// a malformed value still gives a consistent table. False when the value
// has no "(...)" at all: such a token is ignored.
bool parse_prefix(std::string_view v, std::string& modes, std::string& symbols) {
  modes.clear();
  symbols.clear();
  if (v.empty()) return true;  // no prefixes on this server
  if (v[0] != '(') return false;
  const std::size_t close = v.find(')');
  if (close == std::string_view::npos) return false;
  // v[0] is '(', so close is at least 1 and close - 1 cannot wrap. "(ov)@+" gives m = "ov" and s =
  // "@+".
  const std::string_view m = v.substr(1, close - 1), s = v.substr(close + 1);
  for (std::size_t i = 0; i < m.size() && i < s.size() && modes.size() < ServerFeatures::max_prefixes; ++i) {
    // Skipping a pair drops both halves, which keeps the two strings equally long.
    if (m[i] == ' ' || s[i] == ' ' || modes.find(m[i]) != std::string::npos ||
        symbols.find(s[i]) != std::string::npos)
      continue;
    modes.push_back(m[i]);
    symbols.push_back(s[i]);
  }
  return true;
}

void parse_targmax(std::string_view v, std::map<std::string, std::size_t>& out) {
  out.clear();
  while (!v.empty() && out.size() < ServerFeatures::max_entries) {
    const std::size_t comma = v.find(',');
    const std::string_view entry = v.substr(0, comma);
    // The rest is advanced before any `continue`, so a skipped entry cannot stall the loop.
    v = comma == std::string_view::npos ? std::string_view() : v.substr(comma + 1);
    const std::size_t colon = entry.find(':');
    const std::string_view command = entry.substr(0, colon);
    if (command.empty() || command.size() > ServerFeatures::max_name) continue;
    // A command named twice keeps its last limit. "PRIVMSG:4" stores 4; "JOIN:" and "JOIN" both
    // store 0.
    out[upper(command)] = colon == std::string_view::npos ? 0 : number(entry.substr(colon + 1));
  }
}

}  // namespace

void ServerFeatures::apply(const std::vector<std::string>& tokens) {
  const std::size_t n = std::min(tokens.size(), max_tokens);
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view t = tokens[i];
    if (t.empty()) continue;
    // The minus sign comes off before the name is measured and looked up. For a removal, anything
    // after '=' is ignored.
    const bool removal = t[0] == '-';
    if (removal) t.remove_prefix(1);
    const std::size_t eq = t.find('=');
    const std::string_view name = t.substr(0, eq);
    if (name.empty() || name.size() > max_name) continue;
    const std::string key = upper(name);
    if (removal)
      reset(key);
    else
      apply_one(key, eq == std::string_view::npos ? std::string_view() : t.substr(eq + 1));
  }
}

void ServerFeatures::apply_one(std::string_view name, std::string_view raw) {
  const std::string value = decode_value(raw);
  if (name == "CASEMAPPING") {
    casemapping = parse_casemapping(value);
  } else if (name == "CHANTYPES") {
    chantypes = value;
  } else if (name == "PREFIX") {
    // Parsed into locals because parse_prefix clears its outputs before it can fail; a rejected
    // value thus leaves the current table alone.
    std::string m, s;
    if (parse_prefix(value, m, s)) {
      prefix_modes = std::move(m);
      prefix_symbols = std::move(s);
    }
  } else if (name == "CHANMODES") {
    std::string* lists[] = {&list_modes, &always_argument_modes, &set_argument_modes, &flag_modes};
    std::string_view rest = value;
    // Groups past the fourth are of kinds this program cannot read: their
    // letters stay unknown.
    for (std::string* list : lists) {
      const std::size_t comma = rest.find(',');
      *list = std::string(rest.substr(0, comma));
      // Once the commas run out the rest is empty, so missing groups are cleared rather than left
      // at their old letters: "b,k" empties set_argument_modes and flag_modes.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  } else if (name == "NICKLEN") {
    nicklen = number(value);
  } else if (name == "AWAYLEN") {
    awaylen = number(value);
  } else if (name == "TOPICLEN") {
    topiclen = number(value);
  } else if (name == "CHANNELLEN") {
    channellen = number(value);
  } else if (name == "NETWORK") {
    network = value;
  } else if (name == "MONITOR") {
    // The token's presence alone turns this on; without a number the limit becomes 0.
    monitor = true;
    monitor_limit = number(value);
  } else if (name == "TARGMAX") {
    parse_targmax(value, targmax);
  } else if (auto it = other.find(std::string(name)); it != other.end()) {
    // A name already held is updated even when the map is full; only new names are refused at
    // max_other.
    it->second = value;
  } else if (other.size() < max_other) {
    other.emplace(std::string(name), value);
  }
}

void ServerFeatures::reset(std::string_view name) {
  // A freshly built object supplies the defaults, so they are written only in the header.
  // "-PREFIX" therefore brings back "ov" and "@+", whereas an empty "PREFIX=" leaves no prefixes
  // at all.
  const ServerFeatures d;
  if (name == "CASEMAPPING") {
    casemapping = d.casemapping;
  } else if (name == "CHANTYPES") {
    chantypes = d.chantypes;
  } else if (name == "PREFIX") {
    prefix_modes = d.prefix_modes;
    prefix_symbols = d.prefix_symbols;
  } else if (name == "CHANMODES") {
    list_modes = d.list_modes;
    always_argument_modes = d.always_argument_modes;
    set_argument_modes = d.set_argument_modes;
    flag_modes = d.flag_modes;
  } else if (name == "NICKLEN") {
    nicklen = 0;
  } else if (name == "AWAYLEN") {
    awaylen = 0;
  } else if (name == "TOPICLEN") {
    topiclen = 0;
  } else if (name == "CHANNELLEN") {
    channellen = 0;
  } else if (name == "NETWORK") {
    network.clear();
  } else if (name == "MONITOR") {
    monitor = false;
    monitor_limit = 0;
  } else if (name == "TARGMAX") {
    targmax.clear();
  } else {
    other.erase(std::string(name));
  }
}

bool ServerFeatures::is_channel(std::string_view name) const {
  // The empty test must come first, since name[0] is read next. With an empty chantypes no name is
  // a channel.
  return !name.empty() && chantypes.find(name[0]) != std::string::npos;
}

int ServerFeatures::prefix_rank(char symbol) const {
  const std::size_t i = prefix_symbols.find(symbol);
  // The position is the rank because symbols are stored highest first: with "~&@%+", '@' gives 2.
  return i == std::string::npos ? -1 : int(i);
}

char ServerFeatures::mode_for_prefix(char symbol) const {
  const std::size_t i = prefix_symbols.find(symbol);
  return i == std::string::npos ? '\0' : prefix_modes[i];
}

char ServerFeatures::prefix_for_mode(char mode) const {
  const std::size_t i = prefix_modes.find(mode);
  return i == std::string::npos ? '\0' : prefix_symbols[i];
}

bool ServerFeatures::mode_takes_argument(char mode, bool adding) const {
  if (prefix_modes.find(mode) != std::string::npos) return true;
  if (list_modes.find(mode) != std::string::npos) return true;
  if (always_argument_modes.find(mode) != std::string::npos) return true;
  // The one group where direction matters: with the default modes "+l" consumes an argument and
  // "-l" does not. A wrong answer here would shift the arguments of every later letter in the
  // line.
  if (set_argument_modes.find(mode) != std::string::npos) return adding;
  return false;
}

}  // namespace model
