// The Window List and the URL List, and the general window's entry in the
// desktop's task switcher.
#include "lists/ui/task_list.h"

#include <QCloseEvent>
#include <algorithm>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "common/text.h"
#include "core/client.h"
#include "lists/ui/list_keys.h"
#include "lists/ui/list_windows.h"
#include "lists/window_list.h"
#include "windows/ui/command_ids.h"
#include "windows/registry.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/clipboard.h"
#include "windows/ui/links.h"
#include "windows/ui/menus.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/window_places.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_cycle.h"

namespace {

constexpr std::size_t copy_limit = 5000;
constexpr std::size_t copy_line_cap = 512;
constexpr std::size_t task_title_cap = 63;
constexpr int window_role = Qt::UserRole;

// Through the same gate as a link in a scrollback: http, https and ftp
// only, whatever the collected text names.
void open_in_browser(const std::string& address) { open_link(decode_for_display(address)); }

AddressOpener address_opener = open_in_browser;

}  // namespace

void set_address_opener(AddressOpener opener) { address_opener = opener ? opener : open_in_browser; }

TaskListWindow::TaskListWindow(Kind kind) : kind_(kind), list_(new QListWidget(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kind == Kind::windows ? QStringLiteral("Window List") : QStringLiteral("URL List"));
  auto* layout = new QVBoxLayout(this);
  // The list fills the window inside its borders.
  layout->setContentsMargins(border, border, border, border);
  layout->addWidget(list_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(true);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->installEventFilter(this);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { activate_selection(); });
  list_->setAccessibleName(kind == Kind::windows ? QStringLiteral("Windows")
                                                 : QStringLiteral("Addresses"));
  if (kind == Kind::addresses) {
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
      if (QListWidgetItem* under = list_->itemAt(at)) list_->setCurrentItem(under);
      ui::popup_menu(list_->viewport(), ids::menu_url_list, list_->viewport()->mapToGlobal(at),
                     [this](int id) {
                       if (id == ids::cmd_copy) copy_selection();
                     });
    });
  }
  // Escape closes it; the URL List's menu comes with the Menu key too.
  std::function<void()> menu_key;
  if (kind == Kind::addresses)
    menu_key = [this] {
      if (QListWidgetItem* current = list_->currentItem())
        emit list_->customContextMenuRequested(list_->visualItemRect(current).center());
    };
  give_list_keys(this, list_, menu_key);
  ui::fit_to_title(this);
}

std::vector<std::string> TaskListWindow::lines() const {
  std::vector<std::string> all;
  for (int i = 0; i < list_->count(); ++i) all.push_back(encode_typed(list_->item(i)->text()));
  return all;
}

WindowId TaskListWindow::window_at(int row) const {
  const QListWidgetItem* item = list_->item(row);
  return item ? WindowId(item->data(window_role).toUInt()) : 0;
}

void TaskListWindow::add_line(const std::string& line, WindowId window) {
  auto* item = new QListWidgetItem(decode_for_display(line));
  item->setData(window_role, QVariant::fromValue(uint(window)));
  // The unread marker, said in words.
  const QLatin1String marker(unseen_marker);
  if (item->text().startsWith(marker))
    item->setData(Qt::AccessibleTextRole, item->text().mid(marker.size()) + QStringLiteral(", new lines"));
  list_->addItem(item);
}

void TaskListWindow::drop_oldest() { delete list_->takeItem(0); }

void TaskListWindow::refill() {
  // A refill (a window opened, closed or marked) keeps the person on the
  // window they had chosen, or on its row when that window is gone: the
  // keyboard and a screen reader must not be moved back to the top while
  // they choose.
  const int row = list_->currentRow();
  const WindowId chosen = window_at(row);
  list_->clear();
  for (const WindowListLine& line : window_list_lines(client().sessions()))
    add_line(line.name, line.window);
  if (row < 0 || list_->count() == 0) return;
  int again = std::min(row, list_->count() - 1);
  for (int i = 0; i < list_->count(); ++i)
    if (chosen != 0 && window_at(i) == chosen) again = i;
  list_->setCurrentRow(again);
}

