// The platform layer over Qt: the handle table, texts, positions, message
// boxes, timers and the clipboard. Posting lives in post_queue.cpp, the
// controls in controls.cpp, dialogs and menus in dialogs.cpp.
#include "windows/ui/pm_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QScreen>
#include <QThread>
#include <mutex>
#include <unordered_set>

#include "resources/ids.h"
#include "windows/ui/one_window.h"
#include "windows/ui/pm_internal.h"
#include "windows/ui/message_boxes.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"

namespace pm {
namespace detail {
namespace {

// ---- handle table (user-interface thread) ----------------------------------
std::unordered_map<HWND, Window*> table;
// Handles are handed out upward from 1, so 0 is free to mean "no window" in every lookup and
// return value here.
std::atomic<HWND> next_handle{1};

// ---- thread-safe index: live handles and controls by (dialog, id) -----------
std::mutex index_mutex;
// A second, smaller record of the table: the table is read without a lock and so belongs to the
// user-interface thread, while these two sets may be asked from any thread under index_mutex.
// Whoever adds or removes a window must change both.
std::unordered_set<HWND> live;
std::unordered_map<std::uint64_t, HWND> children;

// The dialog's handle fills the upper 32 bits and the id the lower ones: dialog 3 with id 5 gives
// 0x0000000300000005. The id goes through uint32_t first, since a negative id such as -1 would
// otherwise spread its sign bits over the dialog's half.
std::uint64_t child_key(HWND parent, int id) {
  return (std::uint64_t(parent) << 32) | std::uint32_t(id);
}


}  // namespace

Window* find(HWND h) {
  auto it = table.find(h);
  return it == table.end() ? nullptr : it->second;
}

HWND register_window(Window* w) {
  w->handle = next_handle.fetch_add(1);
  table[w->handle] = w;
  std::lock_guard lock(index_mutex);
  live.insert(w->handle);
  // Only controls have a parent. If a dialog registers the same id twice, the later control is the
  // one found by id.
  if (w->parent) children[child_key(w->parent, w->id)] = w->handle;
  return w->handle;
}

// The records are gathered first and erased afterwards, because erasing from the table while
// walking it would break the loop. A handle already forgotten gives an empty list, so a second
// call leaves the caller nothing to delete twice.
std::vector<Window*> forget_window(HWND hwnd) {
  std::vector<Window*> gone;
  if (Window* w = find(hwnd)) gone.push_back(w);
  for (auto& [h, child] : table)
    if (child->parent == hwnd) gone.push_back(child);
  {
    std::lock_guard lock(index_mutex);
    for (Window* w : gone) {
      live.erase(w->handle);
      if (w->parent) children.erase(child_key(w->parent, w->id));
    }
  }
  for (Window* w : gone) table.erase(w->handle);
  return gone;
}

MRESULT deliver(HWND hwnd, Msg& msg) {
  Window* w = find(hwnd);
  if (!w) return 0;
  // A dialog without a procedure of its own still gets the default handling.
  if (w->kind == Kind::Dialog) return w->proc ? w->proc(hwnd, msg) : def_dlg_proc(hwnd, msg);
  if (w->kind == Kind::Widget) {
    // The handler runs before the close, so it sees WM_CLOSE while the window is still open; its
    // answer is kept and returned after the close.
    const MRESULT answer = w->list_handler ? w->list_handler(msg) : 0;
    // Its own close handling decides what closing means.
    if (msg.id == WM_CLOSE) w->widget->close();
    return answer;
  }
  // A handler set on a control replaces the built-in list handling entirely; control_message is
  // not asked as well.
  if (w->list_handler) return w->list_handler(msg);
  return control_message(*w, msg);
}

// The full screen height, not the part left free by panels. Positions count upward from the bottom
// edge, so setting and querying must both flip against this same number.
int screen_height() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 768;
}

}  // namespace detail

int title_width(const QString& title) { return ui::title_width(title); }

namespace detail {

int screen_width() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 1024;
}

}  // namespace detail

using namespace detail;

void initialize() { ui::start(); }



HWND window_from_id(HWND parent, int id) {
  std::lock_guard lock(index_mutex);
  auto it = children.find(child_key(parent, id));
  return it == children.end() ? 0 : it->second;
}

// From another thread the answer holds only for the moment of asking, as the window may go right
// after the lock is released.
bool is_window(HWND hwnd) {
  std::lock_guard lock(index_mutex);
  return live.count(hwnd) != 0;
}

