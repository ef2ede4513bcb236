#pragma once
// Small byte-string helpers shared by the whole program. Text inside the
// program is bytes, as on the wire.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Names and nicknames keep 31 characters, lines 511, paths 127 ...
constexpr std::size_t name_cap = 31;
constexpr std::size_t line_cap = 511;
constexpr std::size_t path_cap = 127;
// A file a DCC receive writes: the whole path the file system takes.
constexpr std::size_t file_path_cap = 4095;
// A posted display line keeps at most this many bytes.
constexpr std::size_t message_cap = 551;
// A server's host name keeps what DNS allows (an IPv6 address is shorter);
// its password is kept past what a PASS line carries (protocol/pass_line.h),
// so that one too long is refused rather than cut.
constexpr std::size_t host_cap = 255;
constexpr std::size_t password_cap = 510;
// A server as typed or listed: "[host]:+port:password".
constexpr std::size_t server_text_cap = host_cap + 2 + 1 + 6 + 1 + password_cap;

// Cuts s to at most n bytes.
std::string cut(std::string_view s, std::size_t n);

bool iequals(std::string_view a, std::string_view b);
bool istarts_with(std::string_view s, std::string_view prefix);
// ASCII lower case; other bytes as they are. Inline: the highlight and
// nickname comparisons call it for every character of every line.
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// True when bytes are well-formed UTF-8.
bool valid_utf8(std::string_view bytes);
// A name from the network as titles and file names show it: UTF-8 (other
// bytes read as Windows-1252), without control characters, Unicode format
// characters (bidi embeddings, overrides and isolates, zero-width
// characters) or line and paragraph separators, blanks trimmed at both
// ends, and cut to at most `cap` bytes without splitting a character.
std::string visible_name(std::string_view bytes, std::size_t cap);
// Windows-1252 bytes as UTF-8 (the five codes it leaves open keep the code
// of the same number, as browsers do).
std::string cp1252_to_utf8(std::string_view bytes);

// Takes the next blank-separated word off the front of rest (skipping
// leading blanks); rest keeps what follows, starting at the blank after the
// word. Empty when there is no word.
std::string_view next_word(std::string_view& rest);

// Drops leading blanks.
std::string_view skip_blanks(std::string_view s);

// Decimal value of the leading digits (0 when there are none), as the
// plain-number settings and commands read them.
long long leading_number(std::string_view s);

// A folder setting and a file name joined with exactly one "/" between
// them, whether or not the folder was typed with one; an empty folder is
// the working folder (the name alone).
std::string join_path(std::string_view folder, std::string_view name);

// printf-like formatting into a std::string. The format is always one of the
// program's own literals; remote text only ever travels as an argument.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace text
