#include "windows/ui/chat_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>

#include "common/text.h"
#include "config/settings.h"
#include "config/ui/fonts.h"
#include "core/client.h"
#include "windows/ui/command_ids.h"
#include "windows/completion.h"
#include "windows/history.h"
#include "windows/registry.h"
#include "windows/ui/chat_comforts.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/clipboard.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/find_bar.h"
#include "windows/ui/menus.h"
#include "windows/ui/notifier.h"
#include "windows/ui/one_window.h"
#include "windows/ui/qt_front_end.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/tray_icon.h"
#include "windows/ui/typing_strip.h"
#include "windows/ui/window_cycle.h"
#include "windows/ui/window_ids.h"

namespace {

// Space around and between the parts of the window.
constexpr int margin = 4;

// The input line takes a pasted paragraph whole; what does not fit one
// protocol line is sent as several.
constexpr int input_limit = 1 << 20;

// A highlight or a private message while the person looks at another
// window: the window asks for attention and the desktop shows it.
void tell_desktop(ChatWindow& window, const Conversation* rec, const std::string& line) {
  QApplication::alert(&window);
  if (text::iequals(settings_file()->text("notifications"), "no")) return;
  Notifier* notifier = desktop_notifier();
  if (!rec || !notifier) return;
  const std::string where = rec->name.empty() ? std::string("server") : rec->name;
  notifier->notify(window.id(), QString::fromStdString(network_name(rec->session) + ": " + where),
                   QString::fromStdString(line));
}

}  // namespace

ChatWindow::ChatWindow(Kind kind) : kind_(kind) {
  id_ = ui::adopt(this);
  if (kind_ == Kind::general) {
    setWindowTitle(general_window_title);
    resize(general_window_width, general_window_height);
  } else {
    resize(chat_window_width, chat_window_height);
  }

  // Each line is a row of its own, wrapped at the current width.
  scrollback_ = new ScrollbackView(this);
  scrollback_->setWordWrap(true);
  scrollback_->setTextElideMode(Qt::ElideNone);
  scrollback_->setItemDelegate(new ColourDelegate(scrollback_));
  lines_ = new LineModel(scrollback_);
  scrollback_->setModel(lines_);
  scrollback_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  scrollback_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  scrollback_->setFocusPolicy(Qt::ClickFocus);

  input_ = new QLineEdit(this);
  input_->setMaxLength(input_limit);
  connect(input_, &QLineEdit::returnPressed, this, [this] { run_command(ids::cmd_send); });

  // The window's keys come first; the find bar's and the spelling's,
  // added later, see them before it.
  for (QObject* part : {static_cast<QObject*>(scrollback_), static_cast<QObject*>(scrollback_->viewport()),
                        static_cast<QObject*>(input_)})
    part->installEventFilter(this);

  if (kind_ == Kind::general) {
    menu_bar_ = new QMenuBar(this);
    ui::fill_menu_bar(menu_bar_, ids::menu_main, [this](int command) { run_command(command); });
  }

  SetFontnColor(scrollback_, this);
  SetFontnColor(input_, this);
  // Typing in the scrollback reaches the input line; scrolling back down
  // to the newest line in the window the person looks at takes the unread
  // marker away.
  scrollback_->type_into(input_);
  connect(scrollback_, &ScrollbackView::caught_up, this, [this] {
    if (one_window::person_sees(this)) activated();
  });
  find_bar_ = new FindBar(scrollback_, input_, this);
  connect(find_bar_, &FindBar::shown_changed, this, [this] { lay_out(); });
  add_chat_comforts(*this);
  lay_out();
}

ChatWindow::~ChatWindow() = default;

ChatWindow* ChatWindow::of(WindowId id) { return id ? ui::window_as<ChatWindow>(id) : nullptr; }

Conversation* ChatWindow::conversation() const { return conversation_of_window(id_); }

TypingStrip* ChatWindow::typing_strip(bool make) {
  if (!typing_strip_ && make) typing_strip_ = new TypingStrip(this);
  return typing_strip_;
}

// ---- lines ------------------------------------------------------------------------

void ChatWindow::append_line(std::string text, LineLook look) {
  scrollback_->append_line(std::move(text), look);
}

void ChatWindow::clear_lines() { scrollback_->clear_lines(); }

// While the window is not the one the person looks at, or they read back
// in it, a line gets the unread marker into its title; a highlight beeps
// while they look elsewhere.
void ChatWindow::line_shown(bool highlight, bool to_me, const std::string& line) {
  const bool reading_back = scrollback_->scrolled_back();
  const bool seen = one_window::person_sees(this);
  if (seen && !reading_back) return;
  Conversation* rec = conversation();
  if (highlight && !seen) {
    QApplication::beep();
    one_window::mark_highlight(id_);
  }
  if ((highlight || to_me) && !seen) {
    if (TrayIcon* tray = tray_icon()) tray->attention(id_, highlight);
    tell_desktop(*this, rec, line);
  }
  if (settings().unread_marks.load() != 1) return;
  if (!rec || rec->unseen.exchange(1) == 1) return;
  set_title(unseen_marker + title());
  refresh_window_list();
}

