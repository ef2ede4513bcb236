#include "windows/ui/chat_commands.h"

#include <QAbstractItemView>
#include <algorithm>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "protocol/commands.h"
#include "protocol/numerics.h"
#include "protocol/connection.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/clipboard.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/entry_dialog.h"
#include "windows/ui/window_cycle.h"
#include "windows/ui/chat_windows.h"

CommandServices command_services;
pm::HWND hwndSetupDlg = 0;
pm::HWND hwndDccDlg = 0;

namespace {

constexpr const char* sure_text = "Are you sure?";
constexpr const char* exit_title = "Exit Zolvo Program";
constexpr const char* disconnect_title = "Disconnect from Server";
constexpr unsigned question_box = pm::MB_YESNO | pm::MB_ICONQUESTION | pm::MB_MOVEABLE;

bool confirmed(const char* title) {
  return pm::message_box(hwndFrame, sure_text, title, 0, question_box) == pm::MBID_YES;
}

void show_general(const char* line) { print_msg(0, session().windows.head(), line); }

// Shows a freshly loaded window at its saved position, or where the
// toolkit puts it when none is saved.
void show_at_saved(pm::HWND hwnd, const char* key) {
  if (read_position(key))
    pm::set_window_pos(hwnd, swp, pm::SWP_SIZE | pm::SWP_MOVE | pm::SWP_SHOW | pm::SWP_ACTIVATE);
  else
    pm::set_window_pos(hwnd, {}, pm::SWP_SHOW | pm::SWP_ACTIVATE);
}

void bring_back(pm::HWND hwnd) { pm::set_window_pos(hwnd, {}, pm::SWP_RESTORE | pm::SWP_ZORDER); }

pm::HWND open_modeless(pm::WindowProc proc, int template_id) {
  pm::HWND dlg = pm::load_dialog(hwndFrame, proc, template_id);
  pm::set_window_pos(dlg, {}, pm::SWP_SHOW | pm::SWP_ACTIVATE);
  return dlg;
}

std::string filtered_in(std::string text) {
  if (settings().language_filter.load() == 1) filter_inbound(text);
  return text;
}

std::string filtered_out(std::string text) {
  if (settings().language_filter.load() == 1) filter_outbound(text);
  return text;
}

// ---- the input line and closing -------------------------------------------

void enter_line(pm::HWND hwnd) {
  const pm::HWND input = pm::window_from_id(hwnd, ids::ctl_input);
  std::string line = pm::query_window_text(input);
  pm::set_window_text(input, "");
  send_typed_line(hwnd, std::move(line));
}

void quit_window(pm::HWND hwnd) {
  nick_corr* rec = find_hwnd_corr(hwnd);
  if (rec && rec == session().windows.head()) {
    if (!confirmed(exit_title)) return;
    // The way out sends the QUIT (zolvo_main).
    pm::post(hwndFrame, pm::WM_CLOSE);
    pm::dismiss_dialog(hwnd, 1);
    return;
  }
  pm::dismiss_dialog(hwnd, 1);
  win_dismissed(hwnd);
  pm::destroy_window(hwnd);
}

// ---- commands on the selected line's nickname ------------------------------

void dcc_chat_with(const std::string& name) {
  const std::string nick = filtered_out(name);
  DccOffer offer = last_offer();
  offer.nick = text::cut(nick, text::name_cap);
  set_last_offer(offer);
  const int opened = create_chat_win(nick);
  nick_corr* rec = find_nick_corr(nick);
  // A window that already has a DCC chat keeps the one it has.
  if (opened != 1 && (!rec || rec->dcc_sock.load() != 0)) return;
  if (command_services.start_dcc_chat_out) command_services.start_dcc_chat_out();
}

void open_dcc_send() {
  if (command_services.dcc_send)
    hwndDccDlg = open_modeless(command_services.dcc_send, ids::dlg_dcc_send);
}

void nick_command(pm::HWND hwnd, int id, const std::string& nick) {
  nick_corr* rec = find_hwnd_corr(hwnd);
  const std::string here = rec ? rec->name : std::string();
  switch (id) {
    case ids::cmd_op:
      write_to_server(0, rec, text::format("/MODE %s +o %s", here.c_str(), nick.c_str()));
      break;
    case ids::cmd_deop:
      write_to_server(0, rec, text::format("/MODE %s -o %s", here.c_str(), nick.c_str()));
      break;
    case ids::cmd_kick:
      write_to_server(0, rec, text::format("/KICK %s %s :%s", here.c_str(), nick.c_str(),
                                           settings().kick_message.get().c_str()));
      break;
    case ids::cmd_private:
      if (nick[0] == '#')
        write_to_server(0, session().windows.head(), "/JOIN " + nick);
      else
        create_chat_win(filtered_out(nick));
      break;
    case ids::cmd_whois:
      write_to_server(0, rec, "/WHOIS " + nick);
      break;
    case ids::cmd_ping:
      write_to_server(0, rec, "/PING " + nick);
      break;
    case ids::cmd_version:
      write_to_server(0, rec, "/VER " + nick);
      break;
    case ids::cmd_dcc_send_nick: {
      DccOffer offer = last_offer();
      offer.nick = text::cut(nick, text::name_cap);
      set_last_offer(offer);
      open_dcc_send();
      break;
    }
    case ids::cmd_dcc_chat_nick:
      dcc_chat_with(nick);
      break;
    default:
      break;
  }
}

// A scrollback line as received: its text less the timestamp in front.
std::string line_without_stamp(pm::HWND list, pm::MRESULT at) {
  pm::Msg query{pm::LM_QUERYITEMTEXT, at, 0, {}};
  pm::send(list, query);
  std::size_t stamp = 0;
  if (auto* view = qobject_cast<QAbstractItemView*>(pm::widget_of(list)))
    stamp = std::size_t(std::max(0, view->model()->index(int(at), 0).data(stamp_bytes_role).toInt()));
  return query.text.substr(std::min(stamp, query.text.size()));
}

// Runs a nickname command on the first selected scrollback line, then
// clears the selection whatever happened. The nickname is the line's
// sender, never its timestamp.
void with_selected_nick(pm::HWND hwnd, int id) {
  const pm::HWND list = pm::window_from_id(hwnd, ids::ctl_scrollback);
  const pm::MRESULT at = list ? pm::send(list, pm::LM_QUERYSELECTION, pm::LIT_FIRST) : pm::LIT_NONE;
  if (at >= 0) {
    const std::string nick = line_nickname(text::cut(line_without_stamp(list, at), text::name_cap));
    if (!nick.empty()) nick_command(hwnd, id, nick);
  }
  pm::send(list, pm::LM_SELECTITEM, pm::LIT_NONE, 0);
}

// ---- list windows -----------------------------------------------------------

void who_is_here(nick_corr* rec) {
  if (!rec) return;
  pm::HWND who = rec->who_hwnd.load();
  if (who == 0) {
    if (command_services.channel_list) {
      who = pm::load_dialog(hwndFrame, command_services.channel_list, ids::dlg_who);
      rec->who_hwnd.store(who);
      show_at_saved(who, "whois_window");
      pm::set_window_text(who, filtered_in(rec->name));
    }
  } else {
    pm::post(pm::window_from_id(who, ids::ctl_list), pm::LM_DELETEALL);
    bring_back(who);
  }
  if (!rec->name.empty()) write_to_server(0, rec, "/WHO " + rec->name);
}

void channel_options(nick_corr* rec) {
  if (!rec) return;
  pm::HWND opt = rec->chanopt_hwnd.load();
  if (opt == 0) {
    if (command_services.channel_options) {
      opt = open_modeless(command_services.channel_options, ids::dlg_chanopt);
      rec->chanopt_hwnd.store(opt);
      pm::set_window_text(opt, filtered_in(rec->name));
    }
  } else {
    pm::post(pm::window_from_id(opt, ids::ctl_ban_list), pm::LM_DELETEALL);
    bring_back(opt);
  }
  // Posted, so that the replies to the queries below set them afresh.
  if (opt != 0)
    for (int box : {ids::ctl_mode_secret, ids::ctl_mode_moderated, ids::ctl_mode_no_outside,
                    ids::ctl_mode_topic_ops, ids::ctl_mode_invite, ids::ctl_mode_limit,
                    ids::ctl_mode_private})
      pm::post(pm::window_from_id(opt, box), pm::BM_SETCHECK, 0);
  const char* name = rec->name.c_str();
  write_to_server(0, nullptr, text::format("/MODE %s", name));
  write_to_server(0, nullptr, text::format("/MODE %s b", name));
  write_to_server(0, nullptr, text::format("/TOPIC %s", name));
}

// The channel list window, opened or raised; 0 while it cannot be opened.
pm::HWND open_channel_list() {
  pm::HWND dlg = hwndListDlg.load();
  if (dlg != 0) {
    bring_back(dlg);
    return dlg;
  }
  if (!command_services.channel_list) return 0;
  dlg = pm::load_dialog(hwndFrame, command_services.channel_list, ids::dlg_list);
  hwndListDlg.store(dlg);
  show_at_saved(dlg, "channel_list_window");
  return dlg;
}

void preferred_channels() {
  if (pm::HWND dlg = open_channel_list())
    pm::send(pm::window_from_id(dlg, ids::ctl_list), pm::LM_DELETEALL);
  clear_channel_search();
  list_preferred_channels();
}

void list_channels() {
  if (!command_services.ask_channel_search || !command_services.ask_channel_search()) return;
  if (pm::HWND dlg = open_channel_list())
    pm::post(pm::window_from_id(dlg, ids::ctl_list), pm::LM_DELETEALL);
  write_to_server(0, nullptr, "/LIST");
}

void window_list() {
  if (TaskLstDlg != 0) {
    pm::destroy_window(TaskLstDlg);
    TaskLstDlg = 0;
  }
  if (!command_services.task_list) return;
  TaskLstDlg = pm::load_dialog(hwndFrame, command_services.task_list, ids::dlg_list);
  if (command_services.add_tasklst_items) command_services.add_tasklst_items(TaskLstDlg);
  pm::set_window_pos(TaskLstDlg, taskswp,
                     pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_SHOW | pm::SWP_ACTIVATE);
  pm::set_window_text(TaskLstDlg, "Window List");
}

void url_window() {
  pm::HWND url = AddressDlg.load();
  if (url == 0) {
    if (!command_services.task_list) return;
    url = pm::load_dialog(hwndFrame, command_services.task_list, ids::dlg_list);
    AddressDlg.store(url);
    pm::set_window_text(url, "URL List");
  }
  pm::set_window_pos(url, addrswp, pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_SHOW | pm::SWP_ACTIVATE);
}

// ---- the server connection -------------------------------------------------

void connect_command() {
  nick_corr* head = session().windows.head();
  if (!head) return;
  pm::send(pm::window_from_id(head->hwnd.load(), ids::ctl_scrollback), pm::LM_DELETEALL);
  head->line_count.store(0);
  if (session().reader_id.load() != 0)
    show_general(
        "Already connected to a server, select Disconnect if you really want to close this "
        "conection\n");
  else if (command_services.connection)
    pm::dialog_box(hwndFrame, command_services.connection, ids::dlg_connection);
}

void disconnect_command() {
  if (session().reader_id.load() == 0) {
    show_general("Not connected to a server\n");
    return;
  }
  if (!confirmed(disconnect_title)) return;
  write_to_server(0, nullptr, "/QUIT :" + settings().quit_message.get());
  // Ends the reader without a lost-connection report and clears the
  // connected state.
  disconnect_from_server(session());
  session().reader_id.store(0);
  show_general("Disconnected from the server\n");
}

// ---- the general window's menu -------------------------------------------------

void ask_private_chat() {
  if (!ask_entry("Enter Nickname") || szNick.empty()) return;
  create_chat_win(filtered_out(szNick));
}

void ask_dcc_chat() {
  // With no name a DCC chat would start on the general window's record.
  if (!ask_entry("Enter Nickname") || szNick.empty()) return;
  dcc_chat_with(szNick);
}

void ask_join() {
  if (!ask_entry("Enter Channel name") || szNick.empty()) return;
  write_to_server(0, nullptr, "/JOIN " + szNick);
}

void away() {
  std::string message;
  if (read_ini("away_msg", message) == 1)
    write_to_server(0, session().windows.head(), "/AWAY :" + message);
}

void debug_log() {
  const int now_on = settings().debug_log.load() == 0 ? 1 : 0;
  settings().debug_log.store(now_on);
  show_general(now_on ? "Debug logging to debug.log\n" : "Debug logging disabled\n");
}

void toggle_stop_scroll(nick_corr* rec) {
  if (rec) rec->stop_scroll.store(rec->stop_scroll.load() == 1 ? 0 : 1);
}

}  // namespace

