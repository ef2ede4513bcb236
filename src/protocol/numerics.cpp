// Numeric replies, every line the parser does not otherwise know, and the
// notify check that follows most lines.
#include "common/clock.h"
#include "common/text.h"
#include "config/settings.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/parsed_line.h"
#include "windows/output.h"

SharedText isonlst(515);

std::string_view after_colon(std::string_view text) {
  std::size_t start = text.find_first_not_of(':');
  if (start == std::string_view::npos) return {};
  std::size_t colon = text.find(':', start);
  if (colon == std::string_view::npos) return {};
  return text.substr(colon + 1);
}

namespace {

// Any other command word or numeric: its trailing text in the general window.
LineEnd show_other_line(ParsedLine& p) {
  print_msg(0, nullptr,
            text::format("<%s> %s\n", p.nick_text().c_str(),
                         std::string(after_colon(p.remainder())).c_str()));
  return LineEnd::notify_check;
}

}  // namespace

LineEnd handle_numeric_reply(ParsedLine& p) { return show_other_line(p); }

void notify_check() {
  const long long now = zclock::now();
  curtime.store(now);
  if (now - isontime.load() <= interval.load()) return;
  std::string list;
  // Read at every query, so a changed notify list counts from the next one.
  // Without the setting, isontime stays and the next line looks again.
  if (!read_ini("notify", list)) return;
  isonlst.set(list);
  isontime.store(now);
  write_to_server(0, nullptr, "/ISON " + list);
}
