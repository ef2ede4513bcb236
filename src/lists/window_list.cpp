#include "lists/window_list.h"

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "resources/ids.h"
#include "windows/registry.h"

std::vector<ListedWindow> (*dcc_dialog_windows)() = nullptr;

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
  nick_corr* head = nick_corr_head.load();
  for (nick_corr* r = head; r; r = r->next.load()) {
    const pm::HWND h = r->hwnd.load();
    if (h == 0) continue;
    // A window with lines not yet seen carries the same mark as its title.
    const std::string name = r == head ? general_name : r->name;
    add_line(list, r->unseen.load() ? unseen_marker + name : name, h);
  }
  if (dcc_dialog_windows)
    for (const ListedWindow& w : dcc_dialog_windows())
      if (w.hwnd != 0) add_line(list, w.name, w.hwnd);
}

void window_list_changed() {
  if (pm::HWND dlg = TaskLstDlg.load()) add_tasklst_items(dlg);
}
