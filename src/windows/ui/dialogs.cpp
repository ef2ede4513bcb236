// Dialogs and menus built from the resource tables, their key and mouse
// events turned into the program's messages.
#include <QApplication>
#include <QIcon>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "resources/ids.h"
#include "resources/resources.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/menus.h"
#include "windows/ui/one_window.h"
#include "windows/ui/window_places.h"
#include "windows/ui/pm_internal.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/scrollback_view.h"

namespace pm {
namespace {

using namespace detail;

// ---- dialogs -------------------------------------------------------------------
QString mnemonic(const std::string& text) {
  // Doubling the ampersands has to come first: Qt reads a single & as its shortcut mark, and the
  // one put in for ~ must stay single. "~Find & mark" becomes "~Find && mark", then "&Find &&
  // mark".
  return QString::fromStdString(text).replace('&', "&&").replace('~', '&');
}

// Sends a key or mouse event to the dialog's procedure; true when it was
// swallowed.
class Dialog;
bool forward_key(HWND dlg, QKeyEvent* key);

// Turns the Qt events of a top-level window into messages for the procedure registered under
// `handle`. It also filters the events of its controls, so keys and right clicks reach that
// procedure whichever control has the focus. `handle` stays 0 until the window is registered.
class Dialog : public QWidget {
 public:
  HWND handle = 0;
  bool manual_layout = false;
  QMenuBar* menu_bar = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // The widget never closes by itself. The procedure decides what WM_CLOSE does; by default it
    // ends in dismiss_dialog, which hides the widget.
    e->ignore();
    send(handle, WM_CLOSE);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // The bar belongs to no layout, so it is stretched here by hand, before WM_SIZE lets the
    // procedure place its controls.
    if (menu_bar) menu_bar->setGeometry(0, 0, width(), menu_bar->sizeHint().height());
    send(handle, WM_SIZE, width(), height());
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    // A title set after the dialog was built (the entry dialog's prompt)
    // must fit too.
    if (e->type() == QEvent::WindowTitleChange && layout() && !manual_layout && !one_window::docks(this)) {
      // Only ever widens: a shorter title leaves the width as it is. The title build_dialog sets
      // comes before there is a layout, so it skips this and fit_form accounts for it.
      const int need = title_width(windowTitle());
      if (width() < need) resize(need, height());
    }
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
      send(handle, WM_MINIMIZE);
    // A conversation of the one-window layout is told by the main window
    // when it is chosen.
    if (e->type() == QEvent::ActivationChange && !one_window::docks(this)) {
      send(handle, WM_ACTIVATE, isActiveWindow() ? 1 : 0);
    }
  }
  // A true from here keeps the event from the control. Keys are thus offered to the procedure
  // first, and an entry field receives only those it leaves alone.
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
    QPoint at = e->globalPosition().toPoint();
    if (e->button() == Qt::RightButton) {
      send(handle, WM_BUTTON2DOWN, at.x(), at.y());
      return;
    }
    // A nonzero answer means the procedure has handled the click; on 0 Qt goes on with it.
    if (e->button() == Qt::LeftButton && send(handle, WM_BUTTON1DOWN, at.x(), at.y()) != 0) return;
    QWidget::mousePressEvent(e);
  }
};

}  // namespace

namespace detail {
void show_behind(QWidget* widget) { ui::show_behind(widget); }
}  // namespace detail

namespace {

MPARAM key_code(QKeyEvent* key, bool ctrl) {
  switch (key->key()) {
    case Qt::Key_Up:
      return ctrl ? KEY_CTRL_UP : KEY_UP;
    case Qt::Key_Down:
      return ctrl ? KEY_CTRL_DOWN : KEY_DOWN;
    case Qt::Key_PageUp:
      return KEY_PAGEUP;
    case Qt::Key_PageDown:
      return KEY_PAGEDOWN;
    case Qt::Key_F4:
      return KEY_F4;
    case Qt::Key_Insert:
      return ctrl ? KEY_CTRL_INSERT : KEY_INSERT;
    case Qt::Key_Tab:
    // Shift+Tab arrives from Qt as Backtab. Both give 9, and KC_SHIFT in the flags tells them
    // apart.
    case Qt::Key_Backtab:
      return 9;
    default:
      break;
  }
  // Letters are taken from the key and not from its text, because with Ctrl held the text is a
  // control character: Ctrl+C gives 'c' here, not 3. The case follows Shift alone.
  if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
    const bool upper = key->modifiers() & Qt::ShiftModifier;
    return (upper ? 'A' : 'a') + (key->key() - Qt::Key_A);
  }
  QString t = key->text();
  // 0 stands for a key that types nothing, such as Shift by itself.
  return t.isEmpty() ? 0 : t.at(0).unicode();
}

