#pragma once
// What the chat commands call on in code that lives elsewhere.
#include "core/front_end.h"

namespace ui {
struct Place;
}

class QDialog;
class Session;

struct Conversation;
struct ConnectionTarget;

// The windows, dialogs and workers that some commands open or start and
// that live with their own code. Each registers itself here when the
// program starts; a command whose service is missing still does the rest
// of its work.
struct CommandServices {
  // Opens the Channel List window; its id.
  WindowId (*channel_list)() = nullptr;
  // Opens a channel's "Who is here" window; its id.
  WindowId (*who_is_here)(Conversation& channel) = nullptr;
  // Open a fresh Window List or URL List, not yet shown; its id.
  WindowId (*window_list)() = nullptr;
  WindowId (*url_list)() = nullptr;
  // Refills an open Window List.
  void (*add_tasklst_items)(WindowId list) = nullptr;
  // Shows a list window at its saved place, big enough for a dozen lines.
  void (*show_list_window)(WindowId window, const ui::Place& saved) = nullptr;
  // Opens and shows a channel's Channel Options; its id.
  WindowId (*channel_options)(Conversation& channel) = nullptr;
  // Before a Channel Options' queries go out again, it forgets the replies.
  void (*forget_channel_options)(WindowId options) = nullptr;
  // Open a fresh Setup or Setup 2 dialog, modeless.
  QDialog* (*setup)() = nullptr;
  QDialog* (*setup2)() = nullptr;
  // Opens the DCC Send dialog for the network.
  void (*dcc_send)(Session& session) = nullptr;
  // Runs the connection dialog modally for the network it names.
  void (*connection)(ConnectionTarget target) = nullptr;
  void (*colors)() = nullptr;  // modal
  // Opens the Network List for the window's network.
  void (*network_list)(Session& session) = nullptr;
  // Runs the channel search criteria dialog; true when the user confirmed.
  bool (*ask_channel_search)(Session& session) = nullptr;
  void (*change_font)(WindowId chat) = nullptr;
  // Starts the replay of "debug.log" on a thread of its own.
  void (*start_debug_replay)(Session& session) = nullptr;
  // Starts an outgoing DCC chat with the nickname in the DCC hand-off
  // fields, on a thread of its own.
  void (*start_dcc_chat_out)(Session& session) = nullptr;
};
