#include "windows/ui/chat_commands.h"
#include "windows/ui/main_frame.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <algorithm>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "lists/ui/channel_list_window.h"
#include "protocol/commands.h"
#include "protocol/numerics.h"
#include "protocol/connection.h"
#include "protocol/leaving.h"
#include "config/ui/connection_dialog.h"
#include "windows/ui/command_ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/clipboard.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/line_model.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/message_boxes.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/entry_dialog.h"
#include "windows/ui/window_cycle.h"
#include "windows/ui/window_places.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

namespace {

// The windows and workers the commands open or start, as registered.
CommandServices& services() { return ui_windows().command_services; }

constexpr const char* sure_text = "Are you sure?";
constexpr const char* exit_title = "Exit Zolvo Program";
constexpr const char* disconnect_title = "Disconnect from Server";
constexpr const char* connect_title = "Connect to Server";
bool confirmed(const char* title) { return ui::ask(nullptr, sure_text, title); }

// The network of the window a command came from: the first one for a
// window that belongs to none (a list window, a left channel).
Session& network_of(WindowId window) {
  Session* owner = client().session_of_window(window);
  return owner ? *owner : client().session();
}

void show_general(Session& session, const char* line) { print_msg(0, session.conversations.head(), line); }

// Shows a freshly loaded window at its saved position, or where the
// toolkit puts it when none is saved.
void show_at_saved(WindowId id, const char* key) {
  QWidget* window = ui::window(id);
  if (!window) return;
  if (const auto saved = read_position(key)) ui::put(window, *saved);
  window->show();
  window->activateWindow();
}

void bring_back(WindowId id) { ui::bring_back(ui::window(id)); }

// A window's title, as bytes.
void set_title(WindowId id, const std::string& title) {
  if (QWidget* window = ui::window(id)) window->setWindowTitle(decode_for_display(title));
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

void enter_line(WindowId window) {
  ChatWindow* chat = ChatWindow::of(window);
  if (!chat) return;
  std::string line = encode_typed(chat->input()->text());
  chat->input()->clear();
  send_typed_line(window, std::move(line));
}

// The general window of a network added later closes that network: its
// connection (with a QUIT) and its windows.
void close_network(Session& session) {
  if (session.reader_id.load() != 0 && !confirmed(disconnect_title)) return;
  quit_server(session, settings().quit_message.get());
  for (Conversation* r = session.conversations.head()->next.load(); r; r = r->next.load())
    if (WindowId open = r->window.load()) {
      win_dismissed(open);
      ui::discard(open);
    }
  Conversation* head = session.conversations.head();
  ui::discard(head->window.exchange(0));
  front_end().networks_changed();
  refresh_window_list();
}

// Asks once, then every network gets its QUIT and the event loop ends; the
// general windows go away at once so that nothing looks alive meanwhile.
void quit_program() {
  if (!confirmed(exit_title)) return;
  quit_all_servers(settings().quit_message.get());
  for (Session* session : client().sessions())
    if (Conversation* head = session->conversations.head())
      if (QWidget* general = ui::window(head->window.load())) general->hide();
  leave_program();
}

void quit_window(WindowId window) {
  Conversation* rec = conversation_of_window(window);
  if (rec && rec == rec->session.conversations.head() && &rec->session != &client().session()) {
    close_network(rec->session);
    return;
  }
  if (rec && rec == rec->session.conversations.head()) {
    quit_program();
    return;
  }
  if (QWidget* gone = ui::window(window)) gone->hide();
  win_dismissed(window);
  ui::discard(window);
}

// ---- commands on the selected line's nickname ------------------------------

void dcc_chat_with(Session& session, const std::string& name) {
  const std::string nick = filtered_out(name);
  DccOffer offer = last_offer(session);
  offer.nick = text::cut(nick, text::name_cap);
  set_last_offer(session, offer);
  const int opened = open_chat_window(session, nick);
  Conversation* rec = session.conversations.find(nick);
  // A window that already has a DCC chat keeps the one it has.
  if (opened != 1 && (!rec || rec->dcc_chat.has())) return;
  if (services().start_dcc_chat_out) services().start_dcc_chat_out(session);
}

void open_dcc_send(Session& session) {
  if (services().dcc_send) services().dcc_send(session);
}

void nick_command(WindowId window, int id, const std::string& nick) {
  // A window of no network has nobody to ask about.
  Conversation* window_rec = conversation_of_window(window);
  if (!window_rec) return;
  Conversation& rec = *window_rec;
  Session& session = rec.session;
  const std::string& here = rec.name;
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
        write_to_server(0, session.conversations.general(), "/JOIN " + nick);
      else
        open_chat_window(session, filtered_out(nick));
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
      DccOffer offer = last_offer(session);
      offer.nick = text::cut(nick, text::name_cap);
      set_last_offer(session, offer);
      open_dcc_send(session);
      break;
    }
    case ids::cmd_dcc_chat_nick:
      dcc_chat_with(session, nick);
      break;
    default:
      break;
  }
}

