// The platform layer over Qt: handle table, ordered posting from any thread
// with bounded, batched delivery, dialogs and menus from the resource
// tables, and thin control wrappers.
#include "windows/ui/pm_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "resources/ids.h"
#include "resources/resources.h"
#include "windows/ui/line_model.h"
#include "windows/ui/text_codec.h"

namespace pm {
namespace {

enum class Kind { Dialog, ListBox, Entry, Button, CheckBox, ComboBox, Label, Other };

struct Window {
  HWND handle = 0;
  Kind kind = Kind::Other;
  QWidget* widget = nullptr;
  WindowProc proc = nullptr;
  HWND parent = 0;  // the dialog of a control
  int id = 0;
  LineModel* model = nullptr;  // list and combo boxes
  class ListView* view = nullptr;
  QComboBox* combo = nullptr;
  QEventLoop* modal_loop = nullptr;
  MRESULT result = 0;
  std::unordered_map<int, QTimer*> timers;
};

// ---- handle table (user-interface thread) ----------------------------------
std::unordered_map<HWND, Window*> table;
std::atomic<HWND> next_handle{1};

// ---- thread-safe index: live handles and controls by (dialog, id) -----------
std::mutex index_mutex;
std::unordered_set<HWND> live;
std::unordered_map<std::uint64_t, HWND> children;
std::atomic<HWND> focused{0};

std::uint64_t child_key(HWND parent, int id) {
  return (std::uint64_t(parent) << 32) | std::uint32_t(id);
}

Window* find(HWND h) {
  auto it = table.find(h);
  return it == table.end() ? nullptr : it->second;
}

HWND register_window(Window* w) {
  w->handle = next_handle.fetch_add(1);
  table[w->handle] = w;
  std::lock_guard lock(index_mutex);
  live.insert(w->handle);
  if (w->parent) children[child_key(w->parent, w->id)] = w->handle;
  return w->handle;
}

// ---- posting ---------------------------------------------------------------
struct Posted {
  HWND hwnd;
  Msg msg;
};

// A producer waits while this much is queued; the user-interface thread
// never waits.
constexpr std::size_t max_queued_bytes = 16u << 20;
constexpr std::size_t per_message_overhead = sizeof(Posted);
// The user-interface thread delivers for at most this long before it lets
// the toolkit paint and handle input.
constexpr qint64 slice_ms = 8;

std::mutex queue_mutex;
std::condition_variable queue_space;
int space_waiters = 0;
std::deque<Posted> queue;
std::size_t queued_bytes = 0;
bool wake_pending = false;

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override;
};
Dispatcher* dispatcher = nullptr;
std::atomic<bool> initialized{false};

void wake_dispatcher() {
  QCoreApplication::postEvent(dispatcher, new QEvent(QEvent::User));
}

MRESULT deliver(HWND hwnd, Msg& msg);
std::vector<LineModel*> touched_models;
bool in_slice = false;

void apply_pending_top(LineModel* m);

void end_slice() {
  for (LineModel* m : touched_models) {
    m->flush();
    apply_pending_top(m);
  }
  touched_models.clear();
  in_slice = false;
}

// Delivers queued messages for one slice; true when some remain.
bool deliver_slice() {
  QElapsedTimer clock;
  clock.start();
  in_slice = true;
  std::vector<Posted> batch;
  bool more = true;
  bool wake_producers = false;
  while (clock.elapsed() < slice_ms) {
    {
      std::lock_guard lock(queue_mutex);
      if (queue.empty()) {
        wake_pending = false;
        more = false;
        break;
      }
      const std::size_t take = std::min<std::size_t>(queue.size(), 256);
      batch.clear();
      for (std::size_t i = 0; i < take; ++i) {
        queued_bytes -= queue.front().msg.text.size() + per_message_overhead;
        batch.push_back(std::move(queue.front()));
        queue.pop_front();
      }
      wake_producers = space_waiters > 0;
    }
    if (wake_producers) queue_space.notify_all();
    for (Posted& p : batch) {
      if (p.msg.id == WM_QUIT) {
        QCoreApplication::quit();
        continue;
      }
      deliver(p.hwnd, p.msg);
    }
  }
  end_slice();
  return more;
}

bool Dispatcher::event(QEvent* e) {
  if (e->type() != QEvent::User) return QObject::event(e);
  if (deliver_slice()) wake_dispatcher();
  return true;
}

// ---- list boxes --------------------------------------------------------------
void touch(LineModel* m) {
  if (in_slice) {
    if (std::find(touched_models.begin(), touched_models.end(), m) == touched_models.end())
      touched_models.push_back(m);
  }
}

class ListView : public QListView {
 public:
  using QListView::QListView;
  int pending_top = -1;
  // A list box has no copy key of its own: the toolkit's would replace
  // whatever the window procedure put on the clipboard for the key with
  // the current item alone.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->matches(QKeySequence::Copy)) {
      e->ignore();
      return;
    }
    QListView::keyPressEvent(e);
  }
  void apply_top() {
    if (pending_top < 0 || !model()) return;
    int n = model()->rowCount();
    if (n == 0) return;
    if (pending_top >= n - 1)
      scrollToBottom();
    else
      scrollTo(model()->index(pending_top, 0), QAbstractItemView::PositionAtTop);
    pending_top = -1;
  }
};

