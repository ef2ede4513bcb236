/*
 * Checks how printed text reaches a conversation's scrollback: where a long line is split, which
 * lines are hidden, how many are kept, which window gets them and whether any is lost. The
 * wrapping cases call wrap_line() directly; the others print into a conversation and read back
 * what its window holds. Printed lines can be work posted to the UI thread, so several tests run
 * ui::process_posted() before they look.
 */
#include <gtest/gtest.h>

#include <thread>

#include "windows/ui/command_ids.h"
#include "support/ui_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/window_places.h"
#include "windows/features.h"
#include "windows/output.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/scrollback_view.h"
#include "config/settings.h"

namespace {

// `name` becomes part of the GoogleTest test name, so it must be unique and hold only letters,
// digits and underscores.
struct WrapCase {
  const char* name;
  std::string text;
  int width;
  std::vector<std::string> pieces;
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, SplitsAtTheRightBlank) {
  EXPECT_EQ(wrap_line(GetParam().text, GetParam().width), GetParam().pieces);
}

// A piece may hold width - 2 characters: at width 11 the 9 of "abc defgh" fit, while at width 12
// the 11 of "abcd efghij" exceed 10 and split. The blank at the split is dropped, and it may stand
// just past the limit: at width 7, "aa bb" ends at the blank in position 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(
        WrapCase{"exactly_w_minus_2_is_one_line", "abc defgh", 11, {"abc defgh"}},
        WrapCase{"w_minus_1_splits", "abcd efghij", 12, {"abcd", "efghij"}},
        WrapCase{"w_minus_1_without_blank_stays_whole", "abcdefghijk", 12, {"abcdefghijk"}},
        WrapCase{"blank_only_at_position_0_stays_whole", " abcdefghijklmn", 10,
                 {" abcdefghijklmn"}},
        WrapCase{"first_blank_beyond_the_width_splits_there", "abcdefghijkl mn", 10,
                 {"abcdefghijkl", "mn"}},
        WrapCase{"further_blanks_lead_the_next_piece", "abcdefgh   ij", 10,
                 {"abcdefgh", "  ij"}},
        WrapCase{"long_line_wraps_repeatedly", "aa bb cc dd ee ff", 7,
                 {"aa bb", "cc dd", "ee ff"}},
        WrapCase{"trailing_blank_after_split_leaves_nothing", "abcdefgh ", 8, {"abcdefgh"}}),
    [](const auto& info) { return std::string(info.param.name); });

class OutputTest : public UiFixture {};

TEST_F(OutputTest, DropsTheLineFeedAndHidesVeryShortLines) {
  print_msg(0, general(), "abc\n");
  print_msg(0, general(), "ab\n");
  // The literal is in two parts because "\x034" would be read as one hex escape. The colour code
  // takes "4,12" and leaves the blank after it.
  print_msg(0, general(), "\x03" "4,12 5 apples\x02!");
  EXPECT_EQ(lines(general()), (std::vector<std::string>{"abc", " 5 apples!"}));
}

TEST_F(OutputTest, ScrollbackKeeps201LinesUnlessSetOtherwise) {
  Conversation* chan = open_window("#zolvo");
  for (int i = 1; i <= 202; ++i) print_msg(0, chan, "line " + std::to_string(i));
  auto shown = lines(chan);
  ASSERT_EQ(shown.size(), 201u);
  EXPECT_EQ(shown.front(), "line 2");
  EXPECT_EQ(shown.back(), "line 202");

  // The scrollback_lines setting moves the limit; lowering it trims the
  // oldest lines with the next one shown.
  settings().scrollback_lines.store(203);
  for (int i = 203; i <= 206; ++i) print_msg(0, chan, "line " + std::to_string(i));
  shown = lines(chan);
  ASSERT_EQ(shown.size(), 203u);
  EXPECT_EQ(shown.front(), "line 4");
  settings().scrollback_lines.store(2);
  print_msg(0, chan, "line 207");
  EXPECT_EQ(lines(chan), (std::vector<std::string>{"line 206", "line 207"}));
  settings().scrollback_lines.store(201);
}

TEST_F(OutputTest, ClosedWindowLinesGoToTheGeneralWindow) {
  Conversation* chan = open_window("#gone");
  chan->window.store(0);
  print_msg(0, chan, "still here");
  EXPECT_EQ(lines(general()), std::vector<std::string>{"still here"});
}

TEST_F(OutputTest, StopScrollKeepsThePosition) {
  ChatWindow* window = ChatWindow::of(ui_windows().general_window);
  ui::show_behind(window);
  ScrollbackView* view = window->scrollback();
  view->set_stop_scroll(true);
  for (int i = 0; i < 100; ++i) print_msg(0, general(), "held line " + std::to_string(i));
  ui::process_posted();
  EXPECT_EQ(view->top_row(), 0);

  // The view is expected to move with the next line printed, not by this call alone.
  view->set_stop_scroll(false);
  print_msg(0, general(), "and now it follows");
  ui::process_posted();
  EXPECT_GT(view->top_row(), 50);
}

TEST_F(OutputTest, PrintUserMsgHasTheLineAtOnce) {
  // Nothing runs the posted work before the read below, so the line must already be there.
  print_user_msg(1, general(), "sent directly");
  EXPECT_EQ(scrollback_lines(ui_windows().general_window), std::vector<std::string>{"sent directly"});
}

// Lines from several threads all arrive, each thread's in its own order.
TEST_F(OutputTest, ProducersOnManyThreadsLoseNothing) {
  Conversation* chan = open_window("#busy");
  // Wide enough that "t3 2999" stays whole; a split would part the thread's digit from its number.
  chan->width.store(200);
  // Keep the scrollback from dropping lines before the test has read them.
  settings().scrollback_lines.store(1'000'000);
  constexpr int threads = 4, per_thread = 3000;
  std::vector<std::thread> producers;
  std::atomic<int> done{0};
  for (int t = 0; t < threads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i)
        print_msg(0, chan, "t" + std::to_string(t) + " " + std::to_string(i));
      done.fetch_add(1);
    });
  std::vector<int> last(threads, -1);
  int seen = 0;
  ChatWindow* window = ChatWindow::of(chan->window.load());
  auto collect = [&] {
    // Read what arrived since the last look, before the scrollback drops it.
    ui::process_posted();
    for (const std::string& item : scrollback_lines(chan->window.load())) {
      // One digit names the thread, so `threads` can't exceed 10.
      int t = item[1] - '0';
      int i = std::stoi(item.substr(3));
      // Starting from -1, each thread's next number must be last + 1. A gap fails at once, and a
      // late, lower number is skipped and leaves `seen` short of 12,000.
      if (i > last[t]) {
        EXPECT_EQ(i, last[t] + 1) << "thread " << t;
        last[t] = i;
        ++seen;
      }
    }
    window->clear_lines();
  };
  while (done.load() < threads) collect();
  for (auto& p : producers) p.join();
  // Picks up lines printed after the loop's last look.
  collect();
  EXPECT_EQ(seen, threads * per_thread);
}

}  // namespace
