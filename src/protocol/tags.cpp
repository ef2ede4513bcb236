/*
 * Finds the time tag in a raw line and turns its value into epoch seconds. time_tag cuts out the
 * text, server_time_seconds checks its form and ranges before converting, and time_tag_seconds
 * chains the two. No state is kept between calls.
 */
#include "protocol/tags.h"

#include <ctime>

namespace {

bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

std::string time_tag(std::string_view line) {
  if (line.empty() || line[0] != '@') return {};
  // The count leaves out the '@': in "@time=x :p" the space is at 7, so 6 characters remain.
  std::string_view tags = line.substr(
      1, line.find(' ') == std::string_view::npos ? std::string_view::npos : line.find(' ') - 1);
  while (!tags.empty()) {
    const std::size_t semi = tags.find(';');
    std::string_view tag = tags.substr(0, semi);
    const std::size_t eq = tag.find('=');
    // A bare "time" without '=' gives an empty string, just as a missing tag does.
    if (tag.substr(0, eq) == "time")
      return eq == std::string_view::npos ? std::string() : std::string(tag.substr(eq + 1));
    if (semi == std::string_view::npos) break;
    tags.remove_prefix(semi + 1);
  }
  return {};
}

bool time_tag_seconds(std::string_view line, std::int64_t& out) {
  return server_time_seconds(time_tag(line), out);
}

bool server_time_seconds(std::string_view v, std::int64_t& out) {
  // YYYY-MM-DDThh:mm:ss, then optional fractions, then Z.
  int year, month, day, hour, minute, second;
  // The shortest form is 19 characters plus Z, so the fixed indexes below stay in range.
  if (v.size() < 20 || !digits(v, 0, 4, year) || v[4] != '-' || !digits(v, 5, 2, month) ||
      v[7] != '-' || !digits(v, 8, 2, day) || v[10] != 'T' || !digits(v, 11, 2, hour) ||
      v[13] != ':' || !digits(v, 14, 2, minute) || v[16] != ':' || !digits(v, 17, 2, second) ||
      v.back() != 'Z')
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return false;
  std::size_t i = 19;
  // Fractions are checked, then dropped: for "...42.123Z" i runs from 19 to 23, the index of Z.
  if (v[i] == '.') {
    ++i;
    if (i == v.size() - 1) return false;
    for (; i < v.size() - 1; ++i)
      if (v[i] < '0' || v[i] > '9') return false;
  }
  if (i != v.size() - 1) return false;
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  out = static_cast<std::int64_t>(::timegm(&utc));
  return true;
}
