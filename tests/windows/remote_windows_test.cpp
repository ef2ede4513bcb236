/*
 * Exercises a gate that limits how many windows open within a minute and how many are open at
 * once, and the reading of both limits from a setting. The gate is told of a window by opened();
 * may_open() only answers and counts nothing. Time moves by zclock::advance, so no test waits.
 */
#include <gtest/gtest.h>

#include "common/clock.h"
#include "windows/ui/command_ids.h"
#include "support/ui_fixture.h"
#include "windows/remote_windows.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_windows.h"

namespace {

TEST(RemoteWindowLimits, ReadFromTheSetting) {
  struct Row {
    const char* name;
    const char* setting;
    int per_minute, open_at_once;
  };
  // Each number falls back on its own default, 10 or 50, when it is missing, not a number, zero or
  // negative.
  for (const Row& r : {Row{"both", "3 7", 3, 7}, Row{"one", "4", 4, 50}, Row{"empty", "", 10, 50},
                       Row{"zero and negative", "0 -2", 10, 50}, Row{"words", "many", 10, 50}}) {
    SCOPED_TRACE(r.name);
    const RemoteWindowLimits l = parse_remote_window_limits(r.setting);
    EXPECT_EQ(l.per_minute, r.per_minute);
    EXPECT_EQ(l.open_at_once, r.open_at_once);
  }
}

class RemoteWindowGateTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    zclock::set_fake(5000);
    gate_.set_limits({3, 5});
  }
  void TearDown() override {
    // The faked clock lies outside the fixture and would stay faked for later tests.
    zclock::use_real();
    UiFixture::TearDown();
  }
  WindowId open_one() {
    const WindowId h = ui::adopt(new QWidget());
    gate_.opened(h);
    return h;
  }
  RemoteWindowGate gate_;
};

TEST_F(RemoteWindowGateTest, OpensWithinASlidingMinute) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(gate_.may_open());
    open_one();
    zclock::advance(10);
  }
  EXPECT_FALSE(gate_.may_open());
  zclock::advance(29);  // the first open was 59 s ago
  EXPECT_FALSE(gate_.may_open());
  // The opens were at 5000, 5010 and 5020. At 5060 the first is a full 60 s old and stops
  // counting.
  zclock::advance(1);
  EXPECT_TRUE(gate_.may_open());
}

TEST_F(RemoteWindowGateTest, ClosedWindowsNoLongerCountAgainstTheTotal) {
  std::vector<WindowId> open;
  for (int i = 0; i < 5; ++i) {
    open.push_back(open_one());
    // More than a minute apart, so only the total of five can refuse.
    zclock::advance(61);
  }
  EXPECT_FALSE(gate_.may_open());
  // The gate gets no call about this; it notices the closed window itself.
  ui::discard(open[2]);
  EXPECT_TRUE(gate_.may_open());
}

TEST_F(RemoteWindowGateTest, TellsOnceAMinute) {
  EXPECT_TRUE(gate_.tell_now());
  zclock::advance(59);
  // A refused call does not restart the minute, as the next second shows.
  EXPECT_FALSE(gate_.tell_now());
  zclock::advance(1);
  EXPECT_TRUE(gate_.tell_now());
}

}  // namespace