// The first activation of a window opened behind takes its marker away.
void ChatWindow::activated() {
  Conversation* rec = conversation();
  if (!rec || rec->unseen.exchange(0) == 0) return;
  const std::string now = title();
  const std::string marker = unseen_marker;
  if (now.compare(0, marker.size(), marker) == 0) set_title(now.substr(marker.size()));
  refresh_window_list();  // the Window List shows the mark too
}

void ChatWindow::set_title_suffix(const std::string& suffix) {
  Conversation* rec = conversation();
  if (rec) rec->title_suffix = suffix;
  set_title(chat_title(rec, suffix));
}

void ChatWindow::set_title(const std::string& title) { setWindowTitle(decode_for_display(title)); }

std::string ChatWindow::title() const { return encode_typed(windowTitle()); }

void ChatWindow::members_changed() {
  if (Conversation* rec = conversation()) refresh_who_is_here(rec->session, rec);
}

void ChatWindow::run_command(int command) { chat_command(id_, command); }

// ---- the menu -----------------------------------------------------------------------

// A right click on a scrollback line selects it alone: the menu's
// nickname commands act on the line under the pointer.
void ChatWindow::select_line_under(QPoint at) {
  if (!scrollback_->selectionModel()) return;
  const QPoint in_view = scrollback_->viewport()->mapFromGlobal(at);
  if (!scrollback_->viewport()->rect().contains(in_view)) return;
  const QModelIndex line = scrollback_->indexAt(in_view);
  if (!line.isValid()) return;
  scrollback_->selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
}

// A fresh pop-up menu on every click; the channel menu adds the channel's
// own list windows.
void ChatWindow::popup_menu_at(QPoint at) {
  select_line_under(at);
  Conversation* rec = conversation();
  const int menu = rec && rec->is_channel() ? ids::menu_chan_popup : ids::menu_popup;
  const int checked = scrollback_->stops_scroll() ? ids::cmd_stop_scroll : 0;
  const WindowId id = id_;
  // By id: a command chosen after the window went does nothing.
  ui::popup_menu(this, menu, at, [id](int command) {
    if (ChatWindow* window = ChatWindow::of(id)) window->run_command(command);
  }, checked);
}

void ChatWindow::contextMenuEvent(QContextMenuEvent* e) {
  popup_menu_at(e->globalPos());
  e->accept();
}

// ---- keys ---------------------------------------------------------------------------

void ChatWindow::show_history(const std::string& line) { input_->setText(decode_for_display(line)); }

// Keys reach the window from its input line unless the person moved the
// focus to the scrollback, whose keys move its own current line.
bool ChatWindow::typing_in_input() const { return focusWidget() != scrollback_; }

// Page keys typed in the input line move the scrollback, as they would
// with the scrollback focused.
void ChatWindow::page_scrollback(bool up) {
  scrollback_->verticalScrollBar()->triggerAction(up ? QAbstractSlider::SliderPageStepSub
                                                     : QAbstractSlider::SliderPageStepAdd);
}

// Keys the input line gives other meanings (with Ctrl, any part of the
// window): Up and Down walk the history, the page keys scroll the
// scrollback. False for any other key.
bool ChatWindow::history_or_page_key(int key) {
  switch (key) {
    case Qt::Key_Up:
      show_history(history_back());
      return true;
    case Qt::Key_Down:
      show_history(history_forward());
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      page_scrollback(key == Qt::Key_PageUp);
      return true;
    default:
      return false;
  }
}

// Without Ctrl those keys are the input line's only: elsewhere they keep
// their own.
bool ChatWindow::input_line_key(int key) { return typing_in_input() && history_or_page_key(key); }

// Tab: completes the nickname before the cursor from the ones the window
// knows: the channel's members and speakers as the network's model holds
// them (what its "Who is here" list shows), and the other party of a
// private chat.
void ChatWindow::complete_nick() {
  Conversation* rec = conversation();
  if (!rec) return;
  const QString qline = input_->text();
  const std::string line = qline.toStdString();
  const std::size_t cursor = qline.left(input_->cursorPosition()).toUtf8().size();
  auto find = [rec](std::string_view prefix) {
    std::vector<std::string> more;
    if (!rec->is_channel() && !rec->name.empty()) more.push_back(rec->name);
    std::vector<std::string> found = completion::candidates(rec->session.model, rec->name, prefix, more);
    const std::string me = rec->session.nick.get();
    std::erase_if(found, [&](const std::string& n) { return rec->session.model.same_name(n, me); });
    return found;
  };
  const completion::Edit e = completion::complete(completion_, line, cursor, find);
  if (!e.changed) return;
  input_->setText(QString::fromStdString(e.line));
  input_->setCursorPosition(int(QString::fromUtf8(e.line.data(), qsizetype(e.cursor)).size()));
}