// The person a scrollback line is from or about, as the line carries them
// (empty for a line about nobody).
std::string line_speaker(const LineModel& lines, int at) {
  const LineModel::Item* line = lines.item(at);
  if (!line) return {};
  return text::cut(line->text.substr(line->speaker_at, line->speaker_bytes), text::name_cap);
}

// Runs a nickname command on the person of the first selected scrollback
// line, then clears the selection whatever happened.
void with_selected_nick(WindowId window, int id) {
  ChatWindow* chat = ChatWindow::of(window);
  if (!chat) return;
  chat->lines()->flush();
  const QItemSelectionModel* selection = chat->scrollback()->selectionModel();
  int at = 0;
  while (at < chat->lines()->count() && !selection->isRowSelected(at, QModelIndex())) ++at;
  if (at < chat->lines()->count()) {
    const std::string nick = line_speaker(*chat->lines(), at);
    if (!nick.empty()) nick_command(window, id, nick);
  }
  // The command may have closed the window.
  if ((chat = ChatWindow::of(window))) chat->scrollback()->clearSelection();
}

// ---- list windows -----------------------------------------------------------

void who_is_here(Conversation* rec) {
  if (!rec) return;
  WindowId who = rec->who_window.load();
  if (who == 0) {
    if (services().who_is_here) {
      who = services().who_is_here(*rec);
      rec->who_window.store(who);
      show_at_saved(who, "whois_window");
      // Named for what it is as well as for its channel, so that a window
      // list or a screen reader tells it from the channel's own window.
      set_title(who, "Who is here - " + filtered_in(rec->name));
    }
  } else {
    bring_back(who);
  }
  // The list shows the channel's people at once; the replies add their
  // addresses, real names and whether they are away.
  if (!rec->name.empty()) write_to_server(0, *rec, "/WHO " + rec->name);
}

void channel_options(Conversation* rec) {
  if (!rec) return;
  WindowId opt = rec->options_window.load();
  if (opt == 0) {
    if (services().channel_options) {
      opt = services().channel_options(*rec);
      rec->options_window.store(opt);
      set_title(opt, filtered_in(rec->name));
    }
  } else {
    bring_back(opt);
  }
  // Posted, so that the replies to the queries below set them afresh.
  if (opt != 0 && services().forget_channel_options) services().forget_channel_options(opt);
  const char* name = rec->name.c_str();
  write_to_server(0, *rec, text::format("/MODE %s", name));
  write_to_server(0, *rec, text::format("/MODE %s b", name));
  write_to_server(0, *rec, text::format("/TOPIC %s", name));
}

