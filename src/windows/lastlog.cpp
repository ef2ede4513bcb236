/*
 * Answers a /LASTLOG query in three steps: the arguments become a query, a copy of the window's
 * lines is searched for it, and a header followed by the matches is shown in the same window. The
 * search yields indexes into that copy, so the copy must stay unchanged until the matches are
 * shown.
 */
#include "windows/lastlog.h"

#include <algorithm>
#include <string_view>

#include "common/text.h"
#include "protocol/transforms.h"
#include "windows/output.h"
#include "windows/registry.h"

namespace {

// Shared by the code that writes headers and the search that skips them; every header must begin
// with it, or later searches would find it.
constexpr std::string_view header_start = "*** Lastlog ";

bool holds(std::string_view line, std::string_view wanted, bool match_case) {
  if (wanted.empty() || wanted.size() > line.size()) return false;
  if (match_case) return line.find(wanted) != std::string_view::npos;
  const auto same = [](char a, char b) { return text::lower(a) == text::lower(b); };
  return std::search(line.begin(), line.end(), wanted.begin(), wanted.end(), same) != line.end();
}

}  // namespace

LastlogQuery parse_lastlog(std::string_view args) {
  LastlogQuery query;
  args = text::skip_blanks(args);
  const std::string_view option = "-case";
  // The option counts only as a whole word: "-casement" is searched for as text, while "-case"
  // alone leaves an empty text, which matches nothing.
  if (args.size() >= option.size() && text::iequals(args.substr(0, option.size()), option) &&
      (args.size() == option.size() || args[option.size()] == ' ')) {
    query.match_case = true;
    args = text::skip_blanks(args.substr(option.size()));
  }
  while (!args.empty() && args.back() == ' ') args.remove_suffix(1);
  query.text = std::string(args);
  return query;
}

LastlogFound find_in_lines(const std::vector<HeldLine>& lines, const LastlogQuery& query,
                           std::size_t limit) {
  LastlogFound found;
  std::string said;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const HeldLine& line = lines[i];
    // The clamp matters because assign throws when the start lies past the end of the text.
    said.assign(line.text, std::min(line.stamp_bytes, line.text.size()));
    strip_mirc(said);
    if (said.compare(0, header_start.size(), header_start) == 0) continue;
    if (!holds(said, query.text, query.match_case)) continue;
    ++found.total;
    found.lines.push_back(i);
  }
  // Indexes were added oldest first, so the surplus goes from the front: with 250 matches and a
  // limit of 200 the first 50 go, and total stays 250.
  if (found.lines.size() > limit)
    found.lines.erase(found.lines.begin(), found.lines.end() - std::ptrdiff_t(limit));
  return found;
}

void show_lastlog(Conversation* rec, const LastlogQuery& query) {
  const WindowId window = rec ? rec->window.load() : 0;
  if (window == 0) return;
  // Taken before the header is printed, so the listing's own output is not searched.
  std::vector<HeldLine> lines = front_end().window_lines(*rec);
  const LastlogFound found = find_in_lines(lines, query);
  const std::string quoted = "\"" + query.text + "\"";
  std::string header;
  if (found.total == 0)
    header = text::format("%sno line holds %s", std::string(header_start).c_str(), quoted.c_str());
  else if (found.total > found.lines.size())
    header = text::format("%s%s: the last %zu of %zu lines", std::string(header_start).c_str(), quoted.c_str(),
                          found.lines.size(), found.total);
  else
    header = text::format("%s%s: %zu line%s", std::string(header_start).c_str(), quoted.c_str(), found.total,
                          found.total == 1 ? "" : "s");
  print_local_msg(1, rec, header + "\n");
  // Each index occurs once in found.lines, so its line can be moved out.
  for (std::size_t i : found.lines) show_again(rec, std::move(lines[i]));
}
