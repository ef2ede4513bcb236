#include "windows/ui/window_cycle.h"

#include <algorithm>
#include <vector>

#include "core/client.h"
#include "windows/registry.h"

namespace {

void raise_window(pm::HWND hwnd) {
  pm::set_window_pos(hwnd, {}, pm::SWP_RESTORE | pm::SWP_ACTIVATE | pm::SWP_ZORDER);
}

// Every open chat window in cycling order: each network's general window
// and then its other windows, network after network.
std::vector<pm::HWND> windows_in_order() {
  std::vector<pm::HWND> order;
  for (Session* session : client().sessions())
    for (Conversation* r = session->conversations.head(); r; r = r->next.load())
      if (pm::HWND open = r->window.load()) order.push_back(open);
  return order;
}

}  // namespace

void display_next_window(pm::HWND hwnd) {
  const std::vector<pm::HWND> order = windows_in_order();
  if (order.empty()) return;
  // A window that lost its record (a parted channel still on the screen)
  // has no place in the order; the first general window follows it.
  const auto at = std::find(order.begin(), order.end(), hwnd);
  const bool last = at == order.end() || at + 1 == order.end();
  raise_window(last ? order.front() : *(at + 1));
}

void display_previous_window(pm::HWND hwnd) {
  const std::vector<pm::HWND> order = windows_in_order();
  if (order.empty()) return;
  const auto at = std::find(order.begin(), order.end(), hwnd);
  const bool first = at == order.end() || at == order.begin();
  raise_window(first ? order.back() : *(at - 1));
}
