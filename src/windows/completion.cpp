/*
 * Builds the ordered list of nicknames for a prefix and edits the input line as Tab steps through
 * it. The caller's Cycle carries the state from one Tab to the next: a fresh lookup fills it, and
 * later calls replace the word at the same place with the next match.
 */
#include "windows/completion.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <mutex>
#include <unordered_map>

#include "common/text.h"
#include "config/settings.h"

namespace completion {

std::vector<std::string> candidates(const model::NetworkModel& network, std::string_view channel,
                                    std::string_view prefix, const std::vector<std::string>& more) {
  std::vector<std::string> out = network.completions(channel, prefix);
  const std::string folded_prefix = network.fold(prefix);
  for (const std::string& n : more) {
    if (n.empty() || !network.fold(n).starts_with(folded_prefix)) continue;
    // Names are compared by the network's own rules, so one the model already gave is not offered
    // twice in another case.
    const bool known = std::any_of(out.begin(), out.end(), [&](const std::string& o) {
      return network.same_name(o, n);
    });
    if (!known) out.push_back(n);
  }
  // The names added come after those who spoke, alphabetically with the rest.
  // Each name's rank is looked up once, not at every comparison.
  struct Ranked {
    std::uint64_t spoke;
    std::string folded, name;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(out.size());
  for (std::string& n : out) {
    const std::optional<model::Member> m = network.member(channel, n);
    std::string folded(n);
    for (char& c : folded) c = text::lower(c);
    // Someone who is not a member of the channel gets rank 0, which puts them after everyone with
    // a higher last_spoke.
    ranked.push_back({m ? m->last_spoke : 0, std::move(folded), std::move(n)});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.spoke != b.spoke) return a.spoke > b.spoke;
    return a.folded < b.folded;
  });
  out.clear();
  for (Ranked& r : ranked) out.push_back(std::move(r.name));
  return out;
}

std::size_t word_start(const std::string& line, std::size_t cursor) {
  cursor = std::min(cursor, line.size());
  std::size_t start = cursor;
  while (start > 0 && line[start - 1] != ' ') --start;
  return start;
}

Edit complete_with(Cycle& st, const std::string& line, std::size_t cursor,
                   const std::vector<std::string>* fresh) {
  if (fresh) {
    cursor = std::min(cursor, line.size());
    const std::size_t start = word_start(line, cursor);
    // With no word before the cursor or no match, the line comes back unchanged and the cycle
    // ends, so the next Tab looks up afresh.
    if (start == cursor || fresh->empty()) {
      st.active = false;
      return {line, cursor, false};
    }
    st.matches = *fresh;
    st.index = 0;
    st.word_start = start;
    st.tail = line.substr(cursor);
  } else {
    // Without fresh matches the cycle must be active: its list is then not empty, which the
    // remainder relies on. After the last match it returns to the first.
    st.index = (st.index + 1) % st.matches.size();
  }
  const std::string suffix = st.word_start == 0 ? ": " : " ";
  std::string tail = st.tail;
  // Completing before a blank does not double it.
  if (!tail.empty() && tail[0] == ' ') tail.erase(0, 1);
  Edit e;
  // For "hi an" with the cursor at 5 the word starts at 3, so "anna" gives "hi anna " and cursor
  // 8. The text before the word is untouched, so the next Tab can cut at 3 again.
  e.line = line.substr(0, st.word_start) + st.matches[st.index] + suffix;
  e.cursor = e.line.size();
  e.line += tail;
  e.changed = true;
  st.line = e.line;
  st.cursor = e.cursor;
  st.active = true;
  return e;
}

}  // namespace completion
