// The scrollback view measures a line only when it is shown and keeps its
// height, and moves the screen by the height of new lines instead of
// painting it all again. These check what a person would see go wrong if
// that bookkeeping slipped: a line wrapped for an old width or font, lines
// that arrived while the window was hidden, a screen that no longer shows
// what a full paint would.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QWindow>

#include "chat_fixture.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/registry.h"
#include "windows/ui/colour_delegate.h"
#include "windows/features.h"
#include "config/settings.h"

namespace {

class ScrollbackViewTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    settings().timestamps.store(1);
  }
  // Lets the event loop run long enough for several screen frames.
  static void frames(int ms = 120) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(2);
    }
  }
  static std::string words(int n, const std::string& who = "<bob>") {
    std::string line = who;
    for (int i = 0; i < n; ++i) line += " word" + std::to_string(i);
    return line;
  }
  static QWidget* window_of(Conversation* rec) { return ui::window(rec->window.load()); }
  static void show(Conversation* rec, int cx, int cy) {
    window_of(rec)->show();
    window_of(rec)->resize(cx, cy);
    frames(60);
  }
};

// A line measured at one width and font and then shown at another has the
// height a view that never saw it gives it.
TEST_F(ScrollbackViewTest, KeptHeightsFollowTheWidthAndTheFont) {
  const std::string line = words(45);
  Conversation* kept = open_window("#kept");
  print_msg(0, kept, line);
  ui::process_posted();
  show(kept, 700, 400);
  const QFont normal = scrollback(kept)->font();
  QFont bigger = normal;
  bigger.setPointSizeF(normal.pointSizeF() + 6);
  const struct {
    const char* name;
    int width;
    const QFont* font;
  } steps[] = {
      {"narrower", 260, &normal},      {"wide again", 700, &normal},
      {"bigger font", 700, &bigger},   {"bigger font, narrower", 260, &bigger},
      {"font back, wide", 700, &normal},
  };
  int fresh_count = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    window_of(kept)->resize(step.width, 400);
    scrollback(kept)->setFont(*step.font);
    frames(60);
    Conversation* fresh = open_window("#fresh" + std::to_string(fresh_count++));
    scrollback(fresh)->setFont(*step.font);
    show(fresh, step.width, 400);
    print_msg(0, fresh, line);
    ui::process_posted();
    frames(60);
    const auto height = [](Conversation* rec) {
      ScrollbackView* view = scrollback(rec);
      return view->visualRect(view->model()->index(0, 0)).height();
    };
    ASSERT_EQ(scrollback(fresh)->viewport()->width(), scrollback(kept)->viewport()->width());
    EXPECT_EQ(height(kept), height(fresh));
    EXPECT_GT(height(kept), 0);
  }
}

// Lines that reach a hidden window are measured when it is shown, and the
// newest is in view, whatever the scrollback holds.
TEST_F(ScrollbackViewTest, LinesThatArriveWhileHiddenEndAtTheBottomWhenShown) {
  settings().scrollback_lines.store(5000);
  Conversation* chan = open_window("#hidden");
  show(chan, 500, 300);
  window_of(chan)->hide();
  for (int i = 0; i < 700; ++i) print_msg(0, chan, i % 7 ? "<bob> line " + std::to_string(i) : words(30));
  print_msg(0, chan, "<bob> the newest line");
  ui::process_posted();
  window_of(chan)->show();
  frames();
  ScrollbackView* view = scrollback(chan);
  const int count = view->model()->rowCount();
  ASSERT_EQ(count, 701);
  const QRect last = view->visualRect(view->model()->index(count - 1, 0));
  EXPECT_GE(last.top(), 0);
  EXPECT_LE(last.bottom(), view->viewport()->height());
  EXPECT_GT(scrollback(chan)->top_row(), 650);
}

// Lines arriving in bursts, a selection among them: the screen, moved by
// the new lines' height frame after frame, shows what painting the whole
// view from scratch shows.
TEST_F(ScrollbackViewTest, TheMovedScreenIsWhatAFullPaintShows) {
  settings().show_colors.store(1);
  Conversation* chan = open_window("#moving");
  show(chan, 520, 300);
  ScrollbackView* view = scrollback(chan);
  for (int burst = 0; burst < 8; ++burst) {
    for (int i = 0; i < 1 + burst % 3; ++i) {
      const int n = burst * 10 + i;
      if (n % 3 == 0)
        print_msg(0, chan, words(12 + n % 9));
      else if (n % 3 == 1)
        print_msg(0, chan, "<carol> \x03" "4red\x03 and \x02" "bold\x02 line " + std::to_string(n));
      else
        print_msg(0, chan, "<dave> short " + std::to_string(n));
    }
    ui::process_posted();
    if (burst == 4) fill(chan, {}, {6});
    frames(50);
  }
  QWidget* window = window_of(chan);
  const QImage on_screen = window->screen()->grabWindow(window->winId()).toImage();
  if (on_screen.isNull()) GTEST_SKIP() << "this platform cannot read a window's pixels";
  const QRect area(view->viewport()->mapTo(window, QPoint(0, 0)), view->viewport()->size());
  const QImage moved = on_screen.copy(area).convertToFormat(QImage::Format_RGB32);
  const QImage painted = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(moved.size(), painted.size());
  EXPECT_TRUE(moved == painted);
}

