#include "config/ui/connection_dialog.h"

#include "common/text.h"
#include "config/settings.h"
#include "config/setup_values.h"
#include "config/ui/dialog_fields.h"
#include "config/ui/list_items.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/main_frame.h"

namespace {

constexpr const char* default_userid = "zu2dur";

// Looks `key` up into a connection global. Without a settings file the
// global keeps what it holds (what was typed here last time).
void look_up(SharedText& global, const char* key) {
  std::string value = global.get();
  read_ini(key, value);
  global.set(shown_value(value));
}

// The connection globals this dialog edits are filled from the settings
// where the run has not set them yet; realname and userid always.
void look_up_identity() {
  if (session().server_port.get().empty()) look_up(session().server_port, "port");
  look_up(session().real_name, "realname");
  look_up(session().user_id, "userid");
  if (session().nick.get().empty()) look_up(session().nick, "nickname");
}

void init(pm::HWND hwnd) {
  SetSysMenu(hwnd);
  set_limit(hwnd, ids::ctl_conn_server, field_default_limit);
  set_limit(hwnd, ids::ctl_conn_port, 4);
  set_limit(hwnd, ids::ctl_conn_nick, 32);
  set_limit(hwnd, ids::ctl_conn_realname, 250);
  set_limit(hwnd, ids::ctl_conn_userid, field_default_limit);
  const std::string servers = setting_text("server");
  look_up_identity();
  insert_list_items(pm::window_from_id(hwnd, ids::ctl_conn_server), servers);
  if (!session().server_host.get().empty()) pm::set_dlg_item_text(hwnd, ids::ctl_conn_server, session().server_host.get());
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_port, session().server_port.get());
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_nick, session().nick.get());
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_realname, session().real_name.get());
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_userid, session().user_id.get());
}

void take_server(pm::HWND hwnd) {
  session().server_password.set("");
  const TypedServer typed = split_typed_server(field(hwnd, ids::ctl_conn_server, 31));
  session().server_host.set(typed.host);
  if (typed.has_port) {
    session().server_port.set(typed.port);
    session().server_password.set(typed.password);
  } else {
    session().server_port.set(field(hwnd, ids::ctl_conn_port, 4));
  }
}

void ok(pm::HWND hwnd) {
  take_server(hwnd);
  session().nick.set(field(hwnd, ids::ctl_conn_nick, 31));
  session().real_name.set(field(hwnd, ids::ctl_conn_realname, 250));
  session().user_id.set(field(hwnd, ids::ctl_conn_userid, 31));
  if (session().user_id.get().empty()) session().user_id.set(default_userid);
  if (session().server_host.get().empty()) {
    // Without a host a connection would go to whatever an empty address
    // means to the system.
    print_msg(0, nullptr, "No server is configured\n");
  } else {
    start_ident_thread();
    if (session().reader_id.load() == 0) {
      start_reader_thread(session());
      if (nick_corr* head = nick_corr_head.load())
        pm::set_window_text(head->hwnd.load(), session().server_host.get());
    }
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
          pm::dismiss_dialog(hwnd, ids::DID_CANCEL);
          return 0;
        default:
          return 0;
      }
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}
