/*
 * Hands out window ids and answers lookups by id or by widget. adopt enters a window in two maps
 * and in a locked set of live ids; forget takes it out of all three, whether discard asks or the
 * widget is destroyed. Other threads read only the set and the atomic focus id, so the maps go
 * without a lock.
 */
#include "windows/ui/window_ids.h"

#include <QApplication>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "windows/ui/one_window.h"
#include "windows/ui/text_codec.h"

namespace ui {
namespace {

// The windows by id and ids by window (user-interface thread), and the
// ids alive, which any thread may ask about.
std::unordered_map<WindowId, QWidget*> windows;
std::unordered_map<const QWidget*, WindowId> ids_of_windows;
std::atomic<WindowId> next_id{1};
std::mutex live_mutex;
std::unordered_set<WindowId> live;

// Runs twice for a discarded window, the second time on its destruction, and then finds no entry.
void forget(WindowId id) {
  auto it = windows.find(id);
  if (it == windows.end()) return;
  // Comes before the next erase, which invalidates the iterator.
  ids_of_windows.erase(it->second);
  windows.erase(it);
  std::lock_guard lock(live_mutex);
  live.erase(id);
}

}  // namespace

WindowId adopt(QWidget* window) {
  if (!window) return 0;
  // Adopting window 5 again returns 5 and connects no second destroyed handler.
  if (WindowId known = id_of(window)) return known;
  const WindowId id = next_id.fetch_add(1);
  windows[id] = window;
  ids_of_windows[window] = id;
  {
    std::lock_guard lock(live_mutex);
    live.insert(id);
  }
  // Deleted by anyone, the window takes its id with it.
  QObject::connect(window, &QObject::destroyed, [id] { forget(id); });
  return id;
}

QWidget* window(WindowId id) {
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : it->second;
}

WindowId id_of(const QWidget* window) {
  auto it = ids_of_windows.find(window);
  return it == ids_of_windows.end() ? 0 : it->second;
}

std::string title(WindowId id) {
  QWidget* w = window(id);
  return w ? encode_typed(w->windowTitle()) : std::string();
}

void discard(WindowId id) {
  QWidget* w = window(id);
  if (!w) return;
  forget(id);
  w->hide();
  w->deleteLater();
}

bool exists(WindowId id) {
  if (id == 0) return false;
  std::lock_guard lock(live_mutex);
  return live.count(id) != 0;
}

namespace {
std::atomic<WindowId> focused{0};
}

WindowId focused_window() {
  const WindowId id = focused.load();
  // The stored id can outlast its window; a dead one reads as 0.
  return exists(id) ? id : 0;
}

namespace detail {
void track_focus() {
  QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) {
    WindowId id = 0;
    if (now) {
      QWidget* page = one_window::page_of(now);
      // The page goes first because window() climbs to the top-level window, losing which
      // conversation has the focus.
      id = id_of(page ? page : now->window());
    }
    focused.store(id);
  });
}
}  // namespace detail

}  // namespace ui