void beep(int, int) {
  detail::call_on_ui_thread([] { QApplication::beep(); });
}

bool on_ui_thread() { return ui::on_ui_thread(); }

void display_message(const std::string& text) { ui::display_message(text); }

void call_later(std::function<void()> call) { detail::call_on_ui_thread(std::move(call)); }

MRESULT send(HWND hwnd, Msg& msg) { return deliver(hwnd, msg); }

// The message built here is dropped on return, so text a handler writes into it is lost. To read
// text back, pass a Msg of your own to the other overload, as list_items does.
MRESULT send(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2, std::string text) {
  Msg m{msg, mp1, mp2, std::move(text)};
  return deliver(hwnd, m);
}

QWidget* widget_of(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->widget : nullptr;
}

// Walks the whole table, since it is keyed by handle only; a widget that was never registered
// gives 0.
HWND handle_of(const QWidget* widget) {
  for (auto& [h, w] : table)
    if (w->widget == widget) return h;
  return 0;
}

// An empty handler gives a list box its built-in handling back.
void set_list_handler(HWND list, std::function<MRESULT(Msg&)> handler) {
  if (Window* w = find(list)) w->list_handler = std::move(handler);
}

HWND adopt_window(QWidget* window, std::function<MRESULT(Msg&)> handler) {
  auto* w = new Window{};
  w->kind = Kind::Widget;
  w->widget = window;
  w->list_handler = std::move(handler);
  const HWND handle = register_window(w);
  // Deleted by anyone, the window takes its handle with it.
  QObject::connect(window, &QObject::destroyed, [handle] {
    for (Window* gone : forget_window(handle)) delete gone;
  });
  return handle;
}

std::vector<std::string> list_items(HWND list) {
  std::vector<std::string> items;
  Window* w = find(list);
  if (w && w->list_handler) {
    Msg count{LM_QUERYITEMCOUNT, 0, 0, {}};
    const MRESULT n = w->list_handler(count);
    for (MRESULT i = 0; i < n; ++i) {
      Msg query{LM_QUERYITEMTEXT, i, 0, {}};
      w->list_handler(query);
      items.push_back(std::move(query.text));
    }
    return items;
  }
  if (!w || !w->model) return items;
  for (int i = 0; i < w->model->count(); ++i) items.push_back(w->model->item(i)->text);
  return items;
}

HWND query_parent(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 0;
  return w->parent ? w->parent : hwnd;
}

// Gives 0 when the focus is on a widget without a handle of its own, such as an inner part of an
// adopted window.
HWND query_focus() {
  QWidget* f = QApplication::focusWidget();
  return f ? handle_of(f) : 0;
}

HWND focus_window() { return ui::focused_window(); }

void set_window_text(HWND hwnd, const std::string& t) {
  Window* w = find(hwnd);
  if (!w) return;
  QString q = decode_for_display(t);
  // Top-level windows take the text as their title; the casts below are for controls, and a widget
  // of none of these types ignores it.
  if (w->kind == Kind::Dialog || w->kind == Kind::Widget)
    w->widget->setWindowTitle(q);
  else if (auto* e = dynamic_cast<QLineEdit*>(w->widget))
    e->setText(q);
  else if (auto* l = dynamic_cast<QLabel*>(w->widget))
    l->setText(q);
  else if (auto* b = dynamic_cast<QAbstractButton*>(w->widget))
    b->setText(q);
}

std::string query_window_text(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return {};
  if (w->kind == Kind::Dialog || w->kind == Kind::Widget)
    return encode_typed(w->widget->windowTitle());
  if (auto* e = dynamic_cast<QLineEdit*>(w->widget)) return encode_typed(e->text());
  if (auto* l = dynamic_cast<QLabel*>(w->widget)) return encode_typed(l->text());
  if (auto* b = dynamic_cast<QAbstractButton*>(w->widget)) return encode_typed(b->text());
  return {};
}

void set_dlg_item_text(HWND dlg, int id, const std::string& t) {
  set_window_text(window_from_id(dlg, id), t);
}

std::string query_dlg_item_text(HWND dlg, int id) {
  return query_window_text(window_from_id(dlg, id));
}

