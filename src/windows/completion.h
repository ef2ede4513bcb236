#pragma once
// Nick completion: the nicknames Tab offers, in order, and the editing of
// the input line. Who is in a channel is the network model's knowledge
// (model/network.h), fed by the server's lines.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/network.h"

namespace completion {

// The channel's nicknames starting with `prefix` as the network's model
// knows them (its case mapping), with `more` added: the most recent speaker
// first, then the others alphabetically ignoring case.
std::vector<std::string> candidates(const model::NetworkModel& network, std::string_view channel,
                                    std::string_view prefix,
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