// A list view owns its model.
void apply_pending_top(LineModel* m) {
  if (auto* view = dynamic_cast<ListView*>(m->parent())) view->apply_top();
}

void finish_list_change(Window& w) {
  if (in_slice) {
    touch(w.model);
    return;
  }
  w.model->flush();
  if (w.view) w.view->apply_top();
}

MRESULT list_message(Window& w, Msg& m) {
  LineModel& model = *w.model;
  ListView* view = w.view;
  QComboBox* combo = w.combo;
  switch (m.id) {
    case LM_QUERYITEMCOUNT:
      return model.count();
    case LM_INSERTITEM: {
      int at = model.insert(m.mp1, std::move(m.text));
      finish_list_change(w);
      return at;
    }
    case LM_DELETEITEM:
      model.remove(int(m.mp1));
      finish_list_change(w);
      return model.count();
    case LM_DELETEALL:
      model.clear();
      finish_list_change(w);
      return 1;
    case LM_SETTOPINDEX:
      if (view) {
        view->pending_top = int(std::max<MPARAM>(m.mp1, 0));
        if (in_slice)
          touch(w.model);
        else
          view->apply_top();
      }
      return 1;
    case LM_QUERYTOPINDEX:
      if (view) {
        QModelIndex top = view->indexAt(QPoint(1, 1));
        return top.isValid() ? top.row() : LIT_NONE;
      }
      return LIT_NONE;
    case LM_SEARCHSTRING:
      return model.search_prefix(m.text, m.mp2);
    case LM_QUERYITEMTEXT: {
      const LineModel::Item* item = model.item(int(m.mp1));
      m.text = item ? item->text : std::string();
      return MRESULT(m.text.size());
    }
    case LM_SETITEMTEXT:
      model.set_text(int(m.mp1), std::move(m.text));
      finish_list_change(w);
      return 1;
    case LM_SETITEMHANDLE:
      model.set_handle(int(m.mp1), m.mp2);
      return 1;
    case LM_QUERYITEMHANDLE: {
      const LineModel::Item* item = model.item(int(m.mp1));
      return item ? item->handle : 0;
    }
    case LM_SELECTITEM:
      model.flush();
      if (view) {
        auto mode = m.mp2 ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
        if (m.mp1 == LIT_NONE)
          view->clearSelection();
        else
          view->selectionModel()->select(model.index(int(m.mp1)), mode);
      } else if (combo) {
        combo->setCurrentIndex(int(m.mp1));
      }
      return 1;
    case LM_QUERYSELECTION: {
      model.flush();
      if (combo) return combo->currentIndex() < 0 ? LIT_NONE : combo->currentIndex();
      if (!view) return LIT_NONE;
      int after = m.mp1 == LIT_FIRST ? -1 : int(m.mp1);
      for (int i = after + 1; i < model.count(); ++i)
        if (view->selectionModel()->isRowSelected(i, QModelIndex())) return i;
      return LIT_NONE;
    }
    default:
      return 0;
  }
}

