#include "resources/resources.h"

#include "common/version.h"
#include "resources/ids.h"

namespace res {
namespace {

using K = Kind;
constexpr int no_id = -1;  // labels and frames nobody looks up

Control label(const char* text, unsigned flags = 0) { return {K::Label, no_id, text, flags}; }

Dialog connection_dialog() {
  return {ids::dlg_connection, "Connection Information", 360, 200, false,
          {label("IRC Server"), {K::ComboBox, ids::ctl_conn_server, ""},
           label("Port"), {K::Entry, ids::ctl_conn_port, ""},
           label("Nickname"), {K::Entry, ids::ctl_conn_nick, ""},
           label("Real Name"), {K::Entry, ids::ctl_conn_realname, ""},
           label("Userid"), {K::Entry, ids::ctl_conn_userid, ""},
           {K::DefaultButton, ids::DID_OK, "~OK"},
           {K::Button, ids::DID_CANCEL, "Cancel", SameRow}}};
}

// A list with its Add and Delete buttons on one row.
void list_row(std::vector<Control>& c, const char* text, int list, int add, int del) {
  c.push_back(label(text));
  c.push_back({K::ComboBox, list, ""});
  c.push_back({K::Button, add, "Add", SameRow});
  c.push_back({K::Button, del, "Delete", SameRow});
}

void field_row(std::vector<Control>& c, const char* text, int id, const char* after = nullptr) {
  c.push_back(label(text));
  c.push_back({K::Entry, id, ""});
  if (after) c.push_back(label(after, SameRow));
}

Dialog setup_dialog() {
  std::vector<Control> c;
  list_row(c, "Server", ids::ctl_setup_servers, ids::ctl_setup_server_add,
           ids::ctl_setup_server_delete);
  field_row(c, "Port", ids::ctl_setup_port);
  field_row(c, "Nickname", ids::ctl_setup_nick);
  field_row(c, "Real Name", ids::ctl_setup_realname);
  field_row(c, "Userid", ids::ctl_setup_userid);
  list_row(c, "Notify List", ids::ctl_setup_notify, ids::ctl_setup_notify_add,
           ids::ctl_setup_notify_delete);
  list_row(c, "Preferred Chan List", ids::ctl_setup_preferred, ids::ctl_setup_preferred_add,
           ids::ctl_setup_preferred_delete);
  field_row(c, "Interval", ids::ctl_setup_interval, "secs");
  c.push_back({K::Group, no_id, "Messages"});
  field_row(c, "Server Disc", ids::ctl_setup_disc_msg);
  field_row(c, "Kick", ids::ctl_setup_kick_msg);
  field_row(c, "Away", ids::ctl_setup_away_msg);
  c.push_back({K::EndGroup, no_id, ""});
  c.push_back({K::Column, no_id, ""});
  c.push_back({K::CheckBox, ids::ctl_setup_to_top, "General messages to top window"});
  c.push_back({K::CheckBox, ids::ctl_setup_priv_to_top, "Private messages to top window"});
  c.push_back({K::CheckBox, ids::ctl_setup_notice_to_top, "Notices to top window"});
  c.push_back({K::CheckBox, ids::ctl_setup_autolaunch, "Auto-Launch Private Windows"});
  c.push_back({K::CheckBox, ids::ctl_setup_beep, "Beep on private message"});
  c.push_back({K::CheckBox, ids::ctl_setup_auto_connect, "Automatic server connect"});
  c.push_back({K::CheckBox, ids::ctl_setup_lang_filter, "Language Filter ", Hidden});
  c.push_back({K::Group, no_id, "DCC Options"});
  c.push_back(label("Enable DCC"));
  c.push_back({K::CheckBox, ids::ctl_setup_dcc_receive, "File Receive"});
  c.push_back({K::CheckBox, ids::ctl_setup_dcc_chat, "Chat", SameRow});
  field_row(c, "Default DCC Path", ids::ctl_setup_dcc_path);
  field_row(c, "DCC Send Size", ids::ctl_setup_dcc_size, "bytes (256-2048)");
  c.push_back({K::EndGroup, no_id, ""});
  c.push_back({K::DefaultButton, ids::DID_OK, "OK"});
  return {ids::dlg_setup, "Setup Options", 640, 420, false, c};
}

Dialog setup2_dialog() {
  std::vector<Control> c;
  c.push_back({K::CheckBox, ids::ctl_setup2_log_channel, "Enable Channel Logging"});
  c.push_back({K::CheckBox, ids::ctl_setup2_log_private, "Enable Private Logging"});
  field_row(c, "Default Log Path", ids::ctl_setup2_log_path);
  field_row(c, "Alias Path", ids::ctl_setup2_alias_path);
  field_row(c, "Script Path", ids::ctl_setup2_script_path);
  field_row(c, "Sound player", ids::ctl_setup2_sound_player);
  field_row(c, "Path for sounds", ids::ctl_setup2_sound_path);
  c.push_back({K::Group, no_id, "CTCP Flood Protection"});
  field_row(c, "If", ids::ctl_setup2_flood_count, "CTCPs are received");
  field_row(c, "in", ids::ctl_setup2_flood_interval, "seconds, then deny");
  field_row(c, "CTCPs for", ids::ctl_setup2_flood_restore, "seconds");
  c.push_back({K::EndGroup, no_id, ""});
  c.push_back({K::DefaultButton, ids::DID_OK, "OK"});
  return {ids::dlg_setup2, "Setup 2", 380, 360, false, c};
}

Dialog colors_dialog() {
  return {ids::dlg_colors, "Select Colors", 280, 160, false,
          {label("Foreground:"), {K::ComboBox, ids::ctl_color_fore, ""},
           label("Background:"), {K::ComboBox, ids::ctl_color_back, ""},
           label("Frame:"), {K::ComboBox, ids::ctl_color_frame, ""},
           {K::DefaultButton, ids::DID_OK, "Apply"}}};
}

const std::vector<Dialog>& dialogs() {
  static const std::vector<Dialog> table = {
      {ids::dlg_general, "Zolvo General window", 560, 360, true,
       {{K::ListBox, ids::ctl_scrollback, ""},
        {K::Entry, ids::ctl_input, ""},
        {K::HiddenDefaultButton, ids::ctl_send, "~Send"}},
       40, 300},
      {ids::dlg_chat, "", 520, 320, true,
       {{K::ListBox, ids::ctl_scrollback, ""},
        {K::Entry, ids::ctl_input, ""},
        {K::HiddenDefaultButton, ids::ctl_send, "~Send"}},
       620, 80},
      {ids::dlg_list, "Channel List", 420, 320, true,
       {{K::ListBox, ids::ctl_list, ""}}},
      {ids::dlg_channel_search, "Channel Search Criteria", 300, 190, false,
       {{K::Label, ids::ctl_search_name_label, "Channel Name"},
        {K::Entry, ids::ctl_entry_field, ""},
        {K::Label, ids::ctl_search_topic_label, "Channel Topic"},
        {K::Entry, ids::ctl_title_field, ""},
        {K::Label, ids::ctl_search_min_label, "Users in Channel, Min"},
        {K::Entry, ids::ctl_search_min, ""},
        {K::Label, ids::ctl_search_max_label, "Max"},
        {K::Entry, ids::ctl_search_max, ""},
        {K::DefaultButton, ids::DID_OK, "OK"}}},
      {ids::dlg_chanopt, "Channel Options", 360, 420, false,
       {{K::Entry, ids::ctl_title_field, ""},
        {K::CheckBox, ids::ctl_mode_limit, "User limit"},
        {K::Entry, ids::ctl_limit_field, ""},
        {K::CheckBox, ids::ctl_mode_private, "Private"},
        {K::CheckBox, ids::ctl_mode_secret, "Secret"},
        {K::CheckBox, ids::ctl_mode_invite, "Invite only"},
        {K::CheckBox, ids::ctl_mode_topic_ops, "Topic set by ops"},
        {K::CheckBox, ids::ctl_mode_no_outside, "No outside msgs"},
        {K::CheckBox, ids::ctl_mode_moderated, "Moderated"},
        {K::Label, ids::ctl_bans_label, "List of channel Bans"},
        {K::ListBox, ids::ctl_ban_list, ""},
        {K::Button, ids::ctl_change_title, "Change Title"},
        {K::Button, ids::ctl_change_options, "Change Options"},
        {K::Button, ids::ctl_unban, "Unban entry"}}},
      {ids::dlg_prodinfo, "Product Information", 300, 180, false,
       {{K::Bitmap, ids::ctl_prod_bitmap, ""},
        {K::Label, ids::ctl_prod_name, "Zolvo"},
        {K::Label, ids::ctl_prod_line1, "A simple and fully functional"},
        {K::Label, ids::ctl_prod_line2, std::string("IRC client for ") + product::platform},
        {K::Label, ids::ctl_prod_version, std::string("Version ") + product::version},
        {K::DefaultButton, ids::DID_OK, "~OK"}}},
      {ids::dlg_entry, "Entry window", 260, 110, false,
       {{K::Entry, ids::ctl_entry_field, ""},
        {K::DefaultButton, ids::DID_OK, "~OK"},
        {K::Button, ids::DID_CANCEL, "Cancel"}}},
      connection_dialog(),
      setup_dialog(),
      setup2_dialog(),
      colors_dialog(),
      {ids::dlg_dcc_send, "DCC Send/Receive", 420, 150, false,
       {{K::Label, ids::ctl_dcc_nick_label, "Nickname:"},
        {K::Entry, ids::ctl_dcc_nick, ""},
        {K::Label, ids::ctl_dcc_file_label, "Enter File Name"},
        {K::Entry, ids::ctl_dcc_file, ""},
        {K::Button, ids::ctl_dcc_select, "Select File"},
        {K::DefaultButton, ids::DID_OK, "Send"}}},
      {ids::dlg_dcc_status, "DCC Send Status", 360, 170, true,
       {{K::Label, ids::ctl_dcc_stat_nick_label, "Nickname:"},
        {K::Label, ids::ctl_dcc_nick, ""},
        {K::Label, ids::ctl_dcc_stat_file_label, "Filename:"},
        {K::Label, ids::ctl_dcc_file, ""},
        {K::Label, ids::ctl_dcc_size_label, "File Size:"},
        {K::Label, ids::ctl_dcc_size, ""},
        {K::Label, ids::ctl_dcc_count_label, "Bytes Sent:"},
        {K::Label, ids::ctl_dcc_count, ""},
        {K::Button, ids::DID_CANCEL, "Cancel"}}},
  };
  return table;
}

const std::vector<MenuItem> nick_options = {
    {ids::cmd_private, "~Private", {}},   {ids::cmd_dcc_chat_nick, "DCC ~Chat", {}},
    {ids::cmd_dcc_send_nick, "DCC ~Send", {}}, {ids::cmd_whois, "~Whois", {}},
    {ids::cmd_ping, "P~ing", {}},         {ids::cmd_version, "~Version", {}},
    {ids::cmd_op, "~Op", {}},             {ids::cmd_deop, "~Deop", {}},
    {ids::cmd_kick, "~Kick", {}},
};

const MenuItem separator{ids::ctl_menu_separator, "", {}};

std::vector<MenuItem> popup_tail() {
  return {{ids::cmd_windows, "~Windows", {}},
          separator,
          {ids::cmd_copy, "~Copy", {}},
          {ids::cmd_paste, "~Paste", {}},
          {ids::cmd_stop_scroll, "S~top Scroll", {}},
          separator,
          {ids::cmd_quit, "~Quit", {}}};
}

std::vector<Menu> build_menus() {
  std::vector<Menu> menus;
  menus.push_back(
      {ids::menu_main,
       {{0, "~Server Options",
         {{ids::cmd_connect, "~Connect to server", {}},
          {ids::cmd_networks, "~Networks...", {}},
          {ids::cmd_disconnect, "~Disconnect from server", {}},
          separator,
          {ids::cmd_exit, "~Quit", {}}}},
        {0, "~Channels",
         {{ids::cmd_list_channels, "~List channels", {}},
          {ids::cmd_preferred_channels, "~Preferred channels", {}},
          {ids::cmd_join_channel, "~Join Channel", {}}}},
        {0, "~Users",
         {{ids::cmd_private_chat, "~Private Chat", {}},
          {ids::cmd_dcc_send, "DCC ~Send", {}},
          {ids::cmd_dcc_chat, "DCC ~Chat", {}},
          {ids::cmd_away, "I'm ~Away", {}},
          {ids::cmd_back, "I'm ~Back", {}}}},
        {0, "~Options",
         {{ids::cmd_setup, "~Setup", {}},
          {ids::cmd_setup2, "Setup~2", {}},
          {ids::cmd_font, "~Font", {}},
          {ids::cmd_colors, "C~olors", {}},
          {ids::cmd_save_positions, "Save ~Window Positions", {}},
          {ids::cmd_tile, "~Tile Windows", {}},
          {ids::cmd_url_window, "~URL Window", {}},
          {ids::cmd_debug_log, "~Debug Log", {}}}},
        {ids::cmd_windows, "~Windows", {}}}});

  std::vector<MenuItem> chan{{0, "~Nick Options", nick_options},
                             separator,
                             {ids::cmd_channel_options, "Channel ~Options", {}},
                             {ids::cmd_who_is_here, "Who is ~here", {}}};
  for (auto& item : popup_tail()) chan.push_back(item);
  menus.push_back({ids::menu_chan_popup, chan});

  std::vector<MenuItem> plain{{0, "~Nick Options", nick_options}, separator};
  for (auto& item : popup_tail()) plain.push_back(item);
  menus.push_back({ids::menu_popup, plain});

  menus.push_back({ids::menu_channel_list,
                   {{ids::cmd_private, "~Join", {}}, {ids::cmd_who_is_here, "~Who is here", {}}}});
  std::vector<MenuItem> who = nick_options;
  who.push_back({ids::cmd_ban, "~Ban", {}});
  menus.push_back({ids::menu_who, who});
  menus.push_back({ids::menu_url_list, {{ids::cmd_copy, "~Copy", {}}}});
  return menus;
}

}  // namespace

const Dialog* find_dialog(int id) {
  for (const auto& d : dialogs())
    if (d.id == id) return &d;
  return nullptr;
}

const std::string* find_string(int id) {
  static const std::vector<std::pair<int, std::string>> strings = {
      {50, "Black"},      {51, "Blue"},       {52, "Red"},       {53, "Pink"},
      {54, "Green"},      {55, "Cyan"},       {56, "Yellow"},    {57, "Dark Gray"},
      {58, "Dark Blue"},  {59, "Dark Red"},   {60, "Dark Pink"}, {61, "Dark Green"},
      {62, "Dark Cyan"},  {63, "Brown"},      {64, "Pale Gray"}, {65, "White"},
      {66, "Default"},
  };
  for (const auto& entry : strings)
    if (entry.first == id) return &entry.second;
  return nullptr;
}

const Menu* find_menu(int id) {
  static const std::vector<Menu> menus = build_menus();
  for (const auto& m : menus)
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace res
