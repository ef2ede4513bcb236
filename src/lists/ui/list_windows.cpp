#include "lists/ui/list_windows.h"

#include "lists/ui/channel_list_window.h"
#include "lists/ui/channel_options.h"
#include "lists/ui/task_list.h"
#include "lists/ui/who_is_here.h"
#include "lists/window_list.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/ui_windows.h"

void register_list_windows() {
  ui_windows().command_services.channel_list = open_channel_list_window;
  ui_windows().command_services.who_is_here = open_who_is_here;
  ui_windows().command_services.window_list = open_window_list;
  ui_windows().command_services.url_list = open_url_list_window;
  ui_windows().command_services.show_list_window = show_list_window;
  ui_windows().command_services.add_tasklst_items = add_tasklst_items;
  ui_windows().command_services.channel_options = open_channel_options;
  ui_windows().command_services.forget_channel_options = post_forget_replies;
  ui_windows().command_services.ask_channel_search = ask_channel_search;
}