MRESULT control_message(Window& w, Msg& m) {
  if (w.model) return list_message(w, m);
  switch (m.id) {
    case EM_SETTEXTLIMIT:
      if (auto* e = dynamic_cast<QLineEdit*>(w.widget)) e->setMaxLength(int(m.mp1));
      if (auto* c = dynamic_cast<QComboBox*>(w.widget))
        if (c->lineEdit()) c->lineEdit()->setMaxLength(int(m.mp1));
      return 1;
    case BM_SETCHECK:
      if (auto* c = dynamic_cast<QCheckBox*>(w.widget)) c->setChecked(m.mp1 != 0);
      return 1;
    case BM_QUERYCHECK:
      if (auto* c = dynamic_cast<QCheckBox*>(w.widget)) return c->isChecked() ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

MRESULT deliver(HWND hwnd, Msg& msg) {
  Window* w = find(hwnd);
  if (!w) return 0;
  if (w->kind == Kind::Dialog) return w->proc ? w->proc(hwnd, msg) : def_dlg_proc(hwnd, msg);
  return control_message(*w, msg);
}

// ---- dialogs -------------------------------------------------------------------
QString mnemonic(const std::string& text) {
  return QString::fromStdString(text).replace('&', "&&").replace('~', '&');
}

// Sends a key or mouse event to the dialog's procedure; true when it was
// swallowed.
class Dialog;
bool forward_key(HWND dlg, QKeyEvent* key);

class Dialog : public QWidget {
 public:
  HWND handle = 0;
  bool manual_layout = false;
  QMenuBar* menu_bar = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    send(handle, WM_CLOSE);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (menu_bar) menu_bar->setGeometry(0, 0, width(), menu_bar->sizeHint().height());
    send(handle, WM_SIZE, width(), height());
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
      send(handle, WM_MINIMIZE);
  }
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
      return forward_key(handle, static_cast<QKeyEvent*>(e));
    if (e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
      QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      send(handle, WM_BUTTON2DOWN, at.x(), at.y());
      return true;
    }
    return QWidget::eventFilter(obj, e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) {
      QPoint at = e->globalPosition().toPoint();
      send(handle, WM_BUTTON2DOWN, at.x(), at.y());
      return;
    }
    QWidget::mousePressEvent(e);
  }
};

MPARAM key_code(QKeyEvent* key, bool ctrl) {
  switch (key->key()) {
    case Qt::Key_Up:
      return ctrl ? KEY_CTRL_UP : 0;
    case Qt::Key_Down:
      return ctrl ? KEY_CTRL_DOWN : 0;
    case Qt::Key_Insert:
      return ctrl ? KEY_CTRL_INSERT : KEY_INSERT;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    default:
      break;
  }
  if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
    const bool upper = key->modifiers() & Qt::ShiftModifier;
    return (upper ? 'A' : 'a') + (key->key() - Qt::Key_A);
  }
  QString t = key->text();
  return t.isEmpty() ? 0 : t.at(0).unicode();
}

bool forward_key(HWND dlg, QKeyEvent* key) {
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  MPARAM flags = 0;
  if (ctrl) flags |= KC_CTRL;
  if (key->modifiers() & Qt::ShiftModifier) flags |= KC_SHIFT;
  if (key->type() == QEvent::KeyRelease) flags |= KC_KEYUP;
  if (send(dlg, WM_CHAR, flags, key_code(key, ctrl)) != 0) return true;
  if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
    send(dlg, WM_COMMAND, ids::DID_CANCEL);
    return true;
  }
  return false;
}

QPixmap product_bitmap() {
  QPixmap pix(48, 48);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 90, 160));
  p.setPen(Qt::NoPen);
  p.drawEllipse(2, 2, 44, 44);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPointSize(20);
  p.setFont(f);
  p.drawText(pix.rect(), Qt::AlignCenter, "Z");
  return pix;
}

