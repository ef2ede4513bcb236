/*
 * Builds the text and window id of each Window List line from the sessions' conversation records
 * and DCC dialogs. The overload for one session makes the plain lines; the one for several calls
 * it per network and adds the network names and indents. Nothing is kept between calls.
 */
#include "lists/window_list.h"

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/session.h"
#include "dcc/registry.h"
#include "windows/registry.h"

namespace {

constexpr const char* general_name = "Zolvo";

// Cuts before filtering, so the filter works on the shortened name.
void add_line(std::vector<WindowListLine>& lines, std::string name, WindowId window) {
  name = text::cut(name, text::name_cap);
  if (settings().language_filter.load() == 1) filter_inbound(name);
  lines.push_back({std::move(name), window});
}

}  // namespace

std::vector<WindowListLine> window_list_lines(const Session& session) {
  std::vector<WindowListLine> lines;
  Conversation* head = session.conversations.head();
  for (Conversation* r = head; r; r = r->next.load()) {
    const WindowId h = r->window.load();
    // A record without an open window gets no line.
    if (h == 0) continue;
    // A window with lines not yet seen carries the same mark as its title.
    const std::string name = r == head ? general_name : r->name;
    add_line(lines, r->unseen.load() ? unseen_marker + name : name, h);
  }
  for (const DccDialogRecord* d = session.dcc_dialogs.head(); d; d = d->next)
    if (d->window != 0) add_line(lines, d->name, d->window);
  return lines;
}

std::vector<WindowListLine> window_list_lines(const std::vector<Session*>& sessions) {
  std::vector<const Session*> open;
  for (const Session* s : sessions)
    if (s->conversations.head() && s->conversations.head()->window.load() != 0) open.push_back(s);
  if (open.size() <= 1) return open.empty() ? std::vector<WindowListLine>{} : window_list_lines(*open.front());
  std::vector<WindowListLine> lines;
  for (const Session* s : open) {
    std::vector<WindowListLine> group = window_list_lines(*s);
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (i == 0)
        group[i].name += " - " + text::cut(network_name(*s), text::name_cap);
      else
        group[i].name.insert(0, "   ");
      // Two networks give "Zolvo - NetA", "   #chan", "Zolvo - NetB".
      lines.push_back(std::move(group[i]));
    }
  }
  return lines;
}
