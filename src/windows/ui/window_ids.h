#pragma once
// The ids by which the engine and other threads name the program's
// top-level windows (a conversation's window, a DCC dialog, a list): each
// window adopted here gets one, never reused in a run, and loses it when
// it is deleted, by whoever deletes it.
#include <QWidget>
#include <string>

#include "core/front_end.h"

namespace ui {

// Gives a top-level window of the program's own its id. User-interface thread.
WindowId adopt(QWidget* window);

// The window behind an id (nullptr when gone) and the id of a window (0
// for none). User-interface thread.
QWidget* window(WindowId id);
WindowId id_of(const QWidget* window);
// The window's title as the engine's texts are kept (bytes), empty when
// it is gone.
std::string title(WindowId id);
template <class W>
W* window_as(WindowId id) {
  return qobject_cast<W*>(window(id));
}

// Hides the window and ends its id at once (calls posted for it are
// dropped from now on); the window itself is deleted when the event loop
// is back, as it may be running one of its own handlers. User-interface
// thread.
void discard(WindowId id);

// Whether a window still has its id. Any thread.
bool exists(WindowId id);

// The window holding the keyboard focus (a conversation of the one-window
// layout when its page has it), 0 for none. Any thread.
WindowId focused_window();

namespace detail {
// Follows the keyboard focus from window to window (ui::start does it).
void track_focus();
}  // namespace detail

}  // namespace ui