QWidget* make_control(const res::Control& c, Dialog* dlg, Window& w) {
  using K = res::Kind;
  switch (c.kind) {
    case K::ListBox:
    case K::MultiListBox: {
      auto* view = new ListView(dlg);
      auto* model = new LineModel(view);
      view->setModel(model);
      view->setUniformItemSizes(true);
      view->setWordWrap(false);
      view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      view->setEditTriggers(QAbstractItemView::NoEditTriggers);
      view->setSelectionMode(c.kind == K::MultiListBox || c.id == ids::ctl_scrollback
                                 ? QAbstractItemView::ExtendedSelection
                                 : QAbstractItemView::SingleSelection);
      view->setFocusPolicy(Qt::ClickFocus);
      w.kind = Kind::ListBox;
      w.model = model;
      w.view = view;
      view->viewport()->installEventFilter(dlg);
      return view;
    }
    case K::Entry: {
      auto* edit = new QLineEdit(dlg);
      w.kind = Kind::Entry;
      const int id = c.id;
      const HWND owner = dlg->handle;
      QObject::connect(edit, &QLineEdit::returnPressed, dlg, [owner, id] {
        // Enter presses the dialog's default button (id 1).
        (void)id;
        send(owner, WM_COMMAND, ids::DID_OK);
      });
      return edit;
    }
    case K::Button:
    case K::DefaultButton:
    case K::HiddenDefaultButton: {
      auto* button = new QPushButton(mnemonic(c.text), dlg);
      if (c.kind == K::HiddenDefaultButton) button->hide();
      if (c.kind == K::DefaultButton) button->setDefault(true);
      w.kind = Kind::Button;
      const int id = c.id;
      const HWND owner = dlg->handle;
      QObject::connect(button, &QPushButton::clicked, dlg,
                       [owner, id] { send(owner, WM_COMMAND, id); });
      return button;
    }
    case K::CheckBox: {
      w.kind = Kind::CheckBox;
      return new QCheckBox(mnemonic(c.text), dlg);
    }
    case K::ComboBox: {
      auto* combo = new QComboBox(dlg);
      combo->setEditable(true);
      auto* model = new LineModel(combo);
      combo->setModel(model);
      w.kind = Kind::ComboBox;
      w.model = model;
      w.combo = combo;
      return combo;
    }
    case K::Label: {
      w.kind = Kind::Label;
      return new QLabel(mnemonic(c.text), dlg);
    }
    case K::Bitmap: {
      auto* label = new QLabel(dlg);
      label->setPixmap(product_bitmap());
      w.kind = Kind::Label;
      return label;
    }
  }
  return nullptr;
}

// Forms: a label followed by a field shares its row; buttons go in a row at
// the bottom; everything else takes a row of its own.
void lay_out_form(Dialog* dlg, const res::Dialog& t, const std::vector<QWidget*>& made) {
  auto* outer = new QVBoxLayout(dlg);
  auto* form = new QFormLayout();
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  outer->addLayout(form);
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    using K = res::Kind;
    const res::Control& c = t.controls[i];
    QWidget* w = made[i];
    if (c.kind == K::Button || c.kind == K::DefaultButton) {
      buttons->addWidget(w);
    } else if (c.kind == K::HiddenDefaultButton) {
      continue;
    } else if (c.kind == K::Label && i + 1 < t.controls.size() &&
               (t.controls[i + 1].kind == K::Entry || t.controls[i + 1].kind == K::ComboBox)) {
      form->addRow(w, made[i + 1]);
      ++i;
    } else {
      form->addRow(w);
    }
  }
  outer->addLayout(buttons);
}

int screen_height() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 768;
}
int screen_width() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 1024;
}

HWND build_dialog(WindowProc proc, int template_id) {
  const res::Dialog* t = res::find_dialog(template_id);
  auto* dlg = new Dialog();
  dlg->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* w = new Window{};
  w->kind = Kind::Dialog;
  w->widget = dlg;
  w->proc = proc;
  w->id = template_id;
  dlg->handle = register_window(w);
  if (!t) return dlg->handle;
  dlg->setWindowTitle(QString::fromStdString(t->title));
  dlg->manual_layout = t->manual_layout;
  std::vector<QWidget*> made;
  for (const res::Control& c : t->controls) {
    auto* cw = new Window{};
    cw->parent = dlg->handle;
    cw->id = c.id;
    // The entry's Enter and a button's click need the dialog's handle.
    QWidget* widget = make_control(c, dlg, *cw);
    cw->widget = widget;
    widget->installEventFilter(dlg);
    register_window(cw);
    made.push_back(widget);
  }
  if (!t->manual_layout) lay_out_form(dlg, *t, made);
  dlg->resize(t->cx, t->cy);
  if (t->x >= 0 && t->y >= 0) {
    // Kept on the screen, however small it is.
    const int x = std::clamp(t->x, 0, std::max(0, screen_width() - t->cx));
    const int y = std::clamp(t->y, 0, std::max(0, screen_height() - t->cy - 40));
    dlg->move(x, screen_height() - y - t->cy);
  }
  return dlg->handle;
}

