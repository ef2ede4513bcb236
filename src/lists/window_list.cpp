#include "lists/window_list.h"

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/registry.h"
#include "resources/ids.h"
#include "windows/registry.h"

namespace {

constexpr const char* general_name = "Zolvo";

void add_line(pm::HWND list, std::string name, pm::HWND hwnd) {
  name = text::cut(name, text::name_cap);
  if (filter.load() == 1) filter_inbound(name);
  const pm::MRESULT at = pm::send(list, pm::LM_INSERTITEM, pm::LIT_END, 0, std::move(name));
  pm::send(list, pm::LM_SETITEMHANDLE, at, pm::MPARAM(hwnd));
}

}  // namespace

void add_tasklst_items(pm::HWND dlg) {
  const pm::HWND list = pm::window_from_id(dlg, ids::ctl_list);
  if (list == 0) return;
  pm::send(list, pm::LM_DELETEALL);
  nick_corr* head = session().windows.head();
  for (nick_corr* r = head; r; r = r->next.load()) {
    const pm::HWND h = r->hwnd.load();
    if (h == 0) continue;
    // A window with lines not yet seen carries the same mark as its title.
    const std::string name = r == head ? general_name : r->name;
    add_line(list, r->unseen.load() ? unseen_marker + name : name, h);
  }
  for (const dcc_corr* d = session().dcc_dialogs.head(); d; d = d->next)
    if (d->hwnd != 0) add_line(list, d->name, d->hwnd);
}
