#include "windows/ui/chat_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QMenuBar>
#include <map>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "config/ui/fonts.h"
#include "core/client.h"
#include "resources/ids.h"
#include "protocol/connection.h"
#include "windows/completion.h"
#include "windows/features.h"
#include "windows/history.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/remote_windows.h"
#include "windows/ui/chat_comforts.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/clipboard.h"
#include "windows/ui/find_bar.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/notifier.h"
#include "windows/ui/one_window.h"
#include "windows/ui/tray_icon.h"
#include "windows/ui/qt_front_end.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/typing_strip.h"
#include "windows/ui/window_cycle.h"
#include "windows/ui/chat_windows.h"

namespace {

// Space around and between the scrollback and the input line.
constexpr int margin = 4;

// Swallowing a key stops it here; FALSE hands it to the focused control.
constexpr pm::MRESULT swallow = 1;
constexpr pm::MRESULT pass_on = 0;

void set_title_suffix(pm::HWND hwnd, const std::string& suffix) {
  Conversation* rec = conversation_of_window(hwnd);
  if (rec) rec->title_suffix = suffix;
  pm::set_window_text(hwnd, chat_title(rec, suffix));
}

ScrollbackView* scrollback_of(pm::HWND hwnd) {
  return qobject_cast<ScrollbackView*>(pm::widget_of(pm::window_from_id(hwnd, ids::ctl_scrollback)));
}

// The first activation of a window opened behind takes its marker away.
void activated(pm::HWND hwnd) {
  Conversation* rec = conversation_of_window(hwnd);
  if (!rec || rec->unseen.exchange(0) == 0) return;
  std::string title = pm::query_window_text(hwnd);
  const std::string marker = unseen_marker;
  if (title.compare(0, marker.size(), marker) == 0) pm::set_window_text(hwnd, title.substr(marker.size()));
  refresh_window_list();  // the Window List shows the mark too
}

// A right click on a scrollback line selects it alone: the menu's
// nickname commands act on the line under the pointer. (x, y) is on the
// screen.
void select_line_under(pm::HWND hwnd, int x, int y) {
  auto* view = qobject_cast<QAbstractItemView*>(pm::widget_of(pm::window_from_id(hwnd, ids::ctl_scrollback)));
  if (!view || !view->selectionModel()) return;
  const QPoint at = view->viewport()->mapFromGlobal(QPoint(x, y));
  if (!view->viewport()->rect().contains(at)) return;
  const QModelIndex line = view->indexAt(at);
  if (!line.isValid()) return;
  view->selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
}

// A fresh pop-up menu on every click; the channel menu adds the channel's
// own list windows.
void popup(pm::HWND hwnd, int x, int y) {
  select_line_under(hwnd, x, y);
  Conversation* rec = conversation_of_window(hwnd);
  const int menu = rec && rec->is_channel() ? ids::menu_chan_popup : ids::menu_popup;
  const ScrollbackView* view = scrollback_of(hwnd);
  const int checked = view && view->stops_scroll() ? ids::cmd_stop_scroll : 0;
  pm::popup_menu(hwnd, menu, x, y, checked);
}

// A line arrived: while the window is not the active one, or the person
// is reading back in it, it gets the unread marker in its title; a
// highlight beeps while it is not active.
// A highlight or a private message while the person looks at another
// window: the window asks for attention and the desktop shows it.
void tell_desktop(pm::HWND hwnd, QWidget* window, const std::string& line) {
  QApplication::alert(window);
  if (text::iequals(settings_file()->text("notifications"), "no")) return;
  Conversation* rec = conversation_of_window(hwnd);
  Notifier* notifier = desktop_notifier();
  if (!rec || !notifier) return;
  const std::string where = rec->name.empty() ? std::string("server") : rec->name;
  notifier->notify(hwnd, QString::fromStdString(network_name(rec->session) + ": " + where),
                   QString::fromStdString(line));
}

void line_shown(pm::HWND hwnd, int flags, const std::string& line) {
  QWidget* w = pm::widget_of(hwnd);
  if (!w) return;
  const bool highlight = (flags & 1) != 0, to_me = (flags & 2) != 0;
  const ScrollbackView* view = scrollback_of(hwnd);
  const bool reading_back = view && view->scrolled_back();
  const bool seen = one_window::person_sees(w);
  if (seen && !reading_back) return;
  if (highlight && !seen) {
    pm::beep(1000, 80);
    one_window::mark_highlight(hwnd);
  }
  if ((highlight || to_me) && !seen) {
    if (TrayIcon* tray = tray_icon()) tray->attention(hwnd, highlight);
    tell_desktop(hwnd, w, line);
  }
  if (settings().unread_marks.load() != 1) return;
  Conversation* rec = conversation_of_window(hwnd);
  if (!rec || rec->unseen.exchange(1) == 1) return;
  pm::set_window_text(hwnd, unseen_marker + pm::query_window_text(hwnd));
  refresh_window_list();
}

// The completion state of each input line (user-interface thread).
completion::Cycle& cycle_of(pm::HWND hwnd) {
  static std::map<pm::HWND, completion::Cycle> cycles;
  return cycles[hwnd];
}

// Tab: completes the nickname before the cursor from the ones the window
// knows: the channel's members and speakers as the network's model holds
// them (what its "Who is here" list shows), and the other party of a
// private chat.
void complete_nick(pm::HWND hwnd) {
  Conversation* rec = conversation_of_window(hwnd);
  auto* edit = qobject_cast<QLineEdit*>(pm::widget_of(pm::window_from_id(hwnd, ids::ctl_input)));
  if (!rec || !edit) return;
  const QString qline = edit->text();
  const std::string line = qline.toStdString();
  const std::size_t cursor = qline.left(edit->cursorPosition()).toUtf8().size();
  auto find = [rec](std::string_view prefix) {
    std::vector<std::string> more;
    if (!rec->is_channel() && !rec->name.empty()) more.push_back(rec->name);
    std::vector<std::string> found =
        completion::candidates(rec->session.model, rec->name, prefix, more);
    const std::string me = rec->session.nick.get();
    std::erase_if(found, [&](const std::string& n) { return rec->session.model.same_name(n, me); });
    return found;
  };
  const completion::Edit e = completion::complete(cycle_of(hwnd), line, cursor, find);
  if (!e.changed) return;
  const QString done = QString::fromStdString(e.line);
  edit->setText(done);
  edit->setCursorPosition(int(QString::fromUtf8(e.line.data(), qsizetype(e.cursor)).size()));
}

void show_history(pm::HWND hwnd, const std::string& line) {
  pm::set_dlg_item_text(hwnd, ids::ctl_input, line);
}

QLineEdit* input_line(pm::HWND hwnd) {
  return qobject_cast<QLineEdit*>(pm::widget_of(pm::window_from_id(hwnd, ids::ctl_input)));
}

// Keys reach the window from its input line unless the person moved the
// focus to the scrollback, whose keys move its own current line.
bool typing_in_input(pm::HWND hwnd) {
  QWidget* w = pm::widget_of(hwnd);
  ScrollbackView* view = scrollback_of(hwnd);
  return w && input_line(hwnd) && (!view || w->focusWidget() != view);
}

// Page keys typed in the input line move the scrollback, as they would
// with the scrollback focused.
void page_scrollback(pm::HWND hwnd, bool up) {
  ScrollbackView* view = scrollback_of(hwnd);
  if (!view) return;
  view->verticalScrollBar()->triggerAction(up ? QAbstractSlider::SliderPageStepSub
                                              : QAbstractSlider::SliderPageStepAdd);
}

// Keys the input line gives other meanings: Up and Down walk the history,
// the page keys scroll the scrollback. Elsewhere they keep their own.
bool input_line_key(pm::HWND hwnd, pm::MPARAM code) {
  if (!typing_in_input(hwnd)) return false;
  switch (code) {
    case pm::KEY_UP:
      show_history(hwnd, history_back());
      return true;
    case pm::KEY_DOWN:
      show_history(hwnd, history_forward());
      return true;
    case pm::KEY_PAGEUP:
    case pm::KEY_PAGEDOWN:
      page_scrollback(hwnd, code == pm::KEY_PAGEUP);
      return true;
    default:
      return false;
  }
}

// Keyboard shortcuts. Ctrl shortcuts come first; copy, paste and the
// scroll lock let the key go on afterwards, the others end it. Then
// Shift+Insert pastes, other Shift keys go to the control untouched, and
// everything else gets the dialog's own key handling.
pm::MRESULT shortcut(pm::HWND hwnd, pm::Msg& msg) {
  const pm::MPARAM flags = msg.mp1;
  const pm::MPARAM code = msg.mp2;
  const bool pressed = !(flags & pm::KC_KEYUP);
  if (code == '\t' && !(flags & (pm::KC_CTRL | pm::KC_SHIFT)) && settings().nick_completion.load() == 1) {
    if (pressed) complete_nick(hwnd);
    return swallow;
  }
  if (pressed && !(flags & pm::KC_CTRL) && input_line_key(hwnd, code)) return swallow;
  if (pressed && (flags & pm::KC_CTRL)) {
    switch (code) {
      case 'x':
      case 'X':
        // With text selected in the input line Ctrl+X cuts it, as anywhere.
        if (typing_in_input(hwnd) && input_line(hwnd)->hasSelectedText()) return pass_on;
        display_next_window(hwnd);
        return swallow;
      case '\t':
        if (flags & pm::KC_SHIFT)
          display_previous_window(hwnd);
        else
          display_next_window(hwnd);
        return swallow;
      case 'w':
      case 'W':
      case pm::KEY_F4:
        chat_command(hwnd, ids::cmd_quit);
        return swallow;
      case pm::KEY_PAGEUP:
      case pm::KEY_PAGEDOWN:
        page_scrollback(hwnd, code == pm::KEY_PAGEUP);
        return swallow;
      case pm::KEY_CTRL_UP:
        show_history(hwnd, history_back());
        return swallow;
      case pm::KEY_CTRL_DOWN:
        show_history(hwnd, history_forward());
        return swallow;
      case 'c':
      case 'C':
      case pm::KEY_CTRL_INSERT:
        copy_selected_lines(hwnd);
        break;
      case 'p':
      case 'P':
        paste_to_input(hwnd);
        break;
      case 'v':
      case 'V':
        // The input line's own paste would join the lines of a paste.
        paste_to_input(hwnd);
        return swallow;
      case 's':
      case 'S':
        chat_command(hwnd, ids::cmd_stop_scroll);
        break;
      default:
        return pass_on;
    }
  }
  if (pressed && (flags & pm::KC_SHIFT)) {
    if (code == pm::KEY_INSERT) {
      paste_to_input(hwnd);
      return swallow;
    }
    return pass_on;
  }
  return pm::def_dlg_proc(hwnd, msg);
}

// Typing in the scrollback reaches the input line; scrolling back down
// to the newest line in the active window takes the unread marker away.
void follow_scrollback(pm::HWND hwnd) {
  ScrollbackView* view = scrollback_of(hwnd);
  if (!view) return;
  view->type_into(pm::widget_of(pm::window_from_id(hwnd, ids::ctl_input)));
  QObject::connect(view, &ScrollbackView::caught_up, view, [hwnd] {
    QWidget* w = pm::widget_of(hwnd);
    if (w && one_window::person_sees(w)) activated(hwnd);
  });
}

}  // namespace