MessageBoxHook message_box_hook = nullptr;

void fill_menu(QMenu* menu, HWND owner, const std::vector<res::MenuItem>& items, int checked) {
  for (const res::MenuItem& item : items) {
    if (item.id == ids::ctl_menu_separator) {
      menu->addSeparator();
    } else if (!item.items.empty()) {
      fill_menu(menu->addMenu(mnemonic(item.text)), owner, item.items, checked);
    } else {
      QAction* a = menu->addAction(mnemonic(item.text));
      a->setData(item.id);
      if (item.id == checked) {
        a->setCheckable(true);
        a->setChecked(true);
      }
      const int id = item.id;
      QObject::connect(a, &QAction::triggered, menu, [owner, id] { send(owner, WM_COMMAND, id); });
    }
  }
}

}  // namespace

// ============================================================================

void initialize() {
  if (initialized.exchange(true)) return;
  dispatcher = new Dispatcher();
  QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) {
    HWND h = 0;
    if (now) h = handle_of(now->window());
    focused.store(h);
  });
}

namespace {
// Adds to the queue (the lock held), waiting first while it is full unless
// this is the user-interface thread, which never waits.
void enqueue(std::unique_lock<std::mutex>& lock, HWND hwnd, Msg&& msg, bool& wake) {
  if (queued_bytes >= max_queued_bytes && !on_ui_thread()) {
    ++space_waiters;
    queue_space.wait(lock, [] { return queued_bytes < max_queued_bytes; });
    --space_waiters;
  }
  queued_bytes += msg.text.size() + per_message_overhead;
  queue.push_back(Posted{hwnd, std::move(msg)});
  if (!wake_pending) {
    wake_pending = true;
    wake = true;
  }
}
}  // namespace

void post(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2, std::string text) {
  if (hwnd == 0 || !initialized.load()) return;
  bool wake = false;
  {
    std::unique_lock lock(queue_mutex);
    enqueue(lock, hwnd, Msg{msg, mp1, mp2, std::move(text)}, wake);
  }
  if (wake) wake_dispatcher();
}

void post_all(std::vector<Post>& posts) {
  if (!initialized.load()) return;
  bool wake = false;
  {
    std::unique_lock lock(queue_mutex);
    for (Post& p : posts)
      if (p.hwnd != 0) enqueue(lock, p.hwnd, std::move(p.msg), wake);
  }
  posts.clear();
  if (wake) wake_dispatcher();
}

std::size_t queued_messages() {
  std::lock_guard lock(queue_mutex);
  return queue.size();
}

HWND window_from_id(HWND parent, int id) {
  std::lock_guard lock(index_mutex);
  auto it = children.find(child_key(parent, id));
  return it == children.end() ? 0 : it->second;
}

bool is_window(HWND hwnd) {
  std::lock_guard lock(index_mutex);
  return live.count(hwnd) != 0;
}

