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
#include "windows/ui/command_ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/placement.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/one_window.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"

namespace {

void set_title(WindowId window, const std::string& title) {
  if (ChatWindow* chat = ChatWindow::of(window)) chat->set_title(title);
}

// The place of a window as the settings file keeps it.
ui::Place place_of(WindowId window) { return ui::place_of(ui::window(window)); }

// Reads a saved position into `into`, or leaves the built-in one.
void read_list_position(const char* key, ui::Place& into) {
  if (const auto saved = read_position(key)) into = *saved;
}

void store_position(const char* key, const ui::Place& p) {
  write_ini(key, text::format("%i %i %i %i", p.x, p.y, p.cx, p.cy));
}

}  // namespace

void install_config_dialogs() {
  CommandServices& services = ui_windows().command_services;
  services.connection = run_connection_dialog;
  services.setup = open_setup;
  services.setup2 = open_setup2;
  services.colors = run_colors_dialog;
  services.network_list = open_network_list;
  services.change_font = change_font;
}

WindowId make_general_window(Session& session) {
  const bool first = &session == &client().session();
  auto* general = new ChatWindow(ChatWindow::Kind::general);
  if (one_window::enabled()) one_window::dock(general, session, true);
  // The saved place is the first network's. A later network's window
  // steps down and right from it; without a saved place every general
  // window takes its turn in the cascade new chat windows take too, so
  // that none opens on another.
  const std::optional<ui::Place> saved = read_position("general_window");
  const bool placed = saved.has_value();
  ui::Place at = saved.value_or(ui::Place{});
  if (placed && !first) {
    at.x += 24 * int(client().sessions().size() - 1);
    at.y -= 24 * int(client().sessions().size() - 1);
  }
  if (placed) {
    ui::put(general, at);
  } else {
    place_new_general_window(general->id());
  }
  if (one_window::docks(general)) {
    one_window::place(general, one_window::Bring::forward);
  } else {
    general->show();
    general->activateWindow();
  }

  Conversation* head = session.conversations.add("");
  head->window.store(general->id());
  // Without a saved position the width comes from the window as it is.
  const int cx = placed ? saved->cx : ui::place_of(general).cx;
  if (cx > 70) head->width.store(width_rule(cx, head->width.load()));
  if (!first) general->set_title(network_name(session));
  follow_for_screen_readers(*general);
  refresh_window_list();
  return general->id();
}

void retitle_windows() {
  for (Session* session : client().sessions()) {
    Conversation* head = session->conversations.head();
    // With one network its window keeps the server's host as its title.
    if (head && head->window.load() && !session->server_host.get().empty())
      set_title(head->window.load(), client().several_networks_open() ? network_name(*session)
                                                                        : session->server_host.get());
    for (Conversation* r = head ? head->next.load() : nullptr; r; r = r->next.load())
      if (WindowId open = r->window.load()) set_title(open, chat_title(r, r->title_suffix));
  }
  refresh_window_list();
}

void init_general(bool connect) {
  install_config_dialogs();
  // The line width follows the real font, whatever "AvgCharWidth" says.
  load_appearance();
  UiWindows& windows = ui_windows();
  windows.command_services.start_debug_replay = start_print_tester;
  windows.place_new_chat_window = place_new_chat_window_ui;
  windows.general_window = make_general_window(client().session());
  // A password the settings file holds is the person's alone from now on;
  // said once, where they will see it.
  if (std::string told = protect_settings_file(); !told.empty())
    print_msg(1, &program_conversation(), std::move(told));

  const std::shared_ptr<const IniValues> file = settings_file();
  if (file->find("auto_connect") == "yes") settings().auto_connect.store(1);
  settings().language_filter.store(file->find("lang_filter") == "yes" ? 1 : 0);
  read_list_position("task_list_window", windows.window_list_place);
  read_list_position("url_list_window", windows.url_list_place);
  if (connect) connect_at_start();
}

void save_win_pos() {
  const ui::Place main = main_window_place();
  store_position("main_window", main);
  // The one window has its own place; a page docked in it has none of its
  // own to keep for the separate layout.
  if (QWidget* one = one_window::main_window()) store_position("one_window", ui::place_of(one));
  Conversation* head = client().session().conversations.head();
  QWidget* general = head ? ui::window(head->window.load()) : nullptr;
  if (general && !one_window::docks(general)) store_position("general_window", ui::place_of(general));
  UiWindows& windows = ui_windows();
  if (WindowId list = windows.window_list.load()) {
    windows.window_list_place = place_of(list);
    store_position("task_list_window", windows.window_list_place);
  }
  if (WindowId url = windows.url_list.load()) {
    windows.url_list_place = place_of(url);
    store_position("url_list_window", windows.url_list_place);
  }
  if (WindowId list = windows.channel_list.load())
    store_position("channel_list_window", place_of(list));

  auto first = [&](auto pick) -> Conversation* {
    for (Conversation* r = head ? head->next.load() : nullptr; r; r = r->next.load())
      if (pick(r)) return r;
    return nullptr;
  };
  if (Conversation* r = first([](Conversation* r) { return r->window.load() && r->is_channel(); }))
    store_position("channel_window", place_of(r->window.load()));
  if (Conversation* r = first([](Conversation* r) { return r->window.load() && !r->is_channel(); }))
    store_position("private_window", place_of(r->window.load()));
  if (Conversation* r = first([](Conversation* r) { return r->who_window.load() != 0; }))
    store_position("whois_window", place_of(r->who_window.load()));
}

void tile_win() {
  std::vector<WindowId> windows;
  for (Session* session : client().sessions())
    for (Conversation* r = session->conversations.head(); r; r = r->next.load())
      if (WindowId open = r->window.load()) windows.push_back(open);
  tile_windows(windows);
}
