#include "protocol/transforms.h"

#include <algorithm>

#include "common/text.h"
#include "windows/output.h"
#include "core/front_end.h"

namespace {
constexpr unsigned char colour_code = 3;
// An address handed to the URL list keeps this many characters.
constexpr std::size_t max_address = 515;

bool is_colour_arg(char c) { return (c >= '0' && c <= '9') || c == ','; }
}  // namespace

void strip_mirc(std::string& text) {
  std::size_t out = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) break;  // the text ends at its terminator
    ++i;
    if (c >= 31) {
      text[out++] = static_cast<char>(c);
    } else if (c == '\n' || c == '\r' || c == '\t') {
      text[out++] = ' ';
    } else if (c == colour_code) {
      while (i < n && is_colour_arg(text[i])) ++i;
    }
    // every other control byte (CTCP marker, bold, plain, reverse ...) goes
  }
  text.resize(out);
}

void convert_swedish(std::string& text) {
  // Valid UTF-8 has the letters already. Anything else is recoded whole:
  // UTF-8 letters among Latin-1 bytes would make the line neither.
  if (!text::valid_utf8(text)) text = text::cp1252_to_utf8(text);
}

std::vector<std::string> find_addresses(const std::string& text) {
  std::vector<std::string> found;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    const bool last = blank == std::string::npos;
    const std::size_t end = last ? text.size() : blank;
    const auto first = text.begin() + static_cast<std::ptrdiff_t>(start);
    const auto stop = text.begin() + static_cast<std::ptrdiff_t>(end);
    const auto dots = std::count(first, stop, '.');
    const auto separators =
        std::count_if(first, stop, [](char c) { return c == ':' || c == '/'; });
    // Inside a line one dot and two separators make an address; the last
    // word needs two dots and one separator.
    const bool address = last ? (dots >= 2 && separators >= 1)
                              : (dots >= 1 && separators >= 2);
    if (address) found.push_back(text.substr(start, std::min(end - start, max_address)));
    if (last) break;
    start = blank + 1;
  }
  return found;
}

void find_address(const std::string& text) {
  if (!front_end().url_list_open()) return;
  for (std::string& address : find_addresses(text)) front_end().url_found(std::move(address));
}
