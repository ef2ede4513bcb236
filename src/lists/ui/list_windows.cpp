/*
 * Stores the functions that open or serve the list windows in command_services, where the chat
 * commands find them; it must run before such a command is used.
 */
#include "lists/ui/list_windows.h"

#include "lists/ui/channel_list_window.h"
#include "lists/ui/who_is_here.h"
#include "lists/window_list.h"
#include "windows/ui/chat_commands.h"

void register_list_windows() {
  command_services.channel_list = open_channel_list_window;
  command_services.who_is_here = open_who_is_here;
  command_services.task_list = TaskLstProc;
  command_services.add_tasklst_items = add_tasklst_items;
  command_services.channel_options = ChanOptProc;
  command_services.ask_channel_search = ask_channel_search;
}
