#include "windows/ui/window_cycle.h"

#include "core/client.h"
#include "windows/registry.h"

namespace {

void raise_window(pm::HWND hwnd) {
  pm::set_window_pos(hwnd, {}, pm::SWP_RESTORE | pm::SWP_ACTIVATE | pm::SWP_ZORDER);
}

}  // namespace

void display_next_window(pm::HWND hwnd) {
  nick_corr* head = session().windows.head();
  if (!head) return;
  // A window that lost its record (a parted channel still on the screen)
  // has no place in the order; the general window follows it.
  nick_corr* rec = find_hwnd_corr(hwnd);
  for (nick_corr* r = rec ? rec->next.load() : nullptr; r; r = r->next.load()) {
    if (pm::HWND open = r->hwnd.load()) {
      raise_window(open);
      return;
    }
  }
  raise_window(head->hwnd.load());
}
