#include "windows/ui/chat_window.h"

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "protocol/commands.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/main_frame.h"

namespace {

constexpr const char* quit_question = "Are you sure?";
constexpr const char* quit_title = "Exit Zolvo Program";

void quit_window(pm::HWND hwnd) {
  nick_corr* rec = find_hwnd_corr(hwnd);
  if (rec && rec == nick_corr_head.load()) {
    if (pm::message_box(hwndFrame, quit_question, quit_title, 0,
                        pm::MB_YESNO | pm::MB_ICONQUESTION | pm::MB_MOVEABLE) == pm::MBID_YES) {
      pm::post(hwndFrame, pm::WM_CLOSE);
      pm::dismiss_dialog(hwnd, 1);
    }
    return;
  }
  pm::dismiss_dialog(hwnd, 1);
  win_dismissed(hwnd);
  pm::destroy_window(hwnd);
}

void enter_line(pm::HWND hwnd) {
  pm::HWND input = pm::window_from_id(hwnd, ids::ctl_input);
  std::string line = text::cut(pm::query_window_text(input), 512);
  pm::set_window_text(input, "");
  write_to_server(0, find_hwnd_corr(hwnd), line);
}

// A private line for a nickname without an open window: open one and show
// the line there.
void private_line(std::string line) {
  std::size_t start = line.find_first_not_of("<>* ");
  if (start == std::string::npos) return;
  std::size_t end = line.find_first_of("<>* ", start);
  std::string nick = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (create_chat_win(nick) == 1)
    print_user_msg(0, find_nick_corr(nick), std::move(line));
  else
    print_user_msg(0, nick_corr_head.load(), std::move(line));
}

void set_title_suffix(pm::HWND hwnd, const std::string& suffix) {
  nick_corr* rec = find_hwnd_corr(hwnd);
  std::string title =
      text::cut(text::format("%s - %s", rec ? rec->name.c_str() : "", suffix.c_str()), 512);
  if (filter.load() == 1) filter_inbound(title);
  pm::set_window_text(hwnd, title);
}

}  // namespace

void layout_chat_window(pm::HWND hwnd, int cx, int cy) {
  const int bx = pm::query_sys_value(pm::SysValue::CxSizeBorder);
  const int by = pm::query_sys_value(pm::SysValue::CySizeBorder);
  nick_corr* rec = find_hwnd_corr(hwnd);
  nick_corr* head = nick_corr_head.load();
  const bool general = !head || rec == head || hwnd == hwndChatDlg;
  const int top = general ? 74 : 57;
  pm::set_control_pos(hwnd, ids::ctl_scrollback,
                      {bx + 5, by + 35, cx - 14 - 2 * bx, cy - top - 2 * by});
  pm::set_control_pos(hwnd, ids::ctl_input, {bx + 5, by + 8, cx - 22 - 2 * bx, 17});
  if (rec && cx > 70) rec->width.store(width_rule(cx, rec->width.load()));
}

pm::MRESULT MainChatProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      return 0;
    case pm::WM_SIZE:
      layout_chat_window(hwnd, int(msg.mp1), int(msg.mp2));
      return 0;
    case pm::WM_MINIMIZE:
      pm::set_window_pos(hwndFrame, {}, pm::SWP_RESTORE | pm::SWP_ACTIVATE | pm::SWP_ZORDER);
      return 0;
    case pm::WM_CLOSE:
      quit_window(hwnd);
      return 0;
    case pm::WM_COMMAND:
      switch (msg.mp1 & 0xFFFF) {
        case ids::cmd_send:
          enter_line(hwnd);
          return 0;
        case ids::cmd_quit:
          quit_window(hwnd);
          return 0;
        default:
          return 0;  // Escape (command 2) and the rest do not close the window.
      }
    case pm::WM_CHAR:
      return 0;
    case ids::msg_nick_list:
      delete_add_nick(find_hwnd_corr(hwnd), int(msg.mp1 & 0xFFFF), msg.text);
      return 0;
    case ids::msg_set_item_text:
      pm::set_dlg_item_text(hwnd, int(msg.mp1 & 0xFFFF), msg.text);
      return 0;
    case ids::msg_private_line:
      private_line(std::move(msg.text));
      return 0;
    case ids::msg_title_suffix:
      set_title_suffix(hwnd, msg.text);
      return 0;
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}
