#pragma once
// /LASTLOG: the lines of a window that hold a text, listed in that window
// under a line that says what was looked for.
#include <cstddef>
#include <string>
#include <vector>

#include "core/front_end.h"

struct Conversation;

struct LastlogQuery {
  std::string text;         // plain text, never a pattern
  bool match_case = false;  // "-case"; otherwise ASCII letters match in any case
};

// "[-case] text" as typed after the command word; an empty text when
// nothing is to be looked for.
LastlogQuery parse_lastlog(std::string_view args);

// At most this many lines are listed: the newest of them.
inline constexpr std::size_t lastlog_limit = 200;

// Which of `lines` hold the text in what they say (after the timestamp,
// without formatting codes): the last `limit` of them, oldest first, and
// how many there were. Earlier /LASTLOG headers are not counted.
struct LastlogFound {
  std::vector<std::size_t> lines;
  std::size_t total = 0;
};
LastlogFound find_in_lines(const std::vector<HeldLine>& lines, const LastlogQuery& query,
                           std::size_t limit = lastlog_limit);

// Lists in rec's window the lines it holds that match (user-interface
// thread): the header, then each line as it was shown.
void show_lastlog(Conversation* rec, const LastlogQuery& query);
