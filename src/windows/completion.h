#pragma once
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <cstdint>
// Nick completion: which nicknames a channel knows, in the order Tab offers
// them, and the editing of the input line. The knowledge comes from joins,
// parts, quits, nickname changes and who spoke; any thread may feed it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace completion {

// Who is in each channel, as the names reply, joins, parts, renames and
// quits tell it, with the order in which they last spoke: one per session.
struct Member {
  std::string nick;          // as last seen
  std::uint64_t spoke = 0;   // order of the last line said; 0: never
};
struct Book {
  std::mutex m;
  std::uint64_t said = 0;
  // channel (folded) -> nickname (folded) -> member
  std::unordered_map<std::string, std::unordered_map<std::string, Member>> channels;
  // Channels that met `names_limit` and were told so, until they hold
  // fewer again.
  std::unordered_set<std::string> full;
};

// `channel` names a chat window; nicknames compare ignoring case. A
// channel holding `names_limit` names takes no new one: true for the first
// name refused since it last held fewer, so that the caller says so once.
bool joined(Book& b, std::string_view channel, std::string_view nick);
bool spoke(Book& b, std::string_view channel, std::string_view nick);
// An empty channel: every channel (a quit).
void left(Book& b, std::string_view channel, std::string_view nick);
void renamed(Book& b, std::string_view old_nick, std::string_view new_nick);
void forget_channel(Book& b, std::string_view channel);
void forget_all(Book& b);  // tests

// Whether the channel's record names the nickname (ignoring case): one
// lookup, however many lines the channel's window holds.
bool is_member(Book& b, std::string_view channel, std::string_view nick);

// The channel's nicknames starting with `prefix` (ignoring case), with
// `more` (from a "Who is here" list) added: the most recent speaker first,
// then the others alphabetically ignoring case.
std::vector<std::string> candidates(Book& b, std::string_view channel, std::string_view prefix,
                                    const std::vector<std::string>& more = {});

// The state of one input line between Tab presses.
struct Cycle {
  std::string line;  // the line as the last completion left it
  std::size_t cursor = 0;
  std::size_t word_start = 0;
  std::string tail;  // what followed the cursor before completing
  std::vector<std::string> matches;
  std::size_t index = 0;
  bool active = false;
};

struct Edit {
  std::string line;
  std::size_t cursor = 0;  // bytes
  bool changed = false;
};

// Tab at byte `cursor` of `line`. A Tab right after a completion (line and
// cursor as it left them) offers the next match, round; otherwise the word
// before the cursor is completed from find(word). At the start of the line
// ": " follows the nickname, elsewhere a blank.
template <class Find>
Edit complete(Cycle& st, const std::string& line, std::size_t cursor, Find&& find);

// The same with the matches already looked up (used by the template).
Edit complete_with(Cycle& st, const std::string& line, std::size_t cursor,
                   const std::vector<std::string>* fresh_matches);

// The word before the cursor: [start, cursor).
std::size_t word_start(const std::string& line, std::size_t cursor);

template <class Find>
Edit complete(Cycle& st, const std::string& line, std::size_t cursor, Find&& find) {
  if (st.active && line == st.line && cursor == st.cursor) return complete_with(st, line, cursor, nullptr);
  const std::size_t start = word_start(line, cursor);
  const std::vector<std::string> found = find(std::string_view(line).substr(start, cursor - start));
  return complete_with(st, line, cursor, &found);
}

}  // namespace completion
