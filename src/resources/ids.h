#pragma once
// Every id of the program with its number: custom messages, action codes,
// dialog templates, controls, menus and menu commands. Defined once here.
#include <cstdint>

#include "windows/pm.h"

namespace ids {

// ---- custom window messages -------------------------------------------------
// Those to the main frame that concern one network carry its Session* in
// the second parameter.
enum : std::uint32_t {
  msg_nick_list = 621,
  msg_set_item_text = 624,
  msg_private_line = 640,
  msg_dcc_chat_accept = 724,
  msg_title_suffix = 728,
  msg_open_window = 746,
  msg_refresh_window_list = 752,
  msg_channel_list_line = 755,
  msg_dcc_receive_offer = 912,
  msg_connection_lost = 913,
  msg_nick_changed = 1608,  // text "old new": a private window follows the nickname
  msg_deferred_line = 1609,  // mp1 the number of a line the Qt front end keeps until its window is open
  msg_line_shown = 1640,    // mp1 bit 1: a highlight, bit 2: a private message; text: the line
  msg_networks_changed = 1641,  // titles follow the networks connected and their names
  msg_members_changed = 1642,   // text: a channel whose people's marks or details changed
  msg_channel_options = 1650,   // to Channel Options: the replies to its queries (four in a row)
  msg_dcc_status = 1660,        // to a DCC status dialog: mp1 the item (dcc_item), text its new text
};

// action codes carried in the first parameter
enum : int {
  nick_remove = 622,
  nick_add = 623,
  nick_rename = 751,
  open_for_remote = 1610,  // msg_open_window: a window the server's event asks for
};

// ---- dialog templates ---------------------------------------------------------
enum : int {
  dlg_chat = 200,
  dlg_prodinfo = 265,
  dlg_general = 272,
};

// ---- controls -------------------------------------------------------------------
enum : int {
  DID_OK = 1,
  DID_CANCEL = 2,
  ctl_send = 1,          // invisible default button of a chat window
  ctl_scrollback = 273,
  ctl_input = 274,
  ctl_title_field = 618,  // msg_title_suffix: the title's text after the name
  ctl_prod_bitmap = 264,
  ctl_prod_name = 266,
  ctl_prod_line1 = 268,
  ctl_prod_line2 = 280,
  ctl_prod_version = 279,
  ctl_menu_separator = 625,
  msgbox_id = 263,
};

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

// ---- menu commands (WM_COMMAND) -------------------------------------------------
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
