#include "windows/ui/window_keys.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <functional>

#include "windows/ui/command_ids.h"
#include "windows/registry.h"
#include "windows/ui/one_window.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/scrollback_view.h"

namespace {

// The window's own menu, as a right click on it opens it, below the part
// that has the keyboard (or the input line).
void open_own_menu(ChatWindow* window) {
  QWidget* at = window->focusWidget() ? window->focusWidget() : window->input();
  window->popup_menu_at(at->mapToGlobal(QPoint(8, at->height() / 2)));
}

void open_menu_bar(ChatWindow* window) {
  QMenuBar* bar = window->menu_bar();
  if (!bar || bar->isHidden() || bar->actions().isEmpty()) {
    open_own_menu(window);
    return;
  }
  bar->setFocus(Qt::ShortcutFocusReason);
  bar->setActiveAction(bar->actions().first());
}

// From the input line to the lines, then (in the one window) the people
// and the tree of conversations, and round again.
void next_part(ChatWindow* window) {
  QWidget* input = window->input();
  QAbstractItemView* lines = window->scrollback();
  QList<QWidget*> parts{input, lines};
  parts += one_window::side_parts(window);
  int at = 0;
  while (at < parts.size() && !parts[at]->hasFocus()) ++at;
  QWidget* to = parts[at < parts.size() ? (at + 1) % parts.size() : 0];
  if (to == lines) {
    // Reading back starts at the newest line.
    if (lines->model() && lines->selectionModel() && lines->model()->rowCount() > 0)
      lines->selectionModel()->setCurrentIndex(lines->model()->index(lines->model()->rowCount() - 1, 0),
                                               QItemSelectionModel::NoUpdate);
  }
  to->setFocus(Qt::TabFocusReason);
}

void on_key(ChatWindow* w, const QKeySequence& key, std::function<void()> act) {
  auto* shortcut = new QShortcut(key, w);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, w, std::move(act));
}

}  // namespace

void add_window_keys(ChatWindow& window) {
  ChatWindow* w = &window;
  on_key(w, QKeySequence(Qt::Key_F10), [w] { open_menu_bar(w); });
  on_key(w, QKeySequence(Qt::SHIFT | Qt::Key_F10), [w] { open_own_menu(w); });
  on_key(w, QKeySequence(Qt::Key_Menu), [w] { open_own_menu(w); });
  on_key(w, QKeySequence(Qt::Key_F6), [w] { next_part(w); });
  on_key(w, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), [w] { w->run_command(ids::cmd_windows); });
  on_key(w, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), [w] {
    const Conversation* rec = conversation_of_window(w->id());
    if (rec && rec->is_channel()) w->run_command(ids::cmd_who_is_here);
  });
}