void beep(int, int) {
  QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

bool on_ui_thread() {
  // A thread's answer never changes once the application object exists.
  thread_local int answer = -1;
  if (answer < 0) {
    if (!QCoreApplication::instance()) return false;
    answer = QThread::currentThread() == QCoreApplication::instance()->thread() ? 1 : 0;
  }
  return answer == 1;
}

void display_message(const std::string& text) {
  auto show = [text] {
    message_box(HWND_DESKTOP, text, "Zolvo Message", ids::msgbox_id,
                MB_OK | MB_ICONHAND | MB_MOVEABLE);
  };
  if (on_ui_thread())
    show();
  else
    QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
}

MRESULT send(HWND hwnd, Msg& msg) { return deliver(hwnd, msg); }

MRESULT send(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2, std::string text) {
  Msg m{msg, mp1, mp2, std::move(text)};
  return deliver(hwnd, m);
}

void process_posted() {
  while (deliver_slice()) {
  }
}

MRESULT def_dlg_proc(HWND hwnd, Msg& msg) {
  switch (msg.id) {
    case WM_CLOSE:
      return send(hwnd, WM_COMMAND, ids::DID_CANCEL);
    case WM_COMMAND:
      dismiss_dialog(hwnd, msg.mp1 & 0xFFFF);
      return 0;
    default:
      return 0;
  }
}

HWND load_dialog(HWND, WindowProc proc, int template_id) {
  HWND h = build_dialog(proc, template_id);
  send(h, WM_INITDLG);
  Window* w = find(h);
  if (w && w->widget) send(h, WM_SIZE, w->widget->width(), w->widget->height());
  return h;
}

MRESULT dialog_box(HWND owner, WindowProc proc, int template_id) {
  HWND h = load_dialog(owner, proc, template_id);
  Window* w = find(h);
  if (!w) return 0;
  QEventLoop loop;
  w->modal_loop = &loop;
  w->widget->setWindowModality(Qt::ApplicationModal);
  w->widget->show();
  loop.exec();
  MRESULT result = 0;
  if (Window* still = find(h)) {
    result = still->result;
    still->modal_loop = nullptr;
  }
  destroy_window(h);
  return result;
}

void dismiss_dialog(HWND dlg, MRESULT result) {
  Window* w = find(dlg);
  if (!w) return;
  w->result = result;
  w->widget->hide();
  if (w->modal_loop) w->modal_loop->quit();
}

void destroy_window(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return;
  for (auto& [id, timer] : w->timers) timer->stop();
  std::vector<HWND> gone{hwnd};
  for (auto& [h, child] : table)
    if (child->parent == hwnd) gone.push_back(h);
  {
    std::lock_guard lock(index_mutex);
    for (HWND h : gone) {
      live.erase(h);
      Window* c = find(h);
      if (c && c->parent) children.erase(child_key(c->parent, c->id));
    }
  }
  if (w->modal_loop) w->modal_loop->quit();
  QWidget* widget = w->widget;
  for (HWND h : gone) {
    Window* c = find(h);
    table.erase(h);
    if (c != w) delete c;
  }
  if (focused.load() == hwnd) focused.store(0);
  delete w;
  if (widget) {
    widget->hide();
    widget->deleteLater();
  }
}

HWND create_hidden_window(WindowProc proc, const std::string& title) {
  auto* widget = new Dialog();
  auto* w = new Window{};
  w->kind = Kind::Dialog;
  w->widget = widget;
  w->proc = proc;
  widget->handle = register_window(w);
  widget->setWindowTitle(QString::fromStdString(title));
  send(widget->handle, WM_CREATE);
  return widget->handle;
}

QWidget* widget_of(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->widget : nullptr;
}

HWND handle_of(const QWidget* widget) {
  for (auto& [h, w] : table)
    if (w->widget == widget) return h;
  return 0;
}

std::vector<std::string> list_items(HWND list) {
  std::vector<std::string> items;
  Window* w = find(list);
  if (!w || !w->model) return items;
  for (int i = 0; i < w->model->count(); ++i) items.push_back(w->model->item(i)->text);
  return items;
}

HWND query_parent(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 0;
  return w->parent ? w->parent : hwnd;
}

HWND query_focus() {
  QWidget* f = QApplication::focusWidget();
  return f ? handle_of(f) : 0;
}

HWND focus_window() { return focused.load(); }

void set_window_text(HWND hwnd, const std::string& t) {
  Window* w = find(hwnd);
  if (!w) return;
  QString q = decode_for_display(t);
  if (w->kind == Kind::Dialog)
    w->widget->setWindowTitle(q);
  else if (auto* e = dynamic_cast<QLineEdit*>(w->widget))
    e->setText(q);
  else if (auto* c = dynamic_cast<QComboBox*>(w->widget))
    c->setEditText(q);
  else if (auto* l = dynamic_cast<QLabel*>(w->widget))
    l->setText(q);
  else if (auto* b = dynamic_cast<QAbstractButton*>(w->widget))
    b->setText(q);
}

std::string query_window_text(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return {};
  if (w->kind == Kind::Dialog) return encode_typed(w->widget->windowTitle());
  if (auto* e = dynamic_cast<QLineEdit*>(w->widget)) return encode_typed(e->text());
  if (auto* c = dynamic_cast<QComboBox*>(w->widget)) return encode_typed(c->currentText());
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
  // Positions are of the window itself, without the frame the window
  // manager adds, both here and in query_window_pos, so that a saved
  // position comes back unchanged.
  if (flags & (SWP_SIZE | SWP_MOVE)) {
    QRect g = widget->geometry();
    if (flags & SWP_SIZE) g.setSize(QSize(std::max(pos.cx, 1), std::max(pos.cy, 1)));
    if (flags & SWP_MOVE) g.moveTopLeft(QPoint(pos.x, screen_height() - pos.y - g.height()));
    widget->setGeometry(g);
  }
  if (flags & SWP_RESTORE) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
  if (flags & SWP_MINIMIZE) widget->showMinimized();
  if (flags & SWP_HIDE) widget->hide();
  if (flags & SWP_SHOW) widget->show();
  if (flags & SWP_ZORDER) widget->raise();
  if (flags & SWP_ACTIVATE) widget->activateWindow();
}

Swp query_window_pos(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return {};
  QRect g = w->widget->geometry();
  return {g.x(), screen_height() - g.y() - g.height(), g.width(), g.height()};
}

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

void load_menu_bar(HWND dlg, int menu_id) {
  auto* d = dynamic_cast<Dialog*>(widget_of(dlg));
  const res::Menu* menu = res::find_menu(menu_id);
  if (!d || !menu) return;
  auto* bar = new QMenuBar(d);
  for (const res::MenuItem& item : menu->items) {
    if (item.items.empty()) {
      QAction* a = bar->addAction(mnemonic(item.text));
      a->setData(item.id);
      const int id = item.id;
      QObject::connect(a, &QAction::triggered, bar, [dlg, id] { send(dlg, WM_COMMAND, id); });
    } else {
      auto* sub = bar->addMenu(mnemonic(item.text));
      fill_menu(sub, dlg, item.items, 0);
    }
  }
  d->menu_bar = bar;
  bar->setGeometry(0, 0, d->width(), bar->sizeHint().height());
  bar->show();
}

namespace {
// The menu dies with its owner window; the guard forgets it then.
QPointer<QMenu> last_popup;
}

void popup_menu(HWND owner, int menu_id, int x, int y, int checked_item) {
  const res::Menu* menu = res::find_menu(menu_id);
  QWidget* parent = widget_of(owner);
  if (!menu || !parent) return;
  delete last_popup;
  last_popup = new QMenu(parent);
  fill_menu(last_popup, owner, menu->items, checked_item);
  last_popup->popup(QPoint(x, y));
}

bool menu_item_checked(HWND, int item_id) {
  if (!last_popup) return false;
  std::function<bool(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->menu() && walk(a->menu())) return true;
      if (a->data().toInt() == item_id && a->isChecked()) return true;
    }
    return false;
  };
  return walk(last_popup);
}