void set_window_pos(HWND hwnd, const Swp& pos, unsigned flags) {
  Window* w = find(hwnd);
  if (!w) return;
  QWidget* widget = w->widget;
  // A conversation of the one-window layout is shown by the main window.
  if (one_window::docks(widget)) {
    one_window::place(widget, flags);
    return;
  }
  // Positions are of the window itself, without the frame the window
  // manager adds, both here and in query_window_pos, so that a saved
  // position comes back unchanged.
  if (flags & (SWP_SIZE | SWP_MOVE)) {
    QRect g = widget->geometry();
    if (flags & SWP_SIZE) g.setSize(QSize(std::max(pos.cx, 1), std::max(pos.cy, 1)));
    // The size is set first because the flip needs the final height. On a screen 1080 high, y 100
    // and height 300 put the top at 680, and query_window_pos gives back 1080 - 680 - 300 = 100. A
    // size change alone keeps the top edge, so the reported y changes.
    if (flags & SWP_MOVE) g.moveTopLeft(QPoint(pos.x, screen_height() - pos.y - g.height()));
    widget->setGeometry(g);
  }
  if (flags & SWP_RESTORE) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
  if (flags & SWP_MINIMIZE) widget->showMinimized();
  if (flags & SWP_HIDE) widget->hide();
  if (flags & SWP_SHOW) {
    if (flags & SWP_ACTIVATE)
      widget->show();
    else
      show_behind(widget);
  }
  if (flags & SWP_ZORDER) widget->raise();
  if (flags & SWP_ACTIVATE) widget->activateWindow();
}

Swp query_window_pos(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return {};
  QRect g = w->widget->geometry();
  return {g.x(), screen_height() - g.y() - g.height(), g.width(), g.height()};
}

// Flipped like window positions, but against the dialog's height: in a dialog 200 high, y 10 and
// height 20 put the control's top at 170.
void set_control_pos(HWND dlg, int id, const Swp& pos) {
  Window* d = find(dlg);
  Window* c = find(window_from_id(dlg, id));
  if (!d || !c) return;
  c->widget->setGeometry(pos.x, d->widget->height() - pos.y - pos.cy, std::max(pos.cx, 0),
                         std::max(pos.cy, 0));
}

Swp query_control_pos(HWND dlg, int id) {
  Window* d = find(dlg);
  Window* c = find(window_from_id(dlg, id));
  if (!d || !c) return {};
  QRect g = c->widget->geometry();
  return {g.x(), d->widget->height() - g.y() - g.height(), g.width(), g.height()};
}

int query_sys_value(SysValue which) {
  switch (which) {
    case SysValue::CxSizeBorder:
    case SysValue::CySizeBorder:
      return 4;
    case SysValue::CxScreen:
      return screen_width();
    case SysValue::CyScreen:
      return screen_height();
  }
  return 0;
}

Swp query_task_size_pos() { return {screen_width() / 8, screen_height() / 4, 400, 50}; }


void fit_to_title(QWidget* window) { ui::fit_to_title(window); }

void fit_message_box(QMessageBox& box) { ui::fit_message_box(box); }

MRESULT message_box(HWND, const std::string& text, const std::string& title, int, unsigned style) {
  if (style & MB_YESNO) return ui::ask(nullptr, text, title, (style & MB_DEFBUTTON2) != 0) ? MBID_YES : MBID_NO;
  ui::tell(nullptr, text, title, (style & MB_ICONHAND) != 0);
  return MBID_OK;
}

void start_timer(HWND hwnd, int id, int interval_ms) {
  Window* w = find(hwnd);
  if (!w) return;
  // The first start under an id creates the entry as nullptr; later starts reuse the timer, so
  // starting a running one restarts it with the new interval.
  QTimer*& timer = w->timers[id];
  if (!timer) {
    timer = new QTimer(w->widget);
    // The widget owns the timer, and the tick looks the window up by handle, so a tick after the
    // handle is forgotten reaches nobody.
    QObject::connect(timer, &QTimer::timeout, [hwnd, id] { send(hwnd, WM_TIMER, id); });
  }
  timer->start(interval_ms);
}

void stop_timer(HWND hwnd, int id) {
  Window* w = find(hwnd);
  if (!w) return;
  auto it = w->timers.find(id);
  // The stopped timer stays in the map for the next start_timer with this id.
  if (it != w->timers.end()) it->second->stop();
}

void set_clipboard_text(const std::string& t) {
  QGuiApplication::clipboard()->setText(decode_for_display(t));
}

std::string query_clipboard_text() {
  return encode_typed(QGuiApplication::clipboard()->text());
}

int run_message_loop() { return ui::run(); }

namespace detail {
void end_message_loop() { ui::quit(); }
}  // namespace detail

}  // namespace pm

