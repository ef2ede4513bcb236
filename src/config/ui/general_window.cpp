#include "core/client.h"
#include "config/ui/general_window.h"

#include "config/hooks.h"
#include "config/logging.h"
#include "config/settings.h"
#include "config/ui/connection_dialog.h"
#include "config/ui/fonts.h"
#include "config/ui/network_list_dialog.h"
#include "config/ui/setup_dialog.h"
#include "windows/ui/chat_commands.h"
#include "common/text.h"
#include "protocol/connection.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/placement.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/one_window.h"

pm::Swp taskswp{28, 30, 127, 162};
pm::Swp addrswp{68, 30, 167, 162};

namespace {

// Reads a saved position into `into`, or leaves the built-in one.
void read_list_position(const char* key, pm::Swp& into) {
  if (read_position(key)) into = swp;
}

void store_position(const char* key, const pm::Swp& p) {
  write_ini(key, text::format("%i %i %i %i", p.x, p.y, p.cx, p.cy));
}

}  // namespace

void install_config_dialogs() {
  command_services.connection = run_connection_dialog;
  command_services.setup = open_setup;
  command_services.setup2 = open_setup2;
  command_services.colors = run_colors_dialog;
  command_services.network_list = open_network_list;
  command_services.change_font = change_font;
}

pm::HWND make_general_window(Session& session) {
  const bool first = &session == &client().session();
  const pm::HWND general = pm::load_dialog(hwndFrame, MainChatProc, ids::dlg_general);
  pm::load_menu_bar(general, ids::menu_main);
  if (one_window::enabled()) one_window::dock(general, session, true);
  // The saved place is the first network's. A later network's window
  // steps down and right from it; without a saved place every general
  // window takes its turn in the cascade new chat windows take too, so
  // that none opens on another.
  const bool placed = read_position("general_window");
  pm::Swp at = swp;
  if (placed && !first) {
    at.x += 24 * int(client().sessions().size() - 1);
    at.y -= 24 * int(client().sessions().size() - 1);
  }
  if (placed) {
    pm::set_window_pos(general, at, pm::SWP_SIZE | pm::SWP_MOVE);
  } else {
    place_new_general_window(general);
  }
  pm::set_window_pos(general, {}, pm::SWP_SHOW | pm::SWP_ACTIVATE);
  pm::send(pm::window_from_id(general, ids::ctl_input), pm::EM_SETTEXTLIMIT, 1 << 20);

  Conversation* head = session.conversations.add("");
  head->window.store(general);
  // Without a saved position the width comes from the window as it is.
  const int cx = placed ? swp.cx : pm::query_window_pos(general).cx;
  if (cx > 70) head->width.store(width_rule(cx, head->width.load()));
  if (!first) pm::set_window_text(general, network_name(session));
  follow_for_screen_readers(general);
  refresh_window_list();
  return general;
}

void retitle_windows() {
  for (Session* session : client().sessions()) {
    Conversation* head = session->conversations.head();
    // With one network its window keeps the server's host as its title.
    if (head && head->window.load() && !session->server_host.get().empty())
      pm::set_window_text(head->window.load(), client().several_networks_open() ? network_name(*session)
                                                                     : session->server_host.get());
    for (Conversation* r = head ? head->next.load() : nullptr; r; r = r->next.load())
      if (pm::HWND open = r->window.load()) pm::set_window_text(open, chat_title(r, r->title_suffix));
  }
  refresh_window_list();
}

void init_general(pm::HWND frame, bool connect) {
  install_config_dialogs();
  // The line width follows the real font, whatever "AvgCharWidth" says.
  load_appearance();
  chat_window_proc = MainChatProc;
  command_services.start_debug_replay = start_print_tester;
  place_new_chat_window = place_new_chat_window_ui;
  hwndChatDlg = make_general_window(client().session());
  // A password the settings file holds is the person's alone from now on;
  // said once, where they will see it.
  if (std::string told = protect_settings_file(); !told.empty())
    print_msg(1, &program_conversation(), std::move(told));

  const std::shared_ptr<const IniValues> file = settings_file();
  if (file->find("auto_connect") == "yes") settings().auto_connect.store(1);
  settings().language_filter.store(file->find("lang_filter") == "yes" ? 1 : 0);
  read_list_position("task_list_window", taskswp);
  read_list_position("url_list_window", addrswp);
  SetSysMenu(frame);
  if (connect) connect_at_start();
}

void save_win_pos() {
  const ui::Place main = main_window_place();
  store_position("main_window", {main.x, main.y, main.cx, main.cy});
  Conversation* head = client().session().conversations.head();
  if (head && head->window.load()) store_position("general_window", pm::query_window_pos(head->window.load()));
  if (TaskLstDlg) {
    taskswp = pm::query_window_pos(TaskLstDlg);
    store_position("task_list_window", taskswp);
  }
  if (pm::HWND url = AddressDlg.load()) {
    addrswp = pm::query_window_pos(url);
    store_position("url_list_window", addrswp);
  }
  if (pm::HWND list = hwndListDlg.load())
    store_position("channel_list_window", pm::query_window_pos(list));

  auto first = [&](auto pick) -> Conversation* {
    for (Conversation* r = head ? head->next.load() : nullptr; r; r = r->next.load())
      if (pick(r)) return r;
    return nullptr;
  };
  if (Conversation* r = first([](Conversation* r) { return r->window.load() && r->is_channel(); }))
    store_position("channel_window", pm::query_window_pos(r->window.load()));
  if (Conversation* r = first([](Conversation* r) { return r->window.load() && !r->is_channel(); }))
    store_position("private_window", pm::query_window_pos(r->window.load()));
  if (Conversation* r = first([](Conversation* r) { return r->who_window.load() != 0; }))
    store_position("whois_window", pm::query_window_pos(r->who_window.load()));
}

void tile_win() {
  std::vector<pm::HWND> windows;
  for (Session* session : client().sessions())
    for (Conversation* r = session->conversations.head(); r; r = r->next.load())
      if (pm::HWND hwnd = r->window.load()) windows.push_back(hwnd);
  tile_windows(windows);
}
