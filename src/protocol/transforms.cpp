#include "protocol/transforms.h"

#include <algorithm>
#include <cctype>

#include "common/text.h"
#include "windows/colors.h"
#include "windows/output.h"
#include "core/front_end.h"

namespace {
// An address handed to the URL list keeps this many characters.
constexpr std::size_t max_address = 515;

}  // namespace

void strip_mirc(std::string& text) {
  // The text ends at its terminator; the codes are read as the screen reads
  // them, so a log holds exactly the text the window shows.
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  const auto is_control = [](char c) { return static_cast<unsigned char>(c) < 32; };
  if (std::none_of(text.begin(), text.end(), is_control)) return;
  std::string plain;
  plain.reserve(text.size());
  for (const ColourRun& run : colour_runs(text)) plain += run.text;
  text = std::move(plain);
}

void convert_swedish(std::string& text) {
  // Valid UTF-8 has the letters already. Anything else is recoded whole:
  // UTF-8 letters among Latin-1 bytes would make the line neither.
  if (!text::valid_utf8(text)) text = text::cp1252_to_utf8(text);
}

namespace {

// A word without what encloses or follows an address in running text:
// "<https://x/y>", "(see www.a.b/c)", "https://x/y." give the address
// alone. A closing bracket the address opened itself stays.
std::string_view address_of(std::string_view word) {
  static constexpr std::string_view openers = "<([{\"'", closers = ">)]}\"'";
  while (!word.empty() && openers.find(word.front()) != std::string_view::npos)
    word.remove_prefix(1);
  while (!word.empty()) {
    const char last = word.back();
    const std::size_t closer = closers.find(last);
    // A bracket the address opened itself, as in ".../A_(b)"; quotes never.
    const bool own_bracket = closer != std::string_view::npos && openers[closer] != last &&
                             word.substr(0, word.size() - 1).find(openers[closer]) !=
                                 std::string_view::npos;
    const bool trailing = std::string_view(".,;:!?").find(last) != std::string_view::npos ||
                          (closer != std::string_view::npos && !own_bracket);
    if (!trailing) break;
    word.remove_suffix(1);
  }
  return word;
}

// "scheme://host...": an address whatever its host looks like
// ("http://localhost/", "http://intranet:8080/").
bool has_scheme(std::string_view word) {
  const std::size_t mark = word.find("://");
  if (mark == 0 || mark == std::string_view::npos || mark + 3 >= word.size()) return false;
  const std::string_view scheme = word.substr(0, mark);
  const auto scheme_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  };
  return std::isalpha(static_cast<unsigned char>(scheme[0])) &&
         std::all_of(scheme.begin(), scheme.end(), scheme_char) && word[mark + 3] != '/';
}

}  // namespace

std::vector<std::string> find_addresses(const std::string& text) {
  std::vector<std::string> found;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    const bool last = blank == std::string::npos;
    const std::size_t end = last ? text.size() : blank;
    const std::string_view word =
        address_of(std::string_view(text).substr(start, end - start));
    const auto dots = std::count(word.begin(), word.end(), '.');
    const auto separators =
        std::count_if(word.begin(), word.end(), [](char c) { return c == ':' || c == '/'; });
    // Inside a line one dot and two separators make an address; the last
    // word needs two dots and one separator.
    const bool address = has_scheme(word) || (last ? (dots >= 2 && separators >= 1)
                                                   : (dots >= 1 && separators >= 2));
    if (address) found.emplace_back(word.substr(0, max_address));
    if (last) break;
    start = blank + 1;
  }
  return found;
}

void find_address(const std::string& text) {
  if (!front_end().url_list_open()) return;
  for (std::string& address : find_addresses(text)) front_end().url_found(std::move(address));
}
