#include "windows/ui/placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "config/hooks.h"
#include "windows/registry.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/one_window.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/window_ids.h"

namespace {

int cascade_count = 0;

QRect usable_area() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The frame the window manager adds around a window. Before a window is
// first shown it has none yet, so a shown window of ours tells, else a
// usual title bar and border.
QMargins frame_margins(QWidget* w) {
  auto of = [](QWidget* x) {
    const QRect f = x->frameGeometry(), g = x->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                    f.bottom() - g.bottom());
  };
  if (w->isVisible() && of(w) != QMargins()) return of(w);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && of(top) != QMargins()) return of(top);
  return QMargins(4, 26, 4, 4);
}

// Outer size of a chat window whose text area shows 80 characters, by the
// width rule and by the real font, whichever needs more.
QSize chat_size(QWidget* window) {
  constexpr int border = 4;  // the window's own border
  int cx = 80 * std::max(avg_char_width(), 1) + 20 + 2 * border;
  int cy = 320;
  if (auto* list = window->findChild<ScrollbackView*>()) {
    const QFontMetrics fm(list->font());
    const int scroll = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int text = fm.horizontalAdvance(QString(80, QLatin1Char('n'))) + scroll + 2 * list->frameWidth() + 6;
    cx = std::max(cx, text + 14 + 2 * border);
    cy = std::max(cy, fm.lineSpacing() * 20 + 70);
  }
  const QRect area = usable_area();
  return {std::min(cx, area.width()), std::min(cy, area.height())};
}

void place_frame(QWidget* w, const QRect& frame) {
  // A conversation of the one-window layout has its place there.
  if (one_window::docks(w)) return;
  const QMargins m = frame_margins(w);
  w->setGeometry(frame.marginsRemoved(m));
}

// The title bar of a shown window: what a window opened on top of it must
// leave in sight, so that the one below can still be seen and taken.
QRect title_strip(QWidget* w) {
  const QRect g = w->geometry();
  const QMargins m = frame_margins(w);
  return QRect(g.left() - m.left(), g.top() - m.top(), g.width() + m.left() + m.right(), m.top());
}

// How many title bars a new window at `frame` would hide: in front, those
// of the shown windows it covers; opened behind the others, its own, when
// a shown window covers it.
int title_bars_covered(const QRect& frame, QWidget* placed, bool in_front) {
  const QMargins m = frame_margins(placed);
  const QRect own_bar(frame.topLeft(), QSize(frame.width(), m.top()));
  int covered = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == placed || !top->isVisible() || top->isMinimized() || top->isModal()) continue;
    const Qt::WindowType type = top->windowType();
    if (type != Qt::Window && type != Qt::Dialog) continue;
    if (in_front ? frame.intersects(title_strip(top))
                 : own_bar.intersects(top->geometry().marginsAdded(frame_margins(top))))
      ++covered;
  }
  return covered;
}

// A new window of inner size `inner` goes to the next place of the one
// cascade all new windows share, general and chat windows alike: the
// first of the next places where no title bar is hidden (a window opened
// in front hides none of the shown ones', one opened behind keeps its own
// in sight), else the one of them that hides the fewest.
void place_in_cascade(QWidget* w, const QSize& inner, bool in_front) {
  const QMargins m = frame_margins(w);
  const QSize frame = inner.grownBy(m);
  const int step = std::max(m.top(), 24);
  const QRect area = usable_area();
  constexpr int looks = 64;
  int best = 0, fewest = -1;
  for (int k = 0; k < looks && fewest != 0; ++k) {
    const int covered =
        title_bars_covered(cascade_frame(area, frame, cascade_count + k, step), w, in_front);
    if (fewest < 0 || covered < fewest) {
      best = k;
      fewest = covered;
    }
  }
  place_frame(w, cascade_frame(area, frame, cascade_count + best, step));
  cascade_count += best + 1;
}

}  // namespace

QRect cascade_frame(const QRect& area, const QSize& frame, int k, int step) {
  step = std::max(step, 1);
  const int room_x = std::max(area.width() - frame.width(), 0);
  const int room_y = std::max(area.height() - frame.height(), 0);
  // Steps that fit down the screen before the cascade starts again at the
  // top, each round a little further right.
  const int per_round = std::max(room_y / step + 1, 1);
  const int i = k % per_round;
  const int round = k / per_round;
  const int x = room_x == 0 ? 0 : (i * step + round * 3 * step) % (room_x + 1);
  const int y = std::min(i * step, room_y);
  return QRect(area.topLeft() + QPoint(x, y), frame.boundedTo(area.size()));
}

std::vector<QRect> tile_frames(const QRect& area, int n) {
  std::vector<QRect> cells;
  if (n <= 0) return cells;
  const int cols = int(std::ceil(std::sqrt(double(n))));
  const int rows = (n + cols - 1) / cols;
  for (int k = 0; k < n; ++k) {
    const int r = k / cols, c = k % cols;
    // The last row shares the full width among the windows it holds.
    const int in_row = r == rows - 1 ? n - r * cols : cols;
    const int x0 = area.left() + area.width() * c / in_row;
    const int x1 = area.left() + area.width() * (c + 1) / in_row;
    const int y0 = area.top() + area.height() * r / rows;
    const int y1 = area.top() + area.height() * (r + 1) / rows;
    cells.emplace_back(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
  }
  return cells;
}

void place_new_chat_window_ui(WindowId window, bool in_front) {
  if (QWidget* w = ui::window(window)) place_in_cascade(w, chat_size(w), in_front);
}

void place_new_general_window(WindowId window) {
  if (QWidget* w = ui::window(window))
    place_in_cascade(w, w->size().boundedTo(usable_area().size()), true);
}

void tile_windows(const std::vector<WindowId>& windows) {
  std::vector<QWidget*> shown;
  for (WindowId id : windows)
    if (QWidget* w = ui::window(id)) shown.push_back(w);
  const std::vector<QRect> cells = tile_frames(usable_area(), int(shown.size()));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown[i]->setWindowState(shown[i]->windowState() & ~Qt::WindowMinimized);
    place_frame(shown[i], cells[i]);
    shown[i]->raise();
  }
}

void reset_cascade() { cascade_count = 0; }