void layout_chat_window(pm::HWND hwnd, int cx, int cy) {
  Conversation* rec = conversation_of_window(hwnd);
  // The scrollback fills the window from below the menu bar (the general
  // window's) down to the input line, which takes the bottom edge.
  int top = 0;
  if (QWidget* w = pm::widget_of(hwnd))
    if (auto* bar = w->findChild<QMenuBar*>(); bar && !bar->isHidden()) top = bar->sizeHint().height();
  int input_height = 22;
  if (QWidget* input = pm::widget_of(pm::window_from_id(hwnd, ids::ctl_input)))
    input_height = input->sizeHint().height();
  pm::set_control_pos(hwnd, ids::ctl_input, {margin, margin, cx - 2 * margin, input_height});
  // Someone typing shows in a strip just above the input line.
  place_typing_strip(hwnd, margin, 2 * margin + input_height, cx - 2 * margin);
  int list_y = 2 * margin + input_height + typing_strip_height(hwnd);
  // An open find bar sits between the lines and the input line.
  if (const int bar = place_find_bar(hwnd, margin, cy - list_y, cx - 2 * margin)) list_y += bar + margin;
  pm::set_control_pos(hwnd, ids::ctl_scrollback,
                      {margin, list_y, cx - 2 * margin, cy - top - margin - list_y});
  if (rec && cx > 70) rec->width.store(width_rule(cx, rec->width.load()));
}