// The current line (where a click left it) trimmed from the front of a
// stopped scrollback: the view stays where the person left it.
TEST_F(ScrollbackViewTest, TrimmingTheCurrentLineLeavesTheViewWhereItWas) {
  settings().scrollback_lines.store(60);
  Conversation* chan = open_window("#trim");
  show(chan, 500, 300);
  for (int i = 0; i < 60; ++i) print_msg(0, chan, "<bob> line " + std::to_string(i));
  ui::process_posted();
  frames(60);
  ScrollbackView* view = scrollback(chan);
  view->selectionModel()->setCurrentIndex(view->model()->index(0, 0), QItemSelectionModel::NoUpdate);
  // Making the oldest line current scrolled up to it; the person scrolls
  // back down.
  view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  frames(60);
  const int top = scrollback(chan)->top_row();
  ASSERT_GT(top, 30);
  scrollback(chan)->set_stop_scroll(true);
  for (int i = 60; i < 65; ++i) print_msg(0, chan, "<bob> line " + std::to_string(i));
  ui::process_posted();
  frames(60);
  // Five lines went from the front; the same lines are still in view.
  EXPECT_EQ(scrollback(chan)->top_row(), top - 5);
  scrollback(chan)->set_stop_scroll(false);
}

// New lines follow the newest only while the view is at the bottom: a
// person reading back keeps the lines in view (the unread marker in the
// title says more came), and scrolling down again follows once more.
// Stop Scroll still keeps even a view at the bottom where it is.
TEST_F(ScrollbackViewTest, NewLinesMoveTheViewOnlyWhileItIsAtTheBottom) {
  settings().unread_marks.store(1);
  enum class Reader { at_bottom, scrolled_back, scrolled_back_then_down };
  const struct {
    const char* name;
    Reader reader;
    bool stop_scroll;
    bool follows;
  } cases[] = {
      {"at the bottom", Reader::at_bottom, false, true},
      {"reading back", Reader::scrolled_back, false, false},
      {"back down again", Reader::scrolled_back_then_down, false, true},
      {"stop scroll at the bottom", Reader::at_bottom, true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Conversation* chan = open_window("#back" + std::to_string(n++));
    show(chan, 500, 300);
    window_of(chan)->activateWindow();
    for (int i = 0; i < 80; ++i) print_msg(0, chan, "<bob> line " + std::to_string(i));
    ui::process_posted();
    frames(60);
    QScrollBar* bar = scrollback(chan)->verticalScrollBar();
    if (c.reader != Reader::at_bottom) {
      bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    }
    if (c.reader == Reader::scrolled_back_then_down) bar->triggerAction(QAbstractSlider::SliderToMaximum);
    scrollback(chan)->set_stop_scroll(c.stop_scroll);
    frames(60);
      const int top = scrollback(chan)->top_row();
    for (int i = 80; i < 90; ++i) print_msg(0, chan, "<bob> line " + std::to_string(i));
    ui::process_posted();
    frames(60);
    if (c.follows)
      EXPECT_EQ(scrollback(chan)->top_row(), top + 10);
    else
      EXPECT_EQ(scrollback(chan)->top_row(), top);
    if (c.reader == Reader::scrolled_back && window_of(chan)->isActiveWindow())
      EXPECT_EQ(title_of(chan->window.load()).rfind(unseen_marker, 0), 0u);
    scrollback(chan)->set_stop_scroll(false);
  }
}

// A highlight is drawn in the highlight colour as well as bold (a font
// without a bold face would show no difference otherwise); other lines
// keep the text colour, and colour codes keep their own colours.
TEST_F(ScrollbackViewTest, HighlightsAreColouredAsWellAsBold) {
  settings().show_colors.store(1);
  const std::string stamp = "[12:00] ";
  const struct {
    const char* name;
    std::string text;
    LineLook look;
    bool in_highlight_colour;
  } cases[] = {
      {"plain line", "<bob> nothing for you here", {}, false},
      {"highlight", "<bob> flooded: look at this", {true}, true},
      {"stamped highlight", stamp + "<bob> flooded: look", {true, stamp.size()}, true},
      {"stamped plain line", stamp + "<bob> hello all", {false, stamp.size()}, false},
      {"highlight in colour codes", "\x03" "12<bob> all blue, flooded", {true}, false},
  };
  Conversation* chan = open_window("#marks");
  show(chan, 600, 300);
  for (const auto& c : cases) window(chan)->append_line(c.text, c.look);
  frames(60);
  ScrollbackView* view = scrollback(chan);
  const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor wanted = highlight_colour(view->palette().color(QPalette::Base));
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect rect = view->visualRect(view->model()->index(row++, 0)) & shown.rect();
    int in_colour = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x)
        if (QColor(shown.pixel(x, y)) == wanted) ++in_colour;
    EXPECT_EQ(in_colour > 0, c.in_highlight_colour) << in_colour << " pixels";
  }
}

}  // namespace
