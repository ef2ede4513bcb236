#pragma once
// Where a top-level window is and how it comes forward. A place is as the
// settings file keeps it: x and y of the window's lower-left corner from
// the screen's lower-left, and its size, without the window manager's
// frame, so that a saved place comes back unchanged.
#include <QWidget>

namespace ui {

struct Place {
  int x = 0, y = 0, cx = 0, cy = 0;
};

Place place_of(const QWidget* window);
// Moves and sizes the window (either alone when asked).
enum class Placing { move_and_size, move, size };
void put(QWidget* window, const Place& place, Placing what = Placing::move_and_size);

// Shows a window behind the active one, leaving the keyboard focus where it is.
void show_behind(QWidget* window);
// Restores, raises and activates a window; a conversation of the
// one-window layout becomes the one shown.
void bring_forward(QWidget* window);
// Restores and raises it without taking the focus.
void bring_back(QWidget* window);

// The width a top-level window needs to show `title` whole beside the
// window manager's buttons, from the real font's metrics.
int title_width(const QString& title);
// Keeps a top-level window at least as wide as its title needs, now and
// whenever the title changes.
void fit_to_title(QWidget* window);

int screen_width();
int screen_height();

}  // namespace ui
