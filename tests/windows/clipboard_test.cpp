/*
 * Checks copying from the scrollback and pasting into the input line, by key, by menu command and
 * by calling selected_lines_text() directly. A copy takes the selected lines in list order, puts a
 * space after each and clears the selection. A paste adds the clipboard's text to what is typed,
 * without its formatting codes. Every test puts known text into the scrollback or clipboard first
 * and then reads the other end.
 */
#include <QTest>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include "windows/ui/clipboard.h"

namespace {

class ClipboardTest : public ChatFixture {};

std::string clipboard() { return clipboard_text(); }

TEST_F(ClipboardTest, CtrlCCopiesTheSelectedLinesInListOrderOnOneLine) {
  Conversation* chan = open_window("#copy");
  // The clicks below find their rows by position, so the window needs a size and must be shown.
  ui::put(window(chan), {0, 0, 500, 400}, ui::Placing::size);
  ui::show_behind(window(chan));
  fill(chan, {"<ann> first", "<bob> skipped", "<cid> second", "<dan> third"}, {});
  QAbstractItemView* view = scrollback(chan);
  auto click = [&](int row, Qt::KeyboardModifiers mods) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods,
                      view->visualRect(view->model()->index(row, 0)).center());
  };
  // Clicked in the order 3, 0, 2 but expected as 0, 2, 3, so the order of selecting cannot pass
  // for list order.
  click(3, Qt::NoModifier);
  click(0, Qt::ControlModifier);
  click(2, Qt::ControlModifier);
  ASSERT_EQ(selection_count(chan), 3);
  // The list itself has the focus after the clicks and gets the key too.
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard(), "<ann> first <cid> second <dan> third ");
  EXPECT_EQ(selection_count(chan), 0);
}

TEST_F(ClipboardTest, CopyMenuAndCtrlInsertDoTheSame) {
  Conversation* chan = open_window("#copy2");
  fill(chan, {"alpha", "beta"}, {1});
  command(chan, ids::cmd_copy);
  EXPECT_EQ(clipboard(), "beta ");
  set_clipboard("untouched");
  // Adds no lines, only selects row 0 of the two already there. Had the first copy left "beta"
  // selected, the result would be "alpha beta ".
  fill(chan, {}, {0});
  QTest::keyClick(input(chan), Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(clipboard(), "alpha ");
  // Nothing selected: the clipboard keeps what it has.
  set_clipboard("untouched");
  command(chan, ids::cmd_copy);
  EXPECT_EQ(clipboard(), "untouched");
}

// Each copied line counts twice its length against 5000; once the count is
// reached no further line is taken.
TEST_F(ClipboardTest, CopyingStopsAtTheCounterLimit) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    std::size_t copied_lines;
  } cases[] = {
      // 500-character lines: the fifth brings the count to exactly 5000.
      {"ten_500_character_lines", std::vector<std::string>(10, std::string(500, 'x')), 5},
      // 499: the fifth ends at 4990, the sixth's first count is 5489.
      {"ten_499_character_lines", std::vector<std::string>(10, std::string(499, 'y')), 5},
      // A line past the limit still counts once, so no short line follows.
      {"short_line_after_the_limit",
       {std::string(500, 'a'), std::string(500, 'a'), std::string(500, 'a'),
        std::string(500, 'a'), std::string(500, 'a'), "tiny"},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A window for each case, so lines from the case before are not counted.
    Conversation* chan = open_window(std::string("#") + c.name);
    std::vector<int> all;
    for (int i = 0; i < int(c.items.size()); ++i) all.push_back(i);
    fill(chan, c.items, all);
    const std::string copied = selected_lines_text(chan->window.load());
    // No item contains a space, so the spaces that end the copied lines give their number.
    EXPECT_EQ(std::size_t(std::count(copied.begin(), copied.end(), ' ')), c.copied_lines);
    // Five lines of 500 characters and their five spaces make 2505, the most a case may give.
    EXPECT_LE(copied.size(), 2500u + c.copied_lines);
  }
}

TEST_F(ClipboardTest, LongLinesAreCopiedUpTo512Characters) {
  Conversation* chan = open_window("#long");
  // One line counts 1200 against the 5000, so only the limit for a single line can shorten it.
  fill(chan, {std::string(600, 'z')}, {0});
  command(chan, ids::cmd_copy);
  EXPECT_EQ(clipboard(), std::string(512, 'z') + " ");
}

TEST_F(ClipboardTest, PastingAppendsTheTextWithoutFormattingCodes) {
  Conversation* chan = open_window("#paste");
  input(chan)->setText("say: ");
  // The literals are split where a digit or the b of "bold" would otherwise be read as part of the
  // hex escape. The colour numbers go with their code, and the line end is dropped as well.
  set_clipboard("\x03" "04,01red\x03 \x02" "bold\x02 \x16plain\x0f\r\n");
  QTest::keyClick(input(chan), Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(input_text(chan), "say: red bold plain");
}

TEST_F(ClipboardTest, ShiftInsertPastesOnceAndAnEmptyClipboardChangesNothing) {
  Conversation* chan = open_window("#paste2");
  // A colour code with a single digit: the 3 must vanish with it. A QLineEdit can also paste on
  // Shift+Insert by itself, which would give "green" twice if the key went on to it.
  set_clipboard("\x03" "3green");
  QTest::keyClick(input(chan), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(input_text(chan), "green");
  set_clipboard("");
  command(chan, ids::cmd_paste);
  EXPECT_EQ(input_text(chan), "green");
}

TEST_F(ClipboardTest, APastedLineOfAnyLengthGoesWholeIntoTheInputLine) {
  Conversation* chan = open_window("#paste3");
  // Far longer than the 512 characters at which a copied line is cut; that limit must not apply to
  // pasting.
  set_clipboard(std::string(3000, 'q'));
  command(chan, ids::cmd_paste);
  EXPECT_EQ(input_text(chan), std::string(3000, 'q'));
}

}  // namespace
