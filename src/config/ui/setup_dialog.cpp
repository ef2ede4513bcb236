/*
 * Runs two settings dialogs that share one pattern: WM_INITDLG fills the controls from the
 * settings, and OK reads them back, writes them to the settings file and updates the running
 * settings where a global exists. Small tables pair a control with its file key and its running
 * setting, and the fill and store steps walk them. Setup checks its port and server list before it
 * stores anything; Setup 2 stores without such a check. Storing has to come before the window is
 * destroyed, since the values are read from its controls. Cancel closes the window without
 * storing.
 */
#include "config/ui/setup_dialog.h"

#include <atomic>
#include <vector>

#include "common/text.h"
#include "config/hooks.h"
#include "config/rexx.h"
#include "config/settings.h"
#include "config/ui/dialog_fields.h"
#include "config/ui/list_items.h"
#include "config/setup_values.h"
#include "net/sockets.h"
#include "protocol/connection.h"
#include "protocol/pass_line.h"
#include "resources/ids.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/pm_qt.h"

namespace {

// ---- Setup ------------------------------------------------------------------

struct Switch {
  int id;
  const char* key;
  // A pointer to member rather than an address: it is applied to the Settings object current at
  // the time of storing, so the static table stays right after renew_settings puts another object
  // in place.
  std::atomic<int> Settings::*flag;
};

// In the order they are filled and stored.
const std::vector<Switch>& switches() {
  // setup_init and setup_ok both loop over this table, so a row added here is filled and stored
  // without further code.
  static const std::vector<Switch> table = {
      {ids::ctl_setup_to_top, "default_to_top_window", &Settings::default_to_top},
      {ids::ctl_setup_priv_to_top, "default_private_to_top_window", &Settings::private_to_top},
      {ids::ctl_setup_notice_to_top, "default_notice_to_top_window", &Settings::notice_to_top},
      {ids::ctl_setup_autolaunch, "autolaunch_private_window", &Settings::autolaunch_private_window},
      {ids::ctl_setup_beep, "beep_on_private_msg", &Settings::beep_on_private_msg},
      {ids::ctl_setup_dcc_receive, "dcc_receive_enable", &Settings::dcc_receive},
      {ids::ctl_setup_dcc_chat, "dcc_chat_enable", &Settings::dcc_chat},
      {ids::ctl_setup_auto_connect, "auto_connect", &Settings::auto_connect},
  };
  return table;
}
// Kept out of the table, so a loop over switches() misses it: setup_init and setup_ok each handle
// it in a line of their own, after the other switches.
const Switch lang_switch{ids::ctl_setup_lang_filter, "lang_filter", &Settings::language_filter};

// A message field and the global it sets.
struct Message {
  int id;
  const char* key;
  SharedText Settings::*global;
};
const std::vector<Message>& messages() {
  static const std::vector<Message> table = {
      {ids::ctl_setup_disc_msg, "disc_server_msg", &Settings::quit_message},
      {ids::ctl_setup_kick_msg, "kick_msg", &Settings::kick_message},
      {ids::ctl_setup_away_msg, "away_msg", &Settings::away_message},
  };
  return table;
}

// A ticked box means exactly "yes".
void fill_switch(pm::HWND hwnd, const Switch& s) {
  set_check(hwnd, s.id, settings_file()->find(s.key) == "yes");
}

// An unticked box is written as "no" rather than left out of the file, and the flag becomes 1 or 0
// to match, so the file and the run agree after OK.
void store_switch(pm::HWND hwnd, const Switch& s) {
  const bool on = checked(hwnd, s.id);
  write_ini(s.key, on ? "yes" : "no");
  (settings().*s.flag).store(on ? 1 : 0);
}

// The control is left untouched when setting_present answers false.
void fill_if_present(pm::HWND hwnd, int id, const char* key) {
  std::string value;
  if (setting_present(key, value)) pm::set_dlg_item_text(hwnd, id, value);
}

void fill_list(pm::HWND hwnd, int id, const char* key) {
  insert_list_items(pm::window_from_id(hwnd, id), settings_file()->text(key));
}

// A server item carries its port and password along: it keeps what the
// connection takes, other items 49 characters.
std::size_t item_cap(int list_id) {
  return list_id == ids::ctl_setup_servers ? text::server_text_cap : list_item_cap;
}

void store_list(pm::HWND hwnd, int id, const char* key) {
  std::string value;
  // The cap has to be passed: the default is list_item_cap, which would cut a server item that
  // carries a port and password.
  string_list_items(pm::window_from_id(hwnd, id), value, item_cap(id));
  write_ini(key, value);
}

void setup_init(pm::HWND hwnd) {
  SetSysMenu(hwnd);
  read_scr();
  read_als();
  // The first element names std::pair so that the bare braces after it can take its type; with no
  // element naming a type the loop would not compile.
  for (auto [id, limit] : {std::pair{ids::ctl_setup_port, net::port_text_cap}, {ids::ctl_setup_nick, 32},
                           {ids::ctl_setup_realname, 250}, {ids::ctl_setup_notify, 250},
                           {ids::ctl_setup_interval, 4}, {ids::ctl_setup_preferred, 250},
                           {ids::ctl_setup_kick_msg, 128}, {ids::ctl_setup_away_msg, 128},
                           {ids::ctl_setup_disc_msg, 128}, {ids::ctl_setup_dcc_size, 4},
                           {ids::ctl_setup_servers, int(text::server_text_cap)},
                           {ids::ctl_setup_userid, field_default_limit},
                           {ids::ctl_setup_dcc_path, field_default_limit}})
    set_limit(hwnd, id, limit);
  fill_list(hwnd, ids::ctl_setup_servers, "server");
  pm::set_dlg_item_text(hwnd, ids::ctl_setup_port, setting_text("port"));
  pm::set_dlg_item_text(hwnd, ids::ctl_setup_realname, setting_text("realname"));
  pm::set_dlg_item_text(hwnd, ids::ctl_setup_userid, setting_text("userid"));
  pm::set_dlg_item_text(hwnd, ids::ctl_setup_nick, setting_text("nickname"));
  fill_list(hwnd, ids::ctl_setup_notify, "notify");
  fill_list(hwnd, ids::ctl_setup_preferred, "preferred_channels");
  fill_if_present(hwnd, ids::ctl_setup_interval, "interval");
  for (const Message& m : messages()) fill_if_present(hwnd, m.id, m.key);
  fill_if_present(hwnd, ids::ctl_setup_dcc_path, "dcc_default_path");
  for (const Switch& s : switches()) fill_switch(hwnd, s);
  fill_if_present(hwnd, ids::ctl_setup_dcc_size, "dcc_send_size");
  fill_switch(hwnd, lang_switch);
}

// The server list is one settings line, which keeps 511 characters: a
// password past them would be cut short, so such a list is not taken.
bool server_list_fits(pm::HWND hwnd) {
  // "server=" takes 7 characters of the line, which leaves 504 for the value.
  const std::size_t room = 511 - std::string("server=").size();
  std::size_t end = 0;  // where each item ends in the stored value
  for (const std::string& item : pm::list_items(pm::window_from_id(hwnd, ids::ctl_setup_servers))) {
    // Measured after the same cut that store_list applies, so the count matches what would be
    // written and not what the list shows.
    end += text::cut(item, item_cap(ids::ctl_setup_servers)).size();
    const ServerEntry entry = split_server_entry(split_entry_nick(item).entry);
    // Checked before the blank is counted. Items of 167, 167 and 168 characters end at 167, 335
    // and 504, which still fits; one more character in the last would refuse it if it holds a
    // password. An entry without a password does not hold up OK.
    if (end > room && !entry.password.empty()) {
      refuse_ok(hwnd, text::format("Servers: the list is too long for the settings file, which "
                                   "keeps %zu characters of it: the password of %s would be cut "
                                   "short. Remove a server or shorten the list.",
                                   room, entry.host.c_str()));
      return false;
    }
    ++end;  // the blank after it
  }
  return true;
}

// A port field left empty leaves the port to each server entry.
bool setup_fields_ok(pm::HWND hwnd) {
  // The port is judged first, and a bad one returns before the list is measured, so the user meets
  // one refusal at a time.
  const std::string port = field(hwnd, ids::ctl_setup_port, net::port_text_cap);
  if (!port.empty() && !port_ok(hwnd, port, "Port")) return false;
  return server_list_fits(hwnd);
}

// Call this after setup_fields_ok has agreed: it makes no check of its own on the port or the list
// length and has no way to report a refusal. Fields are written one by one.
void setup_ok(pm::HWND hwnd) {
  store_list(hwnd, ids::ctl_setup_servers, "server");
  write_ini("port", field(hwnd, ids::ctl_setup_port, net::port_text_cap));
  write_ini("nickname", field(hwnd, ids::ctl_setup_nick, 31));
  write_ini("realname", field(hwnd, ids::ctl_setup_realname, 249));
  write_ini("userid", field(hwnd, ids::ctl_setup_userid, 31));
  store_list(hwnd, ids::ctl_setup_notify, "notify");
  store_list(hwnd, ids::ctl_setup_preferred, "preferred_channels");
  // A one-digit interval or send size is taken for a typing slip.
  const std::string seconds = field(hwnd, ids::ctl_setup_interval, 3);
  // With "5" both the file and the running interval stay as they were; "30" replaces both. An
  // empty field is skipped in the same way.
  if (seconds.size() >= 2) {
    write_ini("interval", seconds);
    settings().notify_interval.store(int(text::leading_number(seconds)));
  }
  const std::string size = field(hwnd, ids::ctl_setup_dcc_size, 4);
  if (size.size() >= 2) write_ini("dcc_send_size", size);
  for (const Message& m : messages()) {
    const std::string value = field(hwnd, m.id, 127);
    // An emptied message keeps the earlier one in the file and in the run, unlike the download
    // folder below, where empty is a value.
    if (value.empty()) continue;
    write_ini(m.key, value);
    (settings().*m.global).set(value);
  }
  // An emptied download folder is stored empty: received files then go to
  // the default folder, in this run and the next.
  const std::string dcc_folder = field(hwnd, ids::ctl_setup_dcc_path, 127);
  write_ini("dcc_default_path", dcc_folder);
  settings().dcc_folder.set(dcc_folder);
  for (const Switch& s : switches()) store_switch(hwnd, s);
  store_switch(hwnd, lang_switch);
}

// Add puts the entry text at the top of the list; Delete removes the
// selected item. Neither stores anything.
void add_item(pm::HWND hwnd, int list_id) {
  const std::string item = field(hwnd, list_id, item_cap(list_id));
  if (list_id == ids::ctl_setup_servers) {
    // The nickname part has to come off before the rest is split into host, port and password, the
    // same two steps as in server_list_fits. The password's content is judged here, when the item
    // is added; the check at OK looks at lengths.
    const ServerEntry entry = split_server_entry(split_entry_nick(item).entry);
    if (const std::string why = password_refusal(entry.password); !why.empty()) {
      refuse_ok(hwnd, "Servers: " + why + ".");
      return;
    }
  }
  // Position 0 makes the new item the first of the list. Since insert_list_items shows the first
  // item as the entry text, the last one added is what the field shows when the dialog is opened
  // again after OK.
  if (!item.empty())
    pm::send(pm::window_from_id(hwnd, list_id), pm::LM_INSERTITEM, 0, 0, item);
}

void delete_item(pm::HWND hwnd, int list_id) {
  const pm::HWND list = pm::window_from_id(hwnd, list_id);
  // A negative answer means that nothing is selected, and nothing is deleted; 0 is the first item,
  // so the test must let it through.
  const pm::MRESULT at = pm::send(list, pm::LM_QUERYSELECTION, pm::LIT_FIRST);
  if (at >= 0) pm::send(list, pm::LM_DELETEITEM, at);
}

// The dialog is gone once dismissed: choosing the command again loads a
// fresh one.
void close(pm::HWND hwnd, pm::MRESULT result) {
  // The result is handed over while the window still exists. After this call the controls are
  // gone, so callers read their fields first.
  pm::dismiss_dialog(hwnd, result);
  pm::destroy_window(hwnd);
}

// ---- Setup 2 ------------------------------------------------------------------

// A path field: stored and set as it stands; emptied, the folder is no
// folder (the working folder), in this run and the next.
struct PathField {
  int id;
  const char* key;
  SharedText Settings::*global;
  // The most characters setup2_ok reads from the field; the typing limit is set separately in
  // setup2_init.
  std::size_t cap;
};
// setup2_ok loops over this table, but setup2_init names its fields one by one: a new row also
// needs a typing limit and a fill_long line there, or its field opens blank and OK stores that
// blank over the saved path.
const std::vector<PathField>& paths() {
  static const std::vector<PathField> table = {
      {ids::ctl_setup2_log_path, "default_log_path", &Settings::log_folder, 127},
      {ids::ctl_setup2_alias_path, "alias_path", &Settings::alias_folder, 127},
      {ids::ctl_setup2_script_path, "script_path", &Settings::script_folder, 127},
  };
  return table;
}

// Every stored value shows, even one character ("/"): OK stores what the
// field holds.
void fill_long(pm::HWND hwnd, int id, const char* key) {
  const std::string value = setting_text(key);
  if (!value.empty()) pm::set_dlg_item_text(hwnd, id, value);
}

void setup2_init(pm::HWND hwnd) {
  SetSysMenu(hwnd);
  read_scr();
  read_als();
  set_limit(hwnd, ids::ctl_setup2_log_path, 250);
  for (int id : {ids::ctl_setup2_alias_path, ids::ctl_setup2_script_path,
                 ids::ctl_setup2_sound_player, ids::ctl_setup2_sound_path,
                 ids::ctl_setup2_flood_count, ids::ctl_setup2_flood_interval,
                 ids::ctl_setup2_flood_restore})
    set_limit(hwnd, id, field_default_limit);
  fill_long(hwnd, ids::ctl_setup2_log_path, "default_log_path");
  fill_long(hwnd, ids::ctl_setup2_alias_path, "alias_path");
  fill_long(hwnd, ids::ctl_setup2_script_path, "script_path");
  fill_long(hwnd, ids::ctl_setup2_sound_player, "sound_player");
  fill_long(hwnd, ids::ctl_setup2_sound_path, "sound_invocation");
  // The three flood numbers come from the running settings, not from keys of their own: the file
  // holds them together in one "flood_control" value.
  pm::set_dlg_item_text(hwnd, ids::ctl_setup2_flood_count, text::format("%i", settings().ctcp_flood_count.load()));
  pm::set_dlg_item_text(hwnd, ids::ctl_setup2_flood_interval,
                        text::format("%i", settings().ctcp_flood_interval.load()));
  pm::set_dlg_item_text(hwnd, ids::ctl_setup2_flood_restore,
                        text::format("%i", settings().ctcp_flood_pause.load()));
  // One copy is held for both boxes, so they show the same state of the settings even if the
  // file's values are replaced in between.
  const std::shared_ptr<const IniValues> file = settings_file();
  set_check(hwnd, ids::ctl_setup2_log_channel, file->find("log_channel") == "yes");
  set_check(hwnd, ids::ctl_setup2_log_private, file->find("log_private") == "yes");
}

// Changes the running number alone; setup2_ok writes the file once all three are settled. An empty
// field keeps the number in use.
void store_flood_field(pm::HWND hwnd, int id, std::atomic<int>& global) {
  const std::string value = field(hwnd, id, 2);
  if (!value.empty()) global.store(int(text::leading_number(value)));
}

// The folders are set first and the scripts and aliases read again last, so that reading uses the
// new folders.
void setup2_ok(pm::HWND hwnd) {
  for (const PathField& p : paths()) {
    const std::string value = field(hwnd, p.id, p.cap);
    (settings().*p.global).set(value);
    write_ini(p.key, value);
  }
  const std::string player = pm::query_dlg_item_text(hwnd, ids::ctl_setup2_sound_player);
  write_ini("sound_player", player);
  // The file keeps what was typed, but the run takes a player name from two characters up: "x" is
  // written as "x" while the running player becomes empty.
  settings().sound_player.set(player.size() >= 2 ? player : std::string());
  const std::string sounds = field(hwnd, ids::ctl_setup2_sound_path, 31);
  settings().sound_argument.set(sounds);
  write_ini("sound_invocation", sounds);

  const bool channels = checked(hwnd, ids::ctl_setup2_log_channel);
  write_ini("log_channel", channels ? "yes" : "no");
  settings().log_channel.store(channels ? 1 : 0);
  const bool privates = checked(hwnd, ids::ctl_setup2_log_private);
  write_ini("log_private", privates ? "yes" : "no");
  settings().log_private.store(privates ? 1 : 0);

  store_flood_field(hwnd, ids::ctl_setup2_flood_count, settings().ctcp_flood_count);
  store_flood_field(hwnd, ids::ctl_setup2_flood_interval, settings().ctcp_flood_interval);
  store_flood_field(hwnd, ids::ctl_setup2_flood_restore, settings().ctcp_flood_pause);
  // Built from the running numbers after the three fields were taken, so an emptied field still
  // gets its number. With 5, 10 and 30 in use, a count of 8 and an emptied interval write "8 10
  // 30".
  write_ini("flood_control", text::format("%i %i %i", settings().ctcp_flood_count.load(), settings().ctcp_flood_interval.load(),
                                          settings().ctcp_flood_pause.load()));
  // New paths take effect at once.
  read_scr();
  read_als();
}

}  // namespace

