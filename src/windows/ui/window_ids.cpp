#include "windows/ui/window_ids.h"

#include "windows/ui/pm_qt.h"

namespace ui {

WindowId adopt(QWidget* window) { return pm::adopt_window(window); }

QWidget* window(WindowId id) { return pm::widget_of(id); }

WindowId id_of(const QWidget* window) { return window ? pm::handle_of(window) : 0; }

void discard(WindowId id) { pm::destroy_window(id); }

bool exists(WindowId id) { return pm::is_window(id); }

WindowId focused_window() { return pm::focus_window(); }

}  // namespace ui
