#pragma once
// The user interface's windows that code beyond their own names (the first
// network's general window, the list windows), the saved places of the
// lists, the one-window layout, and the services the chat commands call:
// one object, held by the Qt front end and reached as ui_windows().
#include <atomic>
#include <optional>

#include <QPointer>

#include "core/front_end.h"
#include "windows/ui/command_services.h"
#include "windows/ui/window_places.h"

class Session;

namespace one_window {
class MainWindow;
}

struct UiWindows {
  // The ids of the windows the front end reports to, 0 while closed.
  // Other threads read these.
  std::atomic<WindowId> general_window{0};  // the first network's
  std::atomic<WindowId> window_list{0};
  std::atomic<WindowId> url_list{0};
  std::atomic<WindowId> channel_list{0};
  // The network whose channels the Channel List shows (nullptr: the first).
  std::atomic<Session*> listed_network{nullptr};

  // Where the Window List and the URL List open: the built-in places until
  // the settings file or Save Window Positions gives others.
  ui::Place window_list_place{28, 30, 127, 162};
  ui::Place url_list_place{68, 30, 167, 162};

  // The placing of a new chat window that has no saved position (the
  // general window's code fills it in).
  void (*place_new_chat_window)(WindowId window, bool in_front) = nullptr;

  // The one-window layout: whether it is on (read from the settings at the
  // first question, or set), and its main window while it exists.
  std::optional<bool> one_window_layout;
  QPointer<one_window::MainWindow> one_window_main;

  CommandServices command_services;
};

// The Qt front end's windows. Any thread, once the Qt front end is
// installed (start_user_interface); without it the program stops.
UiWindows& ui_windows();