void run_nick_command(pm::HWND chat, int id, const std::string& nick) {
  if (!nick.empty()) nick_command(chat, id, nick);
}

void send_typed_line(pm::HWND hwnd, std::string line) {
  nick_corr* rec = find_hwnd_corr(hwnd);
  if (!rec && !line.empty() && line[0] != '/') {
    const pm::HWND list = pm::window_from_id(hwnd, ids::ctl_scrollback);
    std::string why = no_target_text;
    why.pop_back();
    const pm::MRESULT at = pm::send(list, pm::LM_INSERTITEM, pm::LIT_END, 0, why);
    pm::send(list, pm::LM_SETTOPINDEX, at);
    return;
  }
  write_to_server(0, rec, std::move(line));
}

std::string line_nickname(const std::string& line) {
  static constexpr const char* frame = "<>* ";
  const std::size_t start = line.find_first_not_of(frame);
  if (start == std::string::npos) return {};
  const std::size_t end = line.find_first_of(frame, start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void chat_command(pm::HWND hwnd, int id) {
  const CommandServices& svc = command_services;
  switch (id) {
    case ids::cmd_send:
      enter_line(hwnd);
      break;
    case ids::cmd_escape:
      break;  // Escape leaves a chat window open.
    case ids::cmd_quit:
      quit_window(hwnd);
      break;
    case ids::cmd_who_is_here:
      who_is_here(find_hwnd_corr(hwnd));
      break;
    case ids::cmd_channel_options:
      channel_options(find_hwnd_corr(hwnd));
      break;
    case ids::cmd_op:
    case ids::cmd_deop:
    case ids::cmd_kick:
    case ids::cmd_private:
    case ids::cmd_whois:
    case ids::cmd_ping:
    case ids::cmd_version:
    case ids::cmd_dcc_send_nick:
    case ids::cmd_dcc_chat_nick:
      with_selected_nick(hwnd, id);
      break;
    case ids::cmd_debug_replay:
      if (svc.start_debug_replay) svc.start_debug_replay();
      break;
    case ids::cmd_save_positions:
      save_win_pos();
      break;
    case ids::cmd_preferred_channels:
      preferred_channels();
      break;
    case ids::cmd_connect:
      connect_command();
      break;
    case ids::cmd_list_channels:
      list_channels();
      break;
    case ids::cmd_disconnect:
      disconnect_command();
      break;
    case ids::cmd_tile:
      tile_win();
      break;
    case ids::cmd_font:
      if (svc.change_font) svc.change_font(hwnd);
      break;
    case ids::cmd_setup:
      if (svc.setup) hwndSetupDlg = open_modeless(svc.setup, ids::dlg_setup);
      break;
    case ids::cmd_stop_scroll:
      toggle_stop_scroll(find_hwnd_corr(hwnd));
      break;
    case ids::cmd_copy:
      copy_selected_lines(hwnd);
      break;
    case ids::cmd_paste:
      paste_to_input(hwnd);
      break;
    case ids::cmd_private_chat:
      ask_private_chat();
      break;
    case ids::cmd_dcc_chat:
      ask_dcc_chat();
      break;
    case ids::cmd_join_channel:
      ask_join();
      break;
    case ids::cmd_dcc_send:
      open_dcc_send();
      break;
    case ids::cmd_windows:
      window_list();
      break;
    case ids::cmd_url_window:
      url_window();
      break;
    case ids::cmd_setup2:
      if (svc.setup2) hwndSetupDlg = open_modeless(svc.setup2, ids::dlg_setup2);
      break;
    case ids::cmd_colors:
      if (svc.colors) pm::dialog_box(hwndFrame, svc.colors, ids::dlg_colors);
      break;
    case ids::cmd_back:
      write_to_server(0, session().windows.head(), "/AWAY");
      break;
    case ids::cmd_away:
      away();
      break;
    case ids::cmd_debug_log:
      debug_log();
      break;
    default:
      break;
  }
}