void TaskListWindow::copy_selection() {
  std::string copied;
  for (int i = 0; i < list_->count(); ++i) {
    if (!list_->item(i)->isSelected()) continue;
    const std::string line = text::cut(encode_typed(list_->item(i)->text()), copy_line_cap);
    const std::size_t blank = copied.empty() ? 0 : 1;
    if (copied.size() + blank + line.size() > copy_limit) continue;
    if (blank) copied += ' ';
    copied += line;
  }
  if (!copied.empty()) copy_to_clip(copied);
  list_->clearSelection();
}

void TaskListWindow::activate_selection() {
  const QList<QListWidgetItem*> chosen = list_->selectedItems();
  if (chosen.isEmpty()) return;
  if (kind_ == Kind::addresses) {
    address_opener(text::cut(encode_typed(chosen.front()->text()), copy_line_cap));
    return;
  }
  if (const WindowId target = window_at(list_->row(chosen.front()))) ui::bring_forward(ui::window(target));
}

ui::Place TaskListWindow::roomy(const ui::Place& saved, int rows) const {
  const QFontMetrics fm(list_->font());
  // A list row is a line of text with a little room above and below; the
  // window's own frame and the borders around the list come on top.
  const int frame = frameGeometry().height() - height();
  ui::Place at = saved;
  at.cx = std::max(saved.cx, ui::title_width(windowTitle()));
  at.cy = std::max(saved.cy, rows * (fm.height() + 4) + 4 * border + frame);
  return at;
}

bool TaskListWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_ && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (ctrl && (key->key() == Qt::Key_X || key->key() == Qt::Key_Tab)) {
      display_next_window(ui_windows().general_window.load());
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      activate_selection();
      return true;
    }
    // The list has no copy key of its own: the toolkit's would put the
    // current line alone on the clipboard.
    if (key->matches(QKeySequence::Copy)) return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TaskListWindow::closeEvent(QCloseEvent* e) {
  const WindowId self = ui::id_of(this);
  UiWindows& windows = ui_windows();
  if (windows.window_list.load() == self) windows.window_list.store(0);
  if (windows.url_list.load() == self) windows.url_list.store(0);
  QWidget::closeEvent(e);
}

void TaskListWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
    restore_main_window();
}

// ---- opening ------------------------------------------------------------------------

WindowId open_window_list() {
  auto* window = new TaskListWindow(TaskListWindow::Kind::windows);
  window->refill();
  return ui::adopt(window);
}

// Addresses come as they are seen, in order, from any thread (add_url,
// post_url); the oldest goes when the collection is full.
WindowId open_url_list_window() { return ui::adopt(new TaskListWindow(TaskListWindow::Kind::addresses)); }

TaskListWindow* task_list_window(WindowId id) { return id ? ui::window_as<TaskListWindow>(id) : nullptr; }

void add_url(WindowId list, const std::string& address) {
  if (TaskListWindow* window = task_list_window(list)) window->add_line(address);
}

void post_url(WindowId list, std::string address, bool drop_oldest) {
  if (list == 0) return;
  const std::size_t bytes = address.size();
  ui::post(
      list,
      [list, address = std::move(address), drop_oldest] {
        TaskListWindow* window = task_list_window(list);
        if (!window) return;
        window->add_line(address);
        if (drop_oldest) window->drop_oldest();
      },
      bytes);
}

void show_list_window(WindowId id, const ui::Place& saved) {
  constexpr int list_window_rows = 12;
  TaskListWindow* list = task_list_window(id);
  if (!list) return;
  ui::put(list, list->roomy(saved, list_window_rows));
  list->show();
  list->activateWindow();
}

void add_tasklst_items(WindowId dlg) {
  if (TaskListWindow* list = task_list_window(dlg)) list->refill();
}

void add_to_tasklist(WindowId id, const std::string& title) {
  QWidget* w = ui::window(id);
  if (!w) return;
  // A top-level window is in the task switcher for as long as it is open;
  // the entry's own text is the window's icon text.
  w->setWindowIconText(QString::fromStdString(text::cut(title, task_title_cap)));
}
