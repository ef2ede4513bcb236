#pragma once
// Shared by the files of the platform layer (pm_qt.cpp, post_queue.cpp,
// controls.cpp, dialogs.cpp); nothing else includes it.
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <unordered_map>
#include <vector>

#include "windows/pm.h"
#include "windows/ui/line_model.h"
#include "windows/ui/top_index.h"

namespace pm::detail {

// Widget: a Qt window of the program's own (adopt_window), known here only
// by its handle.
enum class Kind { Dialog, Widget, ListBox, Entry, Button, Label, Other };

struct Window {
  HWND handle = 0;
  Kind kind = Kind::Other;
  QWidget* widget = nullptr;
  WindowProc proc = nullptr;
  HWND parent = 0;  // the dialog of a control
  int id = 0;
  LineModel* model = nullptr;         // a scrollback's lines
  QAbstractItemView* view = nullptr;  // a scrollback's ScrollbackView
  TopIndexed* top = nullptr;          // the same view
  std::unordered_map<int, QTimer*> timers;
  // A list box whose items live elsewhere answers its messages here.
  std::function<MRESULT(Msg&)> list_handler;
};

// ---- the handle table (pm_qt.cpp) ----------------------------------------------
Window* find(HWND h);
// Gives w a new handle and makes it (and, for a control, its id within its
// dialog) known to every thread.
HWND register_window(Window* w);
// Takes hwnd and its controls out of the table; returns their records for
// the caller to delete.
std::vector<Window*> forget_window(HWND hwnd);
// Hands a message to the window's procedure or the control's handler.
MRESULT deliver(HWND hwnd, Msg& msg);
int screen_width();
int screen_height();
// Shows a top-level window without taking activation or focus.
void show_behind(QWidget* widget);

// ---- posting (post_queue.cpp) --------------------------------------------------
// Runs `call` on the user-interface thread from Qt's event loop, outside
// the posted-message queue (a modal box may open there).
void call_on_ui_thread(std::function<void()> call);

// ---- controls (controls.cpp) -----------------------------------------------------
MRESULT control_message(Window& w, Msg& m);

}  // namespace pm::detail
