/*
 * Cuts, compares, splits and formats byte strings, and turns bytes of unknown encoding into UTF-8
 * fit to show. The functions share no changing state. In visible_name() the steps depend on each
 * other: valid_utf8() decides whether cp1252_to_utf8() must convert, and the decoding loop after
 * them relies on well-formed input, since it reads following bytes without a bounds check.
 */
#include "common/text.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace text {

std::string cut(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, n));
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool istarts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::string_view skip_blanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// From " JOIN #a" this returns "JOIN" and leaves " #a"; from blanks alone both come out empty. The
// word is a view into the caller's bytes and lasts only as long as they do.
std::string_view next_word(std::string_view& rest) {
  rest = skip_blanks(rest);
  std::size_t end = rest.find(' ');
  if (end == std::string_view::npos) end = rest.size();
  std::string_view word = rest.substr(0, end);
  rest = rest.substr(end);
  return word;
}

long long leading_number(std::string_view s) {
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // Once v reaches 100000000000 further digits are passed over, not added, so the result has at
    // most twelve digits and a long run of them cannot overflow.
    if (v < 100000000000LL) v = v * 10 + (c - '0');
  }
  return v;
}

std::string format(const char* fmt, ...) {
  char small[600];
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  // The first vsnprintf uses up ap, so a second pass for long text needs its own copy, taken
  // beforehand.
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  std::string out;
  if (n < 0) {
    va_end(copy);
    return out;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    // The extra byte is for the terminating NUL vsnprintf writes; the last resize drops it again.
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, copy);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(copy);
  return out;
}

}  // namespace text

namespace text {

bool valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return false;
    // A character cut off at the end of the input is malformed, and its missing bytes must not be
    // read.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string cp1252_to_utf8(std::string_view bytes) {
  static const char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // Only 0x80 to 0x9F differ from Unicode: byte 0x80 becomes U+20AC and leaves as E2 82 AC,
    // while 0xE9 keeps its number and leaves as C3 A9.
    const std::uint32_t cp = c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

namespace {

// Characters that show nothing themselves but change how the rest shows:
// controls (C0 and C1), format characters and the line and paragraph
// separators.
bool invisible(std::uint32_t cp) {
  static const std::uint32_t ranges[][2] = {
      {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
      {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
      {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
      {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
      {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}};
  for (const auto& r : ranges)
    if (cp >= r[0] && cp <= r[1]) return true;
  return false;
}

}  // namespace

std::string visible_name(std::string_view bytes, std::size_t cap) {
  const std::string utf8 = valid_utf8(bytes) ? std::string(bytes) : cp1252_to_utf8(bytes);
  std::string kept;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The shift leaves just the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    if (!invisible(cp)) kept.append(utf8, i, len);
    i += len;
  }
  const std::size_t start = kept.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  kept = kept.substr(start, kept.find_last_not_of(' ') + 1 - start);
  if (kept.size() <= cap) return kept;
  // kept is longer than cap here, so kept[end] exists. If it is a continuation byte the cut would
  // split a character, so end moves back to that character's lead byte: "aé" with cap 2 gives "a".
  std::size_t end = cap;
  while (end > 0 && (static_cast<unsigned char>(kept[end]) & 0xC0) == 0x80) --end;
  kept.resize(end);
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  return kept;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // An empty folder gets no slash, as "/name" would point at the root instead of the working
  // folder.
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace text
