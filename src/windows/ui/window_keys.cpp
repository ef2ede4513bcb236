#include "windows/ui/window_keys.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>

#include "resources/ids.h"
#include "windows/registry.h"
#include "windows/ui/one_window.h"
#include "windows/ui/pm_qt.h"

namespace {

QWidget* part(pm::HWND window, int id) { return pm::widget_of(pm::window_from_id(window, id)); }

// The window's own menu, as a right click on it opens it, below the part
// that has the keyboard (or the input line).
void open_own_menu(pm::HWND window) {
  QWidget* w = pm::widget_of(window);
  if (!w) return;
  QWidget* at = w->focusWidget() ? w->focusWidget() : part(window, ids::ctl_input);
  const QPoint where = at ? at->mapToGlobal(QPoint(8, at->height() / 2)) : w->mapToGlobal(QPoint(8, 8));
  pm::send(window, pm::WM_BUTTON2DOWN, where.x(), where.y());
}

void open_menu_bar(pm::HWND window) {
  QWidget* w = pm::widget_of(window);
  auto* bar = w ? w->findChild<QMenuBar*>() : nullptr;
  if (!bar || bar->isHidden() || bar->actions().isEmpty()) {
    open_own_menu(window);
    return;
  }
  bar->setFocus(Qt::ShortcutFocusReason);
  bar->setActiveAction(bar->actions().first());
}

// From the scrollback to the input line and back.
// From the input line to the lines, then (in the one window) the people
// and the tree of conversations, and round again.
void next_part(pm::HWND window) {
  QWidget* input = part(window, ids::ctl_input);
  QWidget* lines = part(window, ids::ctl_scrollback);
  if (!input || !lines) return;
  QList<QWidget*> parts{input, lines};
  parts += one_window::side_parts(pm::widget_of(window));
  int at = 0;
  while (at < parts.size() && !parts[at]->hasFocus()) ++at;
  QWidget* to = parts[at < parts.size() ? (at + 1) % parts.size() : 0];
  if (to == lines) {
    // Reading back starts at the newest line.
    auto* view = qobject_cast<QAbstractItemView*>(lines);
    if (view && view->model() && view->selectionModel() && view->model()->rowCount() > 0)
      view->selectionModel()->setCurrentIndex(view->model()->index(view->model()->rowCount() - 1, 0),
                                              QItemSelectionModel::NoUpdate);
  }
  to->setFocus(Qt::TabFocusReason);
}

void on_key(QWidget* w, const QKeySequence& key, std::function<void()> act) {
  auto* shortcut = new QShortcut(key, w);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, w, std::move(act));
}

}  // namespace

void add_window_keys(pm::HWND window) {
  QWidget* w = pm::widget_of(window);
  if (!w) return;
  on_key(w, QKeySequence(Qt::Key_F10), [window] { open_menu_bar(window); });
  on_key(w, QKeySequence(Qt::SHIFT | Qt::Key_F10), [window] { open_own_menu(window); });
  on_key(w, QKeySequence(Qt::Key_Menu), [window] { open_own_menu(window); });
  on_key(w, QKeySequence(Qt::Key_F6), [window] { next_part(window); });
  on_key(w, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
         [window] { pm::send(window, pm::WM_COMMAND, ids::cmd_windows); });
  on_key(w, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), [window] {
    const Conversation* rec = conversation_of_window(window);
    if (rec && rec->is_channel()) pm::send(window, pm::WM_COMMAND, ids::cmd_who_is_here);
  });
}
