#include "windows/ui/window_cycle.h"

#include <algorithm>
#include <vector>

#include "core/client.h"
#include "windows/registry.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"

namespace {

void raise_window(WindowId window) { ui::bring_forward(ui::window(window)); }

// Every open chat window in cycling order: each network's general window
// and then its other windows, network after network.
std::vector<WindowId> windows_in_order() {
  std::vector<WindowId> order;
  for (Session* session : client().sessions())
    for (Conversation* r = session->conversations.head(); r; r = r->next.load())
      if (WindowId open = r->window.load()) order.push_back(open);
  return order;
}

}  // namespace

void display_next_window(WindowId window) {
  const std::vector<WindowId> order = windows_in_order();
  if (order.empty()) return;
  // A window that lost its record (a parted channel still on the screen)
  // has no place in the order; the first general window follows it.
  const auto at = std::find(order.begin(), order.end(), window);
  const bool last = at == order.end() || at + 1 == order.end();
  raise_window(last ? order.front() : *(at + 1));
}

void display_previous_window(WindowId window) {
  const std::vector<WindowId> order = windows_in_order();
  if (order.empty()) return;
  const auto at = std::find(order.begin(), order.end(), window);
  const bool first = at == order.end() || at == order.begin();
  raise_window(first ? order.back() : *(at - 1));
}