pm::MRESULT ChIniProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      setup_init(hwnd);
      return 0;
    case pm::WM_COMMAND:
      // The command's id is in the low 16 bits of mp1; the rest is masked off before comparing.
      switch (msg.mp1 & 0xFFFF) {
        case ids::DID_OK: {
          // Returning here leaves the dialog open with its fields as typed and nothing stored, so
          // the user can correct them.
          if (!setup_fields_ok(hwnd)) return 0;
          // Taken before setup_ok writes, so that tell_unsaved has the earlier count to compare
          // with; read afterwards, it would already include failures of this OK.
          const int failures = settings().unsaved.failures.load();
          setup_ok(hwnd);
          close(hwnd, ids::DID_OK);
          tell_unsaved(failures);
          return 0;
        }
        case ids::DID_CANCEL:
          // Items added or deleted since the dialog opened are lost with the window, as the file
          // still holds the earlier lists.
          close(hwnd, ids::DID_CANCEL);
          return 0;
        case ids::ctl_setup_server_add:
          add_item(hwnd, ids::ctl_setup_servers);
          return 0;
        case ids::ctl_setup_server_delete:
          delete_item(hwnd, ids::ctl_setup_servers);
          return 0;
        case ids::ctl_setup_notify_add:
          add_item(hwnd, ids::ctl_setup_notify);
          return 0;
        case ids::ctl_setup_notify_delete:
          delete_item(hwnd, ids::ctl_setup_notify);
          return 0;
        case ids::ctl_setup_preferred_add:
          add_item(hwnd, ids::ctl_setup_preferred);
          return 0;
        case ids::ctl_setup_preferred_delete:
          delete_item(hwnd, ids::ctl_setup_preferred);
          return 0;
        default:
          // Other commands end here and do not reach def_dlg_proc, which gets the messages that
          // are neither WM_INITDLG nor WM_COMMAND.
          return 0;
      }
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}

pm::MRESULT ChIni2Proc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      setup2_init(hwnd);
      return 0;
    case pm::WM_COMMAND:
      switch (msg.mp1 & 0xFFFF) {
        case ids::DID_OK: {
          // As in ChIniProc, the count has to be read before the writes and reported after the
          // window has closed.
          const int failures = settings().unsaved.failures.load();
          setup2_ok(hwnd);
          close(hwnd, ids::DID_OK);
          tell_unsaved(failures);
          return 0;
        }
        case ids::DID_CANCEL:
          close(hwnd, ids::DID_CANCEL);
          return 0;
        default:
          return 0;
      }
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}