// The channel list window, opened or raised for `session`'s list; 0 while
// it cannot be opened.
WindowId open_channel_list(Session& session) {
  UiWindows& windows = ui_windows();
  WindowId dlg = windows.channel_list.load();
  // The list of another network starts a list window of its own.
  if (dlg != 0 && windows.listed_network.load() != &session) {
    ui::discard(dlg);
    windows.channel_list.store(0);
    dlg = 0;
  }
  windows.listed_network.store(&session);
  if (dlg != 0) {
    set_title(dlg, channel_list_title(session));
    bring_back(dlg);
    return dlg;
  }
  if (!services().channel_list) return 0;
  dlg = services().channel_list();
  windows.channel_list.store(dlg);
  set_title(dlg, channel_list_title(session));
  show_at_saved(dlg, "channel_list_window");
  return dlg;
}

void preferred_channels(Session& session) {
  clear_channel_list(open_channel_list(session));
  clear_channel_search(session);
  list_preferred_channels(session);
}

void list_channels(Session& session) {
  if (!services().ask_channel_search || !services().ask_channel_search(session))
    return;
  // Posted: lines of an earlier listing still on their way go first.
  post_clear_channel_list(open_channel_list(session));
  send_by_program(session.conversations.general(), "/LIST");
}

void window_list() {
  UiWindows& windows = ui_windows();
  if (const WindowId old = windows.window_list.exchange(0)) ui::discard(old);
  if (!windows.command_services.window_list) return;
  const WindowId list = windows.command_services.window_list();
  windows.window_list = list;
  if (windows.command_services.show_list_window)
    windows.command_services.show_list_window(list, windows.window_list_place);
}

void url_window() {
  UiWindows& windows = ui_windows();
  if (!windows.command_services.url_list) return;
  const WindowId url = open_url_list(windows.command_services.url_list);
  if (windows.command_services.show_list_window)
    windows.command_services.show_list_window(url, windows.url_list_place);
}

// ---- the server connection -------------------------------------------------

bool asked_yes(const std::string& question) {
  return ui::ask(nullptr, question, connect_title);
}

// While the window's network is connected the person chooses: another
// network beside it, this one replaced, or nothing.
ConnectionTarget how_to_connect(Session& session) {
  if (session.reader_id.load() == 0) return {&session, ConnectionTarget::Way::same};
  if (asked_yes("Connect to another network as well?"))
    return {&session, ConnectionTarget::Way::add};
  if (asked_yes("Leave " + network_name(session) + " and connect to another server instead?"))
    return {&session, ConnectionTarget::Way::replace};
  return {};
}

// The general window keeps what it holds: the reason the last attempt
// failed stays readable.
void connect_command(Session& session) {
  if (!session.conversations.head()) return;
  const ConnectionTarget target = how_to_connect(session);
  if (!target.session || !services().connection) return;
  services().connection(target);
}

void disconnect_command(Session& session) {
  if (session.reader_id.load() == 0) {
    show_general(session, "Not connected to a server\n");
    return;
  }
  if (!confirmed(disconnect_title)) return;
  leave_network(session);
}

// ---- the general window's menu -------------------------------------------------

void ask_private_chat(Session& session) {
  const std::optional<std::string> nick = ask_entry("Enter Nickname");
  if (!nick || nick->empty()) return;
  open_chat_window(session, filtered_out(*nick));
}

void ask_dcc_chat(Session& session) {
  // With no name a DCC chat would start on the general window's record.
  const std::optional<std::string> nick = ask_entry("Enter Nickname");
  if (!nick || nick->empty()) return;
  dcc_chat_with(session, *nick);
}

void ask_join(Session& session) {
  const std::optional<std::string> channel = ask_entry("Enter Channel name");
  if (!channel || channel->empty()) return;
  write_to_server(0, session.conversations.general(), "/JOIN " + *channel);
}

void away(Session& session) {
  if (const std::optional<std::string> message = settings_file()->find("away_msg"))
    write_to_server(0, session.conversations.general(), "/AWAY :" + *message);
}