std::vector<int> last_popup_items() {
  std::vector<int> ids_in_order;
  if (!last_popup) return ids_in_order;
  std::function<void(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->isSeparator())
        ids_in_order.push_back(ids::ctl_menu_separator);
      else if (a->menu())
        walk(a->menu());
      else
        ids_in_order.push_back(a->data().toInt());
    }
  };
  walk(last_popup);
  return ids_in_order;
}

void set_message_box_hook(MessageBoxHook hook) { message_box_hook = hook; }

MRESULT message_box(HWND, const std::string& text, const std::string& title, int, unsigned style) {
  if (message_box_hook) return message_box_hook(text, style);
  QMessageBox box;
  box.setWindowTitle(decode_for_display(title));
  box.setText(decode_for_display(text));
  if (style & MB_ICONHAND) box.setIcon(QMessageBox::Critical);
  if (style & MB_ICONQUESTION) box.setIcon(QMessageBox::Question);
  if (style & MB_YESNO) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? MBID_YES : MBID_NO;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return MBID_OK;
}

void start_timer(HWND hwnd, int id, int interval_ms) {
  Window* w = find(hwnd);
  if (!w) return;
  QTimer*& timer = w->timers[id];
  if (!timer) {
    timer = new QTimer(w->widget);
    QObject::connect(timer, &QTimer::timeout, [hwnd, id] { send(hwnd, WM_TIMER, id); });
  }
  timer->start(interval_ms);
}

void stop_timer(HWND hwnd, int id) {
  Window* w = find(hwnd);
  if (!w) return;
  auto it = w->timers.find(id);
  if (it != w->timers.end()) it->second->stop();
}

void set_clipboard_text(const std::string& t) {
  QGuiApplication::clipboard()->setText(decode_for_display(t));
}

std::string query_clipboard_text() {
  return encode_typed(QGuiApplication::clipboard()->text());
}

int run_message_loop() { return QApplication::exec(); }

}  // namespace pm
