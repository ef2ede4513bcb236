#include "lists/ui/list_windows.h"

#include "lists/ui/channel_list_window.h"
#include "lists/ui/channel_options.h"
#include "lists/ui/task_list.h"
#include "lists/ui/who_is_here.h"
#include "lists/window_list.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/ui_windows.h"

void register_list_windows() {
  CommandServices& services = ui_windows().command_services;
  services.channel_list = open_channel_list_window;
  services.who_is_here = open_who_is_here;
  services.window_list = open_window_list;
  services.url_list = open_url_list_window;
  services.show_list_window = show_list_window;
  services.add_tasklst_items = add_tasklst_items;
  services.channel_options = open_channel_options;
  services.forget_channel_options = post_forget_replies;
  services.ask_channel_search = ask_channel_search;
}
