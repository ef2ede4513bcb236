#include "config/ui/connection_dialog.h"

#include "common/text.h"
#include "config/settings.h"
#include "config/setup_values.h"
#include "config/ui/dialog_fields.h"
#include "config/ui/list_items.h"
#include "core/client.h"
#include "net/sockets.h"
#include "protocol/connection.h"
#include "protocol/leaving.h"
#include "protocol/pass_line.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/main_frame.h"

ConnectionTarget connection_target;

namespace {

constexpr const char* default_userid = "zu2dur";

// The session the dialog shows: the one it was opened from.
Session& shown_session() {
  return connection_target.session ? *connection_target.session : client().session();
}

// The value `key` proposes for a field that shows `current`. Without a
// settings file the field keeps what the session holds (what was typed
// here last time).
std::string looked_up(const SharedText& current, const char* key) {
  const std::shared_ptr<const IniValues> file = settings_file();
  return shown_value(file->find(key).value_or(file->file_read() ? " " : current.get()));
}

// What the fields show: the session's values, filled from the settings
// where the run has not set them yet; realname and userid always. Nothing
// reaches the session before OK, so Cancel changes nothing.
void show_identity(pm::HWND hwnd, const Session& session) {
  const std::string port = session.server_port.get().empty()
                               ? looked_up(session.server_port, "port")
                               : session.server_port.get();
  const std::string nick =
      session.nick.get().empty() ? looked_up(session.nick, "nickname") : session.nick.get();
  if (!session.server_host.get().empty())
    pm::set_dlg_item_text(hwnd, ids::ctl_conn_server, session.server_host.get());
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_port, port);
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_nick, nick);
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_realname, looked_up(session.real_name, "realname"));
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_userid, looked_up(session.user_id, "userid"));
}

void init(pm::HWND hwnd) {
  SetSysMenu(hwnd);
  set_limit(hwnd, ids::ctl_conn_server, int(text::server_text_cap));
  set_limit(hwnd, ids::ctl_conn_port, net::port_text_cap);
  set_limit(hwnd, ids::ctl_conn_nick, 32);
  set_limit(hwnd, ids::ctl_conn_realname, 250);
  set_limit(hwnd, ids::ctl_conn_userid, field_default_limit);
  insert_list_items(pm::window_from_id(hwnd, ids::ctl_conn_server), setting_text("server"));
  show_identity(hwnd, shown_session());
}

TypedServer typed_server(pm::HWND hwnd) {
  return split_typed_server(field(hwnd, ids::ctl_conn_server, text::server_text_cap));
}

// A connection needs a nickname, and a port that is one: the port typed
// after the host, else the Port field. OK refuses naming the field.
bool fields_ok(pm::HWND hwnd) {
  if (text::skip_blanks(field(hwnd, ids::ctl_conn_nick, 31)).empty()) {
    refuse_ok(hwnd, "Nickname: a nickname is needed to connect.");
    return false;
  }
  const TypedServer typed = typed_server(hwnd);
  if (typed.host.empty()) return true;  // said in the general window
  if (typed.has_port) {
    if (!port_ok(hwnd, typed.port, "IRC Server")) return false;
    const std::string why = password_refusal(typed.password);
    if (why.empty()) return true;
    refuse_ok(hwnd, "IRC Server: " + why + ".");
    return false;
  }
  return port_ok(hwnd, field(hwnd, ids::ctl_conn_port, net::port_text_cap), "Port");
}

void take_server(pm::HWND hwnd, Session& session) {
  session.server_password.set("");
  const TypedServer typed = typed_server(hwnd);
  session.server_host.set(typed.host);
  if (typed.has_port) {
    session.server_port.set(typed.port);
    session.server_password.set(typed.password);
  } else {
    session.server_port.set(field(hwnd, ids::ctl_conn_port, net::port_text_cap));
  }
  // The server typed is this network's server from now on: a lost
  // connection comes back to it.
  session.own_entry.set(server_entry_text(session.server_host.get(), session.server_port.get(),
                                          session.server_password.get()));
  session.network.set("");
}

// The session OK connects: the one shown, a new one beside it, or the one
// shown once it has left its server.
Session& session_to_connect() {
  Session& shown = shown_session();
  switch (connection_target.way) {
    case ConnectionTarget::Way::add: {
      Session& added = client().add_session();
      front_end().open_general_window(added);
      return added;
    }
    case ConnectionTarget::Way::replace:
      quit_server(shown, settings().quit_message.get());
      return shown;
    case ConnectionTarget::Way::same:
      break;
  }
  return shown;
}

void ok(pm::HWND hwnd) {
  if (!fields_ok(hwnd)) return;
  if (typed_server(hwnd).host.empty()) {
    // Without a host a connection would go to whatever an empty address
    // means to the system.
    print_msg(0, shown_session().conversations.head(), "No server is configured\n");
    pm::dismiss_dialog(hwnd, ids::DID_OK);
    return;
  }
  Session& session = session_to_connect();
  take_server(hwnd, session);
  session.nick.set(field(hwnd, ids::ctl_conn_nick, 31));
  session.real_name.set(field(hwnd, ids::ctl_conn_realname, 250));
  session.user_id.set(field(hwnd, ids::ctl_conn_userid, 31));
  if (session.user_id.get().empty()) session.user_id.set(default_userid);
  start_ident_thread();
  if (session.reader_id.load() == 0) {
    session.server_chosen.store(true);
    start_reader_thread(session);
    if (Conversation* head = session.conversations.head())
      pm::set_window_text(head->window.load(), session.server_host.get());
    front_end().networks_changed();
  }
  pm::dismiss_dialog(hwnd, ids::DID_OK);
}

}  // namespace

pm::MRESULT EntSvrProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      init(hwnd);
      return 0;
    case pm::WM_COMMAND:
      switch (msg.mp1 & 0xFFFF) {
        case ids::DID_OK:
          ok(hwnd);
          return 0;
        case ids::DID_CANCEL:
          connection_target = {};
          pm::dismiss_dialog(hwnd, ids::DID_CANCEL);
          return 0;
        default:
          return 0;
      }
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}
