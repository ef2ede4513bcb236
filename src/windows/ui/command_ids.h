#pragma once
// The menus and the commands their items and keys carry, by number: one
// name for each, shared by the menus (menus.cpp), the chat windows'
// commands (chat_commands.cpp), the lists and the tests.

namespace ids {

// A separator in a menu's list of commands (menus.h, last_popup_items).
constexpr int ctl_menu_separator = 625;

// ---- menus ----------------------------------------------------------------------
enum : int {
  menu_main = 256,
  menu_frame = 256,
  menu_chan_popup = 291,
  menu_popup = 205,
  menu_channel_list = 285,
  menu_who = 282,
  menu_url_list = 754,
};

// ---- menu commands -------------------------------------------------
enum : int {
  cmd_send = 1,
  cmd_escape = 2,
  cmd_quit = 201,
  cmd_ban = 270,
  cmd_who_is_here = 202,
  cmd_channel_options = 203,
  cmd_op = 267,
  cmd_deop = 268,
  cmd_kick = 269,
  cmd_private = 277,
  cmd_whois = 278,
  cmd_ping = 283,
  cmd_version = 284,
  cmd_debug_replay = 287,
  cmd_save_positions = 288,
  cmd_preferred_channels = 290,
  cmd_connect = 305,
  cmd_list_channels = 402,
  cmd_disconnect = 607,
  cmd_tile = 610,
  cmd_font = 620,
  cmd_setup = 713,
  cmd_dcc_send_nick = 721,
  cmd_stop_scroll = 723,
  cmd_dcc_chat_nick = 725,
  cmd_copy = 739,
  cmd_paste = 740,
  cmd_private_chat = 744,
  cmd_dcc_chat = 745,
  cmd_join_channel = 746,
  cmd_dcc_send = 747,
  cmd_windows = 752,
  cmd_url_window = 753,
  cmd_setup2 = 756,
  cmd_colors = 1000,
  cmd_back = 1005,
  cmd_away = 1006,
  cmd_debug_log = 1007,
  cmd_exit = 1020,
  cmd_networks = 1021,
};

}  // namespace ids
