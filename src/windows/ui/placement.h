#pragma once
// Where chat windows go on the screen: new windows without a saved position
// cascade (each offset from the last, wrapping inside the screen), chat windows at a size
// where 80 characters fit in the text area; "Tile Windows" shares the
// screen out by the windows' frames, so no title bar leaves the screen and
// no window covers another.
#include <QMargins>
#include <QRect>
#include <vector>

#include "core/front_end.h"

// The frame rectangle of the k-th cascaded window of frame size `frame`
// inside `area`, offset by `step` from the one before.
QRect cascade_frame(const QRect& area, const QSize& frame, int k, int step);
// n frame rectangles that share `area` in a grid, row by row.
std::vector<QRect> tile_frames(const QRect& area, int n);

// The hook the registry calls for a new chat window (placement only; it is
// shown afterwards). New chat and general windows without a saved position
// share one cascade, and each takes a place where no title bar is hidden
// when one of the next places allows: a window opened in front covers no
// shown window's, one opened behind (something remote opened it) keeps
// its own in sight.
void place_new_chat_window_ui(WindowId window, bool in_front = true);
// The same for a network's general window, at the size it has.
void place_new_general_window(WindowId window);
// Tiles the given top-level windows, in order.
void tile_windows(const std::vector<WindowId>& windows);
// Restarts the cascade at the area's corner (tests).
void reset_cascade();
