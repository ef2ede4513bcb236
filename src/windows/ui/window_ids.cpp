#include "windows/ui/window_ids.h"

#include <QApplication>
#include <atomic>

#include "windows/ui/one_window.h"
#include "windows/ui/pm_qt.h"

namespace ui {

WindowId adopt(QWidget* window) { return pm::adopt_window(window); }

QWidget* window(WindowId id) { return pm::widget_of(id); }

WindowId id_of(const QWidget* window) { return window ? pm::handle_of(window) : 0; }

bool exists(WindowId id) { return pm::is_window(id); }

namespace {
std::atomic<WindowId> focused{0};
}

WindowId focused_window() {
  const WindowId id = focused.load();
  return exists(id) ? id : 0;
}

namespace detail {
void track_focus() {
  QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) {
    WindowId id = 0;
    if (now) {
      QWidget* page = one_window::page_of(now);
      id = id_of(page ? page : now->window());
    }
    focused.store(id);
  });
}
}  // namespace detail

}  // namespace ui