pm::MRESULT MainChatProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      SetFontnColor(pm::window_from_id(hwnd, ids::ctl_scrollback));
      SetFontnColor(pm::window_from_id(hwnd, ids::ctl_input));
      follow_scrollback(hwnd);
      add_chat_comforts(hwnd);
      return 0;
    case pm::WM_SIZE:
      layout_chat_window(hwnd, int(msg.mp1), int(msg.mp2));
      return 0;
    case pm::WM_ACTIVATE:
      if (msg.mp1) activated(hwnd);
      return 0;
    case pm::WM_MINIMIZE:
      pm::set_window_pos(hwndFrame, {}, pm::SWP_RESTORE | pm::SWP_ACTIVATE | pm::SWP_ZORDER);
      return 0;
    case pm::WM_BUTTON2DOWN:
      popup(hwnd, int(msg.mp1), int(msg.mp2));
      return 0;
    case pm::WM_CHAR:
      return shortcut(hwnd, msg);
    case pm::WM_CLOSE:
      chat_command(hwnd, ids::cmd_quit);
      return 0;
    case pm::WM_COMMAND:
      chat_command(hwnd, int(msg.mp1 & 0xFFFF));
      return 0;
    case ids::msg_nick_list:
      if (Conversation* rec = conversation_of_window(hwnd))
        refresh_who_is_here(rec->session, rec);
      return 0;
    case ids::msg_set_item_text:
      pm::set_dlg_item_text(hwnd, int(msg.mp1 & 0xFFFF), msg.text);
      return 0;
    case ids::msg_line_shown:
      line_shown(hwnd, int(msg.mp1), msg.text);
      return 0;
    case ids::msg_title_suffix:
      set_title_suffix(hwnd, msg.text);
      return 0;
    case ids::msg_refresh_window_list:
      if (TaskLstDlg != 0 && command_services.add_tasklst_items)
        command_services.add_tasklst_items(TaskLstDlg);
      return 0;
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}