// The window's shortcuts, for a key pressed in its input line or its
// scrollback. Ctrl shortcuts come first; copy, paste and the scroll lock
// let the key go on to the part afterwards, the others use it up. Then
// Shift+Insert pastes and other Shift keys go on untouched.
bool ChatWindow::shortcut_key(QKeyEvent* e) {
  const bool pressed = e->type() == QEvent::KeyPress;
  const Qt::KeyboardModifiers mods = e->modifiers();
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
  const int key = e->key();
  const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
  if (tab && !ctrl && !shift && settings().nick_completion.load() == 1) {
    if (pressed) complete_nick();
    return true;
  }
  if (!pressed) return false;
  if (!ctrl && input_line_key(key)) return true;
  if (ctrl) {
    switch (key) {
      case Qt::Key_X:
        // With text selected in the input line Ctrl+X cuts it, as anywhere.
        if (typing_in_input() && input_->hasSelectedText()) return false;
        display_next_window(id_);
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        if (shift)
          display_previous_window(id_);
        else
          display_next_window(id_);
        return true;
      case Qt::Key_W:
      case Qt::Key_F4:
        run_command(ids::cmd_quit);
        return true;
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Up:
      case Qt::Key_Down:
        return history_or_page_key(key);
      case Qt::Key_C:
      case Qt::Key_Insert:
        copy_selected_lines(id_);
        break;
      case Qt::Key_P:
        paste_to_input(id_);
        break;
      case Qt::Key_V:
        // The input line's own paste would join the lines of a paste.
        paste_to_input(id_);
        return true;
      case Qt::Key_S:
        run_command(ids::cmd_stop_scroll);
        break;
      default:
        return false;
    }
  }
  if (shift) {
    if (key == Qt::Key_Insert) {
      paste_to_input(id_);
      return true;
    }
    return false;
  }
  return false;
}

bool ChatWindow::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(e);
      if (watched == scrollback_->viewport()) break;
      if (shortcut_key(key)) return true;
      // Escape leaves a chat window open (and closes nothing else).
      if (e->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape) {
        run_command(ids::cmd_escape);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonPress:
      // The menu comes with the context menu event that follows; the press
      // itself changes no selection.
      if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) return true;
      break;
    case QEvent::ContextMenu:
      // The input line's own edit menu gives way to the window's (spelling
      // suggestions, when on, come first).
      if (watched == input_) {
        popup_menu_at(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, e);
}

// ---- the window -----------------------------------------------------------------------

void ChatWindow::closeEvent(QCloseEvent* e) {
  // Closing a chat window leaves its conversation (the general window's
  // asks first); the command decides what goes.
  e->ignore();
  run_command(ids::cmd_quit);
}

void ChatWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // A page of the one-window layout is told by the main window when it is
  // chosen.
  if (e->type() == QEvent::ActivationChange && !one_window::docks(this) && isActiveWindow()) activated();
}

void ChatWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  lay_out();
}

// The menu bar (the general window's) across the top; the input line at
// the bottom, the typing strip above it while someone types, the find bar
// above that while it is open, and the scrollback filling the rest.
void ChatWindow::lay_out() {
  const int cx = width(), cy = height();
  int top = 0;
  if (menu_bar_) {
    menu_bar_->setGeometry(0, 0, cx, menu_bar_->sizeHint().height());
    if (!menu_bar_->isHidden()) top = menu_bar_->sizeHint().height();
  }
  const int inner = std::max(cx - 2 * margin, 0);
  const int input_height = input_->sizeHint().height();
  input_->setGeometry(margin, cy - margin - input_height, inner, input_height);
  // Where the scrollback ends, moving up as parts come between.
  int edge = cy - 2 * margin - input_height;
  if (typing_strip_ && !typing_strip_->isHidden()) {
    const int strip = typing_strip_->sizeHint().height();
    typing_strip_->setGeometry(margin, edge - strip, inner, strip);
    edge -= strip;
  }
  if (find_bar_ && !find_bar_->isHidden()) {
    const int bar = find_bar_->sizeHint().height();
    find_bar_->setGeometry(margin, edge - bar, inner, bar);
    edge -= bar + margin;
  }
  scrollback_->setGeometry(margin, top + margin, inner, std::max(edge - top - margin, 0));
  Conversation* rec = conversation();
  if (rec && cx > 70) rec->width.store(width_rule(cx, rec->width.load()));
}
