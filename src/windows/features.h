#pragma once
// Switches for the additions to the chat windows: nick completion,
// timestamps, highlights and unread marks. Each is off when its key is
// absent from the settings, so an older settings file behaves as before.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/shared_text.h"

// Reads the chat windows' settings (Settings: nick_completion through
// show_colors) from the settings file's snapshot, at start-up and when one
// of their keys changes. Lines each scrollback keeps: "scrollback_lines",
// 201 when absent, at least 1 and at most 100000. Names kept per channel:
// "names_limit", 10000 when absent, at least 1.
void read_feature_settings();
// "nick_colours" and "spell_check" are on unless they say "no";
// "spell_language" names a dictionary (empty: the locale's).
inline constexpr std::array<std::string_view, 11> feature_setting_keys{
    "nick_completion", "timestamps",       "unread_marks",     "show_colors",
    "timestamp_format", "highlight_words", "scrollback_lines", "names_limit",
    "nick_colours",     "spell_check",     "spell_language"};

// The stamp `format` gives for time t (seconds since the epoch) in local
// time; empty when the format yields nothing.
std::string format_stamp(const std::string& format, std::int64_t t);

// The time a shown line is stamped with: the time a server put on the line
// this thread is handling (an IRCv3 "time" tag, as a bouncer sends with its
// replay) while a LineTime for it exists, otherwise now.
std::int64_t shown_line_time();
class LineTime {
 public:
  explicit LineTime(std::int64_t t);
  ~LineTime();
  LineTime(const LineTime&) = delete;
  LineTime& operator=(const LineTime&) = delete;

 private:
  std::int64_t previous_;
};

// True when `line` holds `nick` or one of the blank-separated `words` as a
// whole word, ignoring case. Word characters are letters, digits and the
// characters nicknames use ([]\`_^{|}-).
bool is_highlight(std::string_view line, std::string_view nick, std::string_view words);
