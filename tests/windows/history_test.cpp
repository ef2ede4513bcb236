#include <QTest>

#include "chat_fixture.h"

namespace {

// The history is one ring of 41 lines for all windows, walked with Up and
// Down, or Ctrl+Up and Ctrl+Down, in any chat window's input line.
class HistoryTest : public ChatFixture, public ::testing::WithParamInterface<Qt::KeyboardModifier> {
 protected:
  std::string back(Conversation* rec) {
    QTest::keyClick(input(rec), Qt::Key_Up, GetParam());
    return input_text(rec);
  }
  std::string forward(Conversation* rec) {
    QTest::keyClick(input(rec), Qt::Key_Down, GetParam());
    return input_text(rec);
  }
};

TEST_P(HistoryTest, EnteredLinesComeBackNewestFirstAndTheRingWraps) {
  connect();
  Conversation* chan = open_window("#hist");
  for (const char* line : {"one", "two", "three"}) {
    QTest::keyClicks(input(chan), line);
    QTest::keyClick(input(chan), Qt::Key_Return);
  }
  EXPECT_EQ(sent(), "PRIVMSG #hist :one\r\nPRIVMSG #hist :two\r\nPRIVMSG #hist :three\r\n");
  EXPECT_EQ(input_text(chan), "");

  EXPECT_EQ(back(chan), "three");
  EXPECT_EQ(back(chan), "two");
  EXPECT_EQ(back(chan), "one");
  for (int step = 4; step <= 41; ++step) EXPECT_EQ(back(chan), "") << "step " << step;
  // 41 steps after showing it, the ring is round and the newest is back.
  EXPECT_EQ(back(chan), "three");
}

TEST_P(HistoryTest, OneCursorServesEveryWindow) {
  Conversation* chan = open_window("#a");
  Conversation* bob = open_window("bob");
  for (const char* line : {"one", "two", "three"}) save_cmd(line);
  // Right after a line, Ctrl+Down shows the slot after the writing one.
  EXPECT_EQ(forward(chan), "");
  EXPECT_EQ(back(chan), "");
  EXPECT_EQ(back(bob), "three");
  EXPECT_EQ(back(chan), "two");
  EXPECT_EQ(forward(bob), "three");
}

TEST_P(HistoryTest, TheFortySecondLineEvictsTheFirst) {
  Conversation* chan = open_window("#full");
  for (int i = 1; i <= 42; ++i) save_cmd("line " + std::to_string(i));
  std::vector<std::string> seen;
  for (int step = 0; step < 41; ++step) seen.push_back(back(chan));
  EXPECT_EQ(seen.front(), "line 42");
  EXPECT_EQ(seen.back(), "line 2");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "line 1"), 0);
  // Once the ring is full, Ctrl+Down after a line shows the oldest kept.
  save_cmd("line 43");
  EXPECT_EQ(forward(chan), "line 4");
}

INSTANTIATE_TEST_SUITE_P(Keys, HistoryTest,
                         ::testing::Values(Qt::NoModifier, Qt::ControlModifier),
                         [](const auto& info) {
                           return std::string(info.param == Qt::NoModifier ? "plain" : "ctrl");
                         });

}  // namespace
