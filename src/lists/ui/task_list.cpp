// The Window List and the URL List (one window procedure), and the general
// window's entry in the desktop's task switcher.
#include <QListView>
#include <QWidget>

#include "common/text.h"
#include "core/client.h"
#include "lists/ui/list_windows.h"
#include "lists/window_list.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/clipboard.h"
#include "windows/ui/links.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/window_cycle.h"
#include "windows/ui/chat_windows.h"

namespace {

constexpr std::size_t copy_limit = 5000;
constexpr std::size_t copy_line_cap = 512;
constexpr std::size_t task_title_cap = 63;
// A double click on a line arrives as this command.
constexpr int cmd_double_click = ids::ctl_list;

pm::HWND list_of(pm::HWND hwnd) { return pm::window_from_id(hwnd, ids::ctl_list); }

// "~Copy": the selected lines, a blank between each two (one address is
// copied as it stands), as long as the whole stays within 5000
// characters; then nothing is selected.
void copy_selection(pm::HWND hwnd) {
  const pm::HWND list = list_of(hwnd);
  std::string copystring;
  for (pm::MRESULT at = pm::send(list, pm::LM_QUERYSELECTION, pm::LIT_FIRST); at >= 0;
       at = pm::send(list, pm::LM_QUERYSELECTION, at)) {
    pm::Msg query{pm::LM_QUERYITEMTEXT, at, 0, {}};
    pm::send(list, query);
    const std::string line = text::cut(query.text, copy_line_cap);
    const std::size_t blank = copystring.empty() ? 0 : 1;
    if (copystring.size() + blank + line.size() > copy_limit) continue;
    if (blank) copystring += ' ';
    copystring += line;
  }
  if (!copystring.empty()) copy_to_clip(copystring);
  pm::send(list, pm::LM_SELECTITEM, pm::LIT_NONE, 0);
}

// Through the same gate as a link in a scrollback: http, https and ftp
// only, whatever the collected text names.
void open_in_browser(const std::string& address) { open_link(decode_for_display(address)); }

AddressOpener address_opener = open_in_browser;

// A double click, Enter or any other command: raise the chosen window, or
// open the chosen address.
void activate_selection(pm::HWND hwnd) {
  const pm::HWND list = list_of(hwnd);
  const pm::MRESULT at = pm::send(list, pm::LM_QUERYSELECTION, pm::LIT_FIRST);
  if (at < 0) return;
  if (hwnd == AddressDlg.load()) {
    pm::Msg query{pm::LM_QUERYITEMTEXT, at, 0, {}};
    pm::send(list, query);
    address_opener(text::cut(query.text, copy_line_cap));
    return;
  }
  const auto target = pm::HWND(pm::send(list, pm::LM_QUERYITEMHANDLE, at));
  if (target != 0)
    pm::set_window_pos(target, {}, pm::SWP_RESTORE | pm::SWP_ACTIVATE | pm::SWP_ZORDER);
}

void connect_double_click(pm::HWND hwnd) {
  auto* view = qobject_cast<QListView*>(pm::widget_of(list_of(hwnd)));
  if (!view) return;
  QObject::connect(view, &QListView::doubleClicked, view,
                   [hwnd] { pm::send(hwnd, pm::WM_COMMAND, cmd_double_click); });
}

}  // namespace

void set_address_opener(AddressOpener opener) { address_opener = opener ? opener : open_in_browser; }

void add_tasklst_items(pm::HWND dlg) {
  const pm::HWND list = list_of(dlg);
  if (list == 0) return;
  pm::send(list, pm::LM_DELETEALL);
  for (WindowListLine& line : window_list_lines(client().sessions())) {
    const pm::MRESULT at = pm::send(list, pm::LM_INSERTITEM, pm::LIT_END, 0, std::move(line.name));
    pm::send(list, pm::LM_SETITEMHANDLE, at, pm::MPARAM(line.window));
  }
}

pm::MRESULT TaskLstProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      connect_double_click(hwnd);
      return 0;
    case pm::WM_SIZE:
      fit_list(hwnd, int(msg.mp1), int(msg.mp2));
      return 0;
    case pm::WM_MINIMIZE:
      restore_main_frame();
      return 0;
    case pm::WM_CHAR: {
      const bool pressed = !(msg.mp1 & pm::KC_KEYUP);
      const pm::MPARAM code = msg.mp2;
      if (pressed && (msg.mp1 & pm::KC_CTRL) && (code == 'x' || code == 'X' || code == '\t')) {
        display_next_window(hwndChatDlg.load());
        return 1;
      }
      if (pressed && code == '\r') {
        activate_selection(hwnd);
        return 1;
      }
      return 0;
    }
    case pm::WM_BUTTON2DOWN:
      if (hwnd == AddressDlg.load())
        pm::popup_menu(hwnd, ids::menu_url_list, int(msg.mp1), int(msg.mp2), 0);
      return 0;
    case pm::WM_CLOSE:
      if (hwnd == TaskLstDlg.load()) TaskLstDlg.store(0);
      if (hwnd == AddressDlg.load()) AddressDlg.store(0);
      pm::destroy_window(hwnd);
      return 0;
    case pm::WM_COMMAND: {
      const int id = int(msg.mp1 & 0xFFFF);
      if (id == ids::cmd_copy) copy_selection(hwnd);
      // An address opens only when asked for: a double click or Enter.
      if (hwnd == AddressDlg.load() && id != cmd_double_click) return 0;
      activate_selection(hwnd);
      return 0;
    }
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}

void add_to_tasklist(pm::HWND hwnd, const std::string& title) {
  QWidget* w = pm::widget_of(hwnd);
  if (!w) return;
  // A top-level window is in the task switcher for as long as it is open;
  // the entry's own text is the window's icon text.
  w->setWindowIconText(QString::fromStdString(text::cut(title, task_title_cap)));
}
