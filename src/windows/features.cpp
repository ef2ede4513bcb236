/*
 * Copies the chat windows' settings from one snapshot of the settings file into the shared
 * settings object, with a fallback for each missing or unusable value. Also formats time stamps
 * and decides whether a line mentions a nick or listed word. LineTime overrides, for its own
 * thread and lifetime, the time that shown_line_time reports; otherwise the clock answers.
 */
#include "windows/features.h"

#include <ctime>

#include "common/clock.h"
#include "common/text.h"
#include "config/settings.h"


namespace {

constexpr const char* default_stamp = "[%H:%M] ";

bool word_char(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;  // part of a non-ASCII letter
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("[]\\`_^{|}-").find(c) != std::string_view::npos;
}

// Checks both neighbours of a candidate before comparing it in full. With "bob" in "bobby: bob",
// position 0 fails because 'b' follows, and position 7 matches, ending at the line's end.
bool has_word(std::string_view line, std::string_view word) {
  if (word.empty()) return false;
  const char first = text::lower(word[0]);
  for (std::size_t at = 0; at + word.size() <= line.size(); ++at) {
    if (text::lower(line[at]) != first) continue;
    if (at > 0 && word_char(line[at - 1])) continue;
    const std::size_t end = at + word.size();
    if (end < line.size() && word_char(line[end])) continue;
    if (text::iequals(line.substr(at, word.size()), word)) return true;
  }
  return false;
}

}  // namespace

void read_feature_settings() {
  const std::shared_ptr<const IniValues> file = settings_file();
  settings().nick_completion.store(file->yes("nick_completion") ? 1 : 0);
  settings().timestamps.store(file->yes("timestamps") ? 1 : 0);
  settings().unread_marks.store(file->yes("unread_marks") ? 1 : 0);
  settings().show_colors.store(file->yes("show_colors") ? 1 : 0);
  // The comforts that cost an older settings file nothing are on unless
  // switched off.
  auto unless_no = [&](std::string_view key) {
    // Only "no", in any case and after leading blanks, gives 0; any other text leaves the switch
    // on.
    return text::iequals(text::skip_blanks(file->text(key)), "no") ? 0 : 1;
  };
  settings().nick_colours.store(unless_no("nick_colours"));
  settings().spell_check.store(unless_no("spell_check"));
  settings().spell_language.set(std::string(text::skip_blanks(file->text("spell_language"))));
  // An empty value reads as " ": the default format then.
  const std::optional<std::string> format = file->find("timestamp_format");
  if (format && !text::skip_blanks(*format).empty())
    settings().timestamp_format.set(*format);
  else
    settings().timestamp_format.set(default_stamp);
  settings().highlight_words.set(file->find("highlight_words").value_or(std::string()));
  int lines = 201;
  const std::optional<std::string> scrollback = file->find("scrollback_lines");
  // A number out of range is clamped (0 gives 1, 250000 gives 100000), while a value that does not
  // scan falls back to 201, whatever the scan left in lines.
  if (scrollback && scan_ints(*scrollback, &lines, 1) == 1)
    lines = lines < 1 ? 1 : lines > 100000 ? 100000 : lines;
  else
    lines = 201;
  settings().scrollback_lines.store(lines);
  int names = 10000;
  const std::optional<std::string> names_limit = file->find("names_limit");
  if (names_limit && scan_ints(*names_limit, &names, 1) == 1)
    names = names < 1 ? 1 : names;
  else
    names = 10000;
  settings().names_limit.store(names);
}

std::string format_stamp(const std::string& format, std::int64_t t) {
  const std::string& f = format.empty() ? std::string(default_stamp) : format;
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return {};
  char buf[128];
  // strftime returns 0 when the stamp and its terminator do not fit in buf, whose contents are
  // then unspecified; building the string from n yields an empty stamp instead of reading them.
  const std::size_t n = std::strftime(buf, sizeof buf, f.c_str(), &tm);
  return std::string(buf, n);
}

namespace {
// Since 0 means no tag, a LineTime made for time 0 shows the current time.
thread_local std::int64_t tagged_time = 0;  // 0: none
}  // namespace

std::int64_t shown_line_time() { return tagged_time != 0 ? tagged_time : zclock::now(); }

// Keeping the earlier value lets these objects nest: each must end on the thread that made it, in
// reverse order of creation.
LineTime::LineTime(std::int64_t t) : previous_(tagged_time) { tagged_time = t; }
LineTime::~LineTime() { tagged_time = previous_; }

bool is_highlight(std::string_view line, std::string_view nick, std::string_view words) {
  // An empty nick matches nothing, so only the word list counts then.
  if (has_word(line, nick)) return true;
  std::string_view rest = words;
  for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest))
    if (has_word(line, w)) return true;
  return false;
}
