#include "config/ui/connection_dialog.h"

#include "common/text.h"
#include "config/settings.h"
#include "config/setup_values.h"
#include "config/ui/dialog_fields.h"
#include "config/ui/list_items.h"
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
  if (szPort.get().empty()) look_up(szPort, "port");
  look_up(szUser, "realname");
  look_up(szUserid, "userid");
  if (MyCurNick.get().empty()) look_up(MyCurNick, "nickname");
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
  if (!szServ.get().empty()) pm::set_dlg_item_text(hwnd, ids::ctl_conn_server, szServ.get());
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_port, szPort.get());
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_nick, MyCurNick.get());
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_realname, szUser.get());
  pm::set_dlg_item_text(hwnd, ids::ctl_conn_userid, szUserid.get());
}

void take_server(pm::HWND hwnd) {
  szPass.set("");
  const TypedServer typed = split_typed_server(field(hwnd, ids::ctl_conn_server, 31));
  szServ.set(typed.host);
  if (typed.has_port) {
    szPort.set(typed.port);
    szPass.set(typed.password);
  } else {
    szPort.set(field(hwnd, ids::ctl_conn_port, 4));
  }
}

void ok(pm::HWND hwnd) {
  take_server(hwnd);
  MyCurNick.set(field(hwnd, ids::ctl_conn_nick, 31));
  szUser.set(field(hwnd, ids::ctl_conn_realname, 250));
  szUserid.set(field(hwnd, ids::ctl_conn_userid, 31));
  if (szUserid.get().empty()) szUserid.set(default_userid);
  if (szServ.get().empty()) {
    // Without a host a connection would go to whatever an empty address
    // means to the system.
    print_msg(0, nullptr, "No server is configured\n");
  } else {
    start_ident_thread();
    if (read_thread_id.load() == 0) {
      start_reader_thread();
      if (nick_corr* head = nick_corr_head.load())
        pm::set_window_text(head->hwnd.load(), szServ.get());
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