void debug_log(Session& session) {
  const int now_on = settings().debug_log.load() == 0 ? 1 : 0;
  settings().debug_log.store(now_on);
  show_general(session, now_on ? "Debug logging to debug.log\n" : "Debug logging disabled\n");
}

void toggle_stop_scroll(WindowId window) {
  if (ChatWindow* chat = ChatWindow::of(window))
    chat->scrollback()->set_stop_scroll(!chat->scrollback()->stops_scroll());
}

}  // namespace

void run_nick_command(WindowId chat, int id, const std::string& nick) {
  if (!nick.empty()) nick_command(chat, id, nick);
}

WindowId show_channel_list(Session& session) { return open_channel_list(session); }

// A window without a record has nowhere to send text: it says so itself.
static void tell_no_target(WindowId window) {
  ChatWindow* chat = ChatWindow::of(window);
  if (!chat) return;
  std::string why = no_target_text;
  why.pop_back();
  chat->append_line(std::move(why));
}

void send_typed_line(WindowId window, std::string line) {
  // A window of no network has no server to send to, not even a command.
  Conversation* rec = conversation_of_window(window);
  if (!rec) {
    tell_no_target(window);
    return;
  }
  write_to_server(0, *rec, std::move(line));
}

void send_pasted_line(WindowId window, std::string line) {
  Conversation* rec = conversation_of_window(window);
  if (!rec) {
    tell_no_target(window);
    return;
  }
  write_text_to_server(*rec, std::move(line));
}

void chat_command(WindowId window, int id) {
  const CommandServices& svc = services();
  Session& session = network_of(window);
  switch (id) {
    case ids::cmd_send:
      enter_line(window);
      break;
    case ids::cmd_escape:
      break;  // Escape leaves a chat window open.
    case ids::cmd_quit:
      quit_window(window);
      break;
    case ids::cmd_exit:
      quit_program();
      break;
    case ids::cmd_who_is_here:
      who_is_here(conversation_of_window(window));
      break;
    case ids::cmd_channel_options:
      channel_options(conversation_of_window(window));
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
      with_selected_nick(window, id);
      break;
    case ids::cmd_debug_replay:
      if (svc.start_debug_replay) svc.start_debug_replay(session);
      break;
    case ids::cmd_save_positions:
      save_win_pos();
      break;
    case ids::cmd_preferred_channels:
      preferred_channels(session);
      break;
    case ids::cmd_connect:
      connect_command(session);
      break;
    case ids::cmd_networks:
      if (svc.network_list) svc.network_list(session);
      break;
    case ids::cmd_list_channels:
      list_channels(session);
      break;
    case ids::cmd_disconnect:
      disconnect_command(session);
      break;
    case ids::cmd_tile:
      tile_win();
      break;
    case ids::cmd_font:
      if (svc.change_font) svc.change_font(window);
      break;
    case ids::cmd_setup:
      if (svc.setup) svc.setup();
      break;
    case ids::cmd_stop_scroll:
      toggle_stop_scroll(window);
      break;
    case ids::cmd_copy:
      copy_selected_lines(window);
      break;
    case ids::cmd_paste:
      paste_to_input(window);
      break;
    case ids::cmd_private_chat:
      ask_private_chat(session);
      break;
    case ids::cmd_dcc_chat:
      ask_dcc_chat(session);
      break;
    case ids::cmd_join_channel:
      ask_join(session);
      break;
    case ids::cmd_dcc_send:
      open_dcc_send(session);
      break;
    case ids::cmd_windows:
      window_list();
      break;
    case ids::cmd_url_window:
      url_window();
      break;
    case ids::cmd_setup2:
      if (svc.setup2) svc.setup2();
      break;
    case ids::cmd_colors:
      if (svc.colors) svc.colors();
      break;
    case ids::cmd_back:
      write_to_server(0, session.conversations.general(), "/AWAY");
      break;
    case ids::cmd_away:
      away(session);
      break;
    case ids::cmd_debug_log:
      debug_log(session);
      break;
    default:
      break;
  }
}
