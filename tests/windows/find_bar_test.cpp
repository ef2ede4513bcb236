// The find bar on a real window: Ctrl+F opens it, typing finds the newest
// match, Enter and Shift+Enter walk back and forth and wrap, the match is
// scrolled to and marked, "Not found" shows, Escape closes it.
#include <QCheckBox>
#include <QImage>
#include <QTest>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "config/settings.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/find_bar.h"

namespace {

class FindBarTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    settings().scrollback_lines.store(1000);
  }
  static FindBar* bar(Conversation* rec) { return find_bar_of(rec->window.load()); }
  static int row(Conversation* rec) { return bar(rec)->current_row(); }
};

TEST_F(FindBarTest, TypingFindsTheNewestAndEnterWalksBackAndWraps) {
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i)
    lines.push_back("<bob> line " + std::to_string(i) + (i == 5 || i == 150 ? " Needle" : i == 290 ? " needle" : ""));
  Conversation* chan = shown_channel("#find", lines);
  ASSERT_NE(bar(chan), nullptr);
  EXPECT_TRUE(bar(chan)->isHidden());
  QTest::keyClick(input(chan), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar(chan)->isVisible());
  EXPECT_TRUE(bar(chan)->pattern()->hasFocus());
  // The scrollback makes room: it ends above the bar, the bar above the input.
  EXPECT_LE(scrollback(chan)->geometry().bottom(), bar(chan)->geometry().top());
  EXPECT_LE(bar(chan)->geometry().bottom(), input(chan)->geometry().top());

  QTest::keyClicks(bar(chan)->pattern(), "needle");
  EXPECT_EQ(row(chan), 290);
  QLineEdit* pattern = bar(chan)->pattern();
  QTest::keyClick(pattern, Qt::Key_Return);
  EXPECT_EQ(row(chan), 150);
  QTest::keyClick(pattern, Qt::Key_F3);
  EXPECT_EQ(row(chan), 5);
  // Scrolled to: the line is on the screen.
  const int top = scrollback(chan)->top_row();
  EXPECT_LE(top, 5);
  EXPECT_GE(scrollback(chan)->indexAt(QPoint(1, scrollback(chan)->viewport()->height() - 1)).row(), 5);
  QTest::keyClick(pattern, Qt::Key_Return);
  EXPECT_EQ(row(chan), 290);  // wrapped round to the newest
  QTest::keyClick(pattern, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(row(chan), 5);  // and back past the oldest
  QTest::keyClick(pattern, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(row(chan), 150);

  // Match case: "needle" is one line now, "Needle" two others.
  bar(chan)->match_case()->setChecked(true);
  EXPECT_EQ(row(chan), 290);
  QTest::keyClick(pattern, Qt::Key_Return);
  EXPECT_EQ(row(chan), 290);
  pattern->setText("Needle");
  EXPECT_EQ(row(chan), 150);
  QTest::keyClick(pattern, Qt::Key_Return);
  EXPECT_EQ(row(chan), 5);
  EXPECT_FALSE(bar(chan)->not_found());
  pattern->setText("NEEDLE");
  EXPECT_TRUE(bar(chan)->not_found());
  EXPECT_EQ(row(chan), -1);

  QTest::keyClick(pattern, Qt::Key_Escape);
  EXPECT_TRUE(bar(chan)->isHidden());
  EXPECT_TRUE(input(chan)->hasFocus());
  EXPECT_EQ(scrollback(chan)->geometry().bottom() + 4, input(chan)->geometry().top() - 1);
}

// Matches are marked on the screen while the bar is open, the current one
// in the selection's colours; a match inside a timestamp is none; lines
// trimmed from the top keep the current match on its line.
TEST_F(FindBarTest, MatchesAreMarkedAndFollowTheirLines) {
  settings().timestamps.store(1);
  settings().scrollback_lines.store(6);
  Conversation* chan = shown_channel("#marks", {"<bob> one pear", "<bob> two pears", "<bob> three"});
  FindBar* find = bar(chan);
  find->open();
  QTest::keyClicks(find->pattern(), "pear");
  ASSERT_EQ(row(chan), 1);
  QTest::qWait(30);
  ScrollbackView* view = scrollback(chan);
  auto count = [&](const QColor& colour, int r) {
    const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect rect = view->visualRect(view->model()->index(r, 0)) & shown.rect();
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      for (int x = rect.left(); x <= rect.right(); ++x) n += QColor(shown.pixel(x, y)) == colour;
    return n;
  };
  const QColor other(255, 214, 64), current = view->palette().color(QPalette::Highlight);
  EXPECT_GT(count(other, 0), 0);
  EXPECT_GT(count(current, 1), 0);
  EXPECT_EQ(count(other, 2) + count(current, 2), 0);
  // The stamp holds ":" - a match there is none.
  find->pattern()->setText(":");
  EXPECT_TRUE(find->not_found());
  find->pattern()->setText("pear");
  ASSERT_EQ(row(chan), 1);
  for (int i = 0; i < 4; ++i) print_msg(0, chan, "<bob> more");
  ui::process_posted();
  EXPECT_EQ(row(chan), 0);  // its line moved up as one line went
  print_msg(0, chan, "<bob> more");
  ui::process_posted();
  EXPECT_EQ(row(chan), -1);  // its line is gone
  find->close_bar();
  QTest::qWait(30);
  EXPECT_EQ(count(other, 0), 0);
}

}  // namespace
