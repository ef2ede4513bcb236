#include "resources/resources.h"

#include "common/version.h"
#include "resources/ids.h"

namespace res {
namespace {

using K = Kind;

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
      {ids::dlg_prodinfo, "Product Information", 300, 180, false,
       {{K::Bitmap, ids::ctl_prod_bitmap, ""},
        {K::Label, ids::ctl_prod_name, "Zolvo"},
        {K::Label, ids::ctl_prod_line1, "A simple and fully functional"},
        {K::Label, ids::ctl_prod_line2, std::string("IRC client for ") + product::platform},
        {K::Label, ids::ctl_prod_version, std::string("Version ") + product::version},
        {K::DefaultButton, ids::DID_OK, "~OK"}}},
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

const Menu* find_menu(int id) {
  static const std::vector<Menu> menus = build_menus();
  for (const auto& m : menus)
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace res