bool forward_key(HWND dlg, QKeyEvent* key) {
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  MPARAM flags = 0;
  if (ctrl) flags |= KC_CTRL;
  if (key->modifiers() & Qt::ShiftModifier) flags |= KC_SHIFT;
  if (key->type() == QEvent::KeyRelease) flags |= KC_KEYUP;
  if (send(dlg, WM_CHAR, flags, key_code(key, ctrl)) != 0) return true;
  // Escape cancels only when the procedure has not swallowed it, and only on the press; otherwise
  // the release would send a second cancel.
  if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
    send(dlg, WM_COMMAND, ids::DID_CANCEL);
    return true;
  }
  return false;
}

// The program's own icon, as the desktop's menu shows it; a drawn mark
// where no icon is installed.
QPixmap product_bitmap() {
  const QIcon icon = QApplication::windowIcon();
  // An icon can be non-null and still offer no sizes, in which case there may be nothing to draw,
  // so both are checked.
  if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon.pixmap(48, 48);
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

// Makes the widget for one table entry and fills in the parts of `w` that depend on its kind;
// build_dialog sets the rest. The dialog must already have its handle, since the connections below
// copy its value.
QWidget* make_control(const res::Control& c, Dialog* dlg, Window& w) {
  using K = res::Kind;
  switch (c.kind) {
    case K::ListBox: {
      // A scrollback: each item is a whole line; rows wrap at the current
      // width.
      auto* scrollback = new ScrollbackView(dlg);
      scrollback->setWordWrap(true);
      scrollback->setTextElideMode(Qt::ElideNone);
      scrollback->setItemDelegate(new ColourDelegate(scrollback));
      w.top = scrollback;
      // The view has to be the model's parent: besides owning it, it is what apply_pending_top
      // (controls.cpp) finds through parent() to scroll after a change.
      auto* model = new LineModel(scrollback);
      scrollback->setModel(model);
      scrollback->setEditTriggers(QAbstractItemView::NoEditTriggers);
      scrollback->setSelectionMode(QAbstractItemView::ExtendedSelection);
      scrollback->setFocusPolicy(Qt::ClickFocus);
      w.kind = Kind::ListBox;
      w.model = model;
      w.view = scrollback;
      // Mouse events over a list go to its viewport, not to the view itself, so the filter
      // build_dialog installs on the view would miss right clicks on the lines.
      scrollback->viewport()->installEventFilter(dlg);
      return scrollback;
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
  return new QWidget(dlg);
}

// Forms: buttons go in a row at the bottom; everything else takes a row of
// its own.
class FormBuilder {
 public:
  explicit FormBuilder(Dialog* dlg) {
    outer_ = new QVBoxLayout(dlg);
    form_ = new QFormLayout();
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    outer_->addLayout(form_);
    buttons_ = new QHBoxLayout();
    // The stretch comes before any button and so pushes them to the right edge.
    buttons_->addStretch();
  }

  // `made` must hold one widget for each control, in the table's order, as the two are matched by
  // index.
  void build(const res::Dialog& t, const std::vector<QWidget*>& made) {
    using K = res::Kind;
    const auto& c = t.controls;
    for (std::size_t i = 0; i < c.size(); ++i) {
      QWidget* w = made[i];
      // Left out of the layout so that it takes no room; it remains a child of the dialog.
      if (c[i].kind == K::HiddenDefaultButton) continue;
      if (c[i].kind == K::DefaultButton) {
        buttons_->addWidget(w);
        continue;
      }
      form_->addRow(w);
    }
    outer_->addLayout(buttons_);
  }

 private:
  QVBoxLayout* outer_;
  QFormLayout* form_;
  QHBoxLayout* buttons_;
};

bool has_list(const res::Dialog& t) {
  for (const res::Control& c : t.controls)
    if (c.kind == res::Kind::ListBox) return true;
  return false;
}

// A laid-out dialog takes the size its contents ask for with the real
// font, at least as wide as its title needs; the template's size is a
// floor only where a list wants room to grow.
void fit_form(Dialog* dlg, const res::Dialog& t) {
  // Brings the layout up to date, so that the hint counts the controls just added.
  dlg->layout()->activate();
  const QSize hint = dlg->layout()->totalSizeHint();
  const bool list = has_list(t);
  // With a hint of 180, a title needing 220 and a template 400 wide, a form gets 220 and a dialog
  // with a list 400.
  int cx = std::max({hint.width(), title_width(dlg->windowTitle()), list ? t.cx : 0});
  int cy = list ? std::max(hint.height(), t.cy) : hint.height();
  dlg->resize(cx, cy);
}

// Registers the dialog before making its controls, which need its handle. A template that is not
// found still yields a registered, empty window. Nothing is shown here and no WM_INITDLG is sent;
// load_dialog does that.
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
  if (t->manual_layout) {
    dlg->resize(t->cx, t->cy);
  } else {
    FormBuilder(dlg).build(*t, made);
    fit_form(dlg, *t);
  }
  if (t->x >= 0 && t->y >= 0) {
    // Kept on the screen, however small it is.
    const int x = std::clamp(t->x, 0, std::max(0, screen_width() - t->cx));
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    const int y = std::clamp(t->y, 0, std::max(0, screen_height() - t->cy - 40));
    // The template measures y from the bottom of the screen, Qt from the top. On a screen 1000
    // high, a template with y 100 and height 300 goes to 600; a y of 900 is first cut to 660 and
    // goes to 40.
    dlg->move(x, screen_height() - y - t->cy);
  }
  return dlg->handle;
}

// A menu's choices go to its owner window's procedure.
std::function<void(int)> to_window(HWND owner) {
  return [owner](int id) { send(owner, WM_COMMAND, id); };
}

}  // namespace

MRESULT def_dlg_proc(HWND hwnd, Msg& msg) {
  switch (msg.id) {
    case WM_CLOSE:
      // Sent back through the window's own procedure, which can thus handle a cancel before the
      // default hides the dialog.
      return send(hwnd, WM_COMMAND, ids::DID_CANCEL);
    case WM_COMMAND:
      // Whatever command a procedure passes on to this default hides the dialog, not just OK and
      // Cancel.
      dismiss_dialog(hwnd, msg.mp1 & 0xFFFF);
      return 0;
    default:
      return 0;
  }
}

HWND load_dialog(HWND, WindowProc proc, int template_id) {
  HWND h = build_dialog(proc, template_id);
  send(h, WM_INITDLG);
  // Looked up afresh, since the procedure may have destroyed the window while handling WM_INITDLG.
  Window* w = find(h);
  // Qt holds back the resize event of a widget not yet shown, so the procedure is told the size
  // here.
  if (w && w->widget) send(h, WM_SIZE, w->widget->width(), w->widget->height());
  return h;
}

// Only hides the widget: the handle and its Window stay valid until destroy_window.
void dismiss_dialog(HWND dlg, MRESULT result) {
  Window* w = find(dlg);
  if (!w) return;
  w->widget->hide();
}

void destroy_window(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return;
  for (auto& [id, timer] : w->timers) timer->stop();
  // Copied out first, because the loop below may delete `w`.
  QWidget* widget = w->widget;
  for (Window* gone : forget_window(hwnd)) delete gone;
  if (widget) {
    widget->hide();
    // Deferred because this can run inside one of the widget's own event handlers, for instance
    // when a procedure answers WM_CLOSE by destroying its window.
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
  // Sent once the handle is registered, so the procedure can already use it.
  send(widget->handle, WM_CREATE);
  return widget->handle;
}

void load_menu_bar(HWND dlg, int menu_id) {
  auto* d = dynamic_cast<Dialog*>(widget_of(dlg));
  if (!d) return;
  auto* bar = new QMenuBar(d);
  ui::fill_menu_bar(bar, menu_id, to_window(dlg));
  d->menu_bar = bar;
  bar->setGeometry(0, 0, d->width(), bar->sizeHint().height());
  // A child added to a window already on screen stays hidden until shown explicitly.
  bar->show();
  // The controls make room for the bar.
  send(dlg, WM_SIZE, d->width(), d->height());
}

void popup_menu(HWND owner, int menu_id, int x, int y, int checked_item) {
  ui::popup_menu(widget_of(owner), menu_id, QPoint(x, y), to_window(owner), checked_item);
}

void popup_menu(QWidget* owner, int menu_id, QPoint at, std::function<void(int)> chosen) {
  ui::popup_menu(owner, menu_id, at, std::move(chosen));
}

std::vector<int> last_popup_items() { return ui::last_popup_items(); }

bool menu_item_checked(HWND, int item_id) { return ui::last_popup_checks(item_id); }

}  // namespace pm
