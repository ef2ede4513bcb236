// Nick completion, timestamps, highlights and unread marks: the rules on
// their own, then one check of each through a real chat window.
#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "common/clock.h"
#include "core/client.h"
#include "windows/colors.h"
#include "protocol/parser.h"
#include "windows/completion.h"
#include "windows/features.h"
#include "windows/ui/colour_delegate.h"

namespace {

// ---- completion order and cycling --------------------------------------------------

// Who is in a channel is the network model's; completion orders it and adds
// the names a window knows besides.
class CompletionTest : public ::testing::Test {
 protected:
  // The own nickname is set before the joins, so that "me" is known as the user's own name when it
  // enters both channels.
  void SetUp() override {
    network.set_own_nick("me");
    network.join("#c", "me");
    network.join("#other", "me");
  }
  model::NetworkModel network;
};

// Albert spoke after alfred and so comes first; Alice has not spoken and follows them. Alvin
// matches "al" too, but is only in #other and is not offered for #c.
TEST_F(CompletionTest, RecentSpeakersFirstThenAlphabeticalIgnoringCase) {
  for (const char* n : {"bob", "Alice", "albert", "alfred", "Bea"}) network.join("#c", n);
  network.spoke("#c", "alfred");
  network.spoke("#C", "ALBERT");  // channel and nickname case do not matter
  network.join("#other", "alvin");
  using V = std::vector<std::string>;
  EXPECT_EQ(completion::candidates(network, "#c", "al"), (V{"albert", "alfred", "Alice"}));
  EXPECT_EQ(completion::candidates(network, "#c", "B"), (V{"Bea", "bob"}));
  // Names passed in besides the members are sorted in with those who have not spoken. "alice" is
  // the member Alice in another case, so she appears once, in the channel's spelling.
  EXPECT_EQ(completion::candidates(network, "#c", "al", {"Alan", "alice"}),
            (V{"albert", "alfred", "Alan", "Alice"}));
  // Leaving, quitting and renaming change what is offered.
  network.part("#c", "alfred");
  // Albert leaves the "al" matches by becoming zed. Alice joins a second channel first, so that
  // her quit has to remove her from both.
  network.nick_change("ALBERT", "zed");
  network.join("#other", "Alice");
  network.quit("alice");
  EXPECT_EQ(completion::candidates(network, "#c", "al"), V{});
  EXPECT_EQ(completion::candidates(network, "#c", "z"), V{"zed"});
  EXPECT_EQ(completion::candidates(network, "#other", "al"), V{"alvin"});
}

TEST_F(CompletionTest, TabCompletesTheWordBeforeTheCursorAndCyclesRound) {
  const std::vector<std::string> known{"alice", "albert"};
  // Stands in for the candidate search. It returns alice before albert, which is not alphabetical,
  // so the expected lines show that cycling keeps the order it is given.
  auto find = [&](std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& n : known)
      if (text::istarts_with(n, prefix)) out.push_back(n);
    return out;
  };
  // A name completed at the start of the line gets ": " after it, elsewhere a single blank. In "al
  // there" the blank already behind the word is not doubled: the result is "alice: there" with the
  // cursor before "there".
  struct Row {
    const char* name;
    std::string line;
    std::size_t cursor;
    std::vector<std::string> expect;  // line after each Tab, cursor shown as |
  };
  const Row rows[] = {
      {"start of line", "al", 2, {"alice: |", "albert: |", "alice: |"}},
      {"mid line", "hi AL", 5, {"hi alice |", "hi albert |"}},
      {"before text", "al there", 2, {"alice: |there", "albert: |there"}},
      {"no match", "hi xy", 5, {"hi xy|"}},
      {"nothing typed", "hi ", 3, {"hi |"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // One cycle state per row, kept from Tab to Tab: the second Tab replaces the first name
    // instead of completing it again.
    completion::Cycle st;
    std::string line = r.line;
    std::size_t cursor = r.cursor;
    for (const std::string& want : r.expect) {
      completion::Edit e = completion::complete(st, line, cursor, find);
      // With no match the edit is not applied, so line and cursor must stay as they were.
      if (e.changed) {
        line = e.line;
        cursor = e.cursor;
      }
      EXPECT_EQ(line.substr(0, cursor) + "|" + line.substr(cursor), want);
    }
  }
  // Typing after a completion starts afresh from the new word.
  completion::Cycle st;
  completion::Edit e = completion::complete(st, "al", 2, find);
  // "alice: " is 7 characters and "and al" adds 6, so the cursor is at 13, the end of the line.
  // The new "al" starts again at alice, not at albert, and being mid line it gets no colon.
  e = completion::complete(st, e.line + "and al", e.line.size() + 6, find);
  EXPECT_EQ(e.line, "alice: and alice ");
}

// ---- timestamps and highlight words ---------------------------------------------

TEST(FeatureRules, StampsFollowTheFormatInLocalTime) {
  const char* old_tz = std::getenv("TZ");
  // Copied, because the setenv below may invalidate the pointer getenv returned.
  const std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  const std::int64_t t = 1765883100;  // 2025-12-16 11:05:00 UTC
  EXPECT_EQ(format_stamp("[%H:%M] ", t), "[11:05] ");
  // An empty format falls back to hours and minutes in brackets.
  EXPECT_EQ(format_stamp("", t), "[11:05] ");
  EXPECT_EQ(format_stamp("%d.%m. %H:%M:%S", t), "16.12. 11:05:00");
  // An unset TZ and an empty one mean different things, so the variable is removed again if it was
  // not there before.
  if (old_tz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// The nickname "zed" counts as well as the listed words, which are separated by blanks. Letters,
// underscores, square brackets and bytes beyond ASCII next to a match make it part of a longer
// word; round brackets and a colon do not. So "(zed)" is a hit, while "[zed]" and "my_zed" are
// not.
TEST(FeatureRules, HighlightsAreWholeWordsIgnoringCase) {
  struct Row {
    const char* line;
    const char* words;
    bool hit;
  } rows[] = {
      {"hello Zed, how are you", "", true},  {"ZED: hi", "", true},
      {"zedd is here", "", false},           {"my_zed thing", "", false},
      {"see (zed) there", "", true},      {"[zed] is a nickname", "", false},               {"nothing here", "", false},
      {"the Build broke", "deploy build", true}, {"rebuild it", "deploy build", false},
      {"ünzed", "", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(is_highlight(r.line, "zed", r.words), r.hit);
  }
}

// ---- through a chat window -----------------------------------------------------------

class ModernWindowTest : public ChatFixture {
 protected:
  // With this nickname, lines from ":zed!u@h" are the user's own and "zed" in a message is a
  // highlight.
  void SetUp() override {
    ChatFixture::SetUp();
    session().nick.set("zed");
  }
  void TearDown() override {
    session().nick.set("");
    // The fake clock outlives a test, so the real one is put back here even if the test never
    // changed it.
    zclock::use_real();
    ChatFixture::TearDown();
  }
  // Runs the work posted to the user-interface thread first, then the Qt events that work may have
  // caused.
  static void deliver() {
    ui::process_posted();
    QApplication::processEvents();
  }
  // Hands one server line straight to the parser, with no connection involved, and returns when
  // its effects have reached the windows.
  static void receive(std::string line) {
    parse_msg(session(), line);
    deliver();
  }
  // The person's window for a channel the server then says they joined.
  Conversation* joined_window(const std::string& channel) {
    Conversation* rec = open_window(channel);
    receive(":zed!u@h JOIN " + channel + "\r");
    return rec;
  }
};

TEST_F(ModernWindowTest, TabCompletesFromTheChannelOnlyWhenSwitchedOn) {
  Conversation* chan = joined_window("#c");
  receive(":srv 353 zed = #c :@alice +bob\r");
  receive(":srv 366 zed #c :End of /NAMES list.\r");
  receive(":albert!u@h JOIN #c\r");
  receive(":albert!u@h PRIVMSG #c :morning\r");
  QLineEdit* line = input(chan);
  ui::window(chan->window.load())->activateWindow();
  line->setFocus();
  QApplication::processEvents();

  QTest::keyClicks(line, "al");
  QTest::keyClick(line, Qt::Key_Tab);
  EXPECT_EQ(input_text(chan), "al");  // off: Tab completes nothing

  settings().nick_completion.store(1);
  QTest::keyClick(line, Qt::Key_Tab);
  // Albert has spoken in the channel and comes before alice, who is only in the names list. The
  // "@" before her name there is not part of what is completed.
  EXPECT_EQ(input_text(chan), "albert: ");
  // "albert: " is 8 characters, so the cursor is behind the blank, ready for typing.
  EXPECT_EQ(line->cursorPosition(), 8);
  QTest::keyClick(line, Qt::Key_Tab);
  EXPECT_EQ(input_text(chan), "alice: ");
  QTest::keyClicks(line, "hi");
  EXPECT_EQ(input_text(chan), "alice: hi");
}

// A channel whose server names more people than names_limit: the channel
// keeps the limit and the window says so once each time it fills.
TEST_F(ModernWindowTest, TheMembershipRecordKeepsAtMostTheNamesLimit) {
  settings().names_limit.store(100);
  Conversation* chan = joined_window("#c");
  receive(":srv 353 zed = #c :zed\r");
  // Sends n0 to n249 in five lines of 50. Together with zed the first line makes 51 members; the
  // second fills the limit at n98, so n99 is the first name turned away.
  for (int batch = 0; batch < 5; ++batch) {
    std::string names = ":srv 353 zed = #c :";
    for (int i = 0; i < 50; ++i) names += (i ? " n" : "n") + std::to_string(batch * 50 + i);
    receive(names + "\r");
  }
  receive(":srv 366 zed #c :End of /NAMES list.\r");
  receive(":joiner!u@h JOIN #c\r");
  const model::NetworkModel& network = session().model;
  EXPECT_EQ(network.channel("#c")->members.size(), 100u);
  EXPECT_TRUE(network.is_member("#c", "n98"));
  for (const char* late : {"n99", "joiner"}) EXPECT_FALSE(network.is_member("#c", late));
  const std::string full = "#c has more than 100 names; the others are not kept (names_limit)";
  // Counts only lines equal to the whole notice, so each telling adds one.
  auto told = [&] {
    const std::vector<std::string> shown = lines(chan);
    return std::count(shown.begin(), shown.end(), full);
  };
  // The three later names lines and the joiner were turned away as well, without a second notice.
  EXPECT_EQ(told(), 1);
  // Said after the names line that filled it.
  const std::vector<std::string> shown = lines(chan);
  const auto filling = std::find_if(shown.begin(), shown.end(), [](const std::string& l) {
    return l.rfind("*** Users on #c = n50 ", 0) == 0;
  });
  // Both checks must stop the test, because the next line reads the entry after the one found.
  ASSERT_NE(filling, shown.end());
  ASSERT_NE(filling + 1, shown.end());
  EXPECT_EQ(filling[1], full);

  // One leaves: room for one, and the next past the limit is told again.
  receive(":n0!u@h PART #c\r");
  receive(":joiner!u@h JOIN #c\r");
  // With n0 gone there are 99 members and the joiner is the 100th. That fills the channel but
  // turns nobody away, so the count of notices stays at 1.
  EXPECT_TRUE(network.is_member("#c", "joiner"));
  EXPECT_EQ(told(), 1);
  receive(":another!u@h JOIN #c\r");
  // This join is the first one refused since there was room, which brings the second notice.
  EXPECT_EQ(told(), 2);
}

TEST_F(ModernWindowTest, TimestampsComeFirstAndHighlightsAreBold) {
  Conversation* chan = open_window("#c");
  setenv("TZ", "UTC", 1);
  tzset();
  zclock::set_fake(1765883100);
  // Printed before timestamps are switched on, and it stays without a stamp afterwards: the
  // setting counts when a line is printed.
  receive(":bob!u@h PRIVMSG #c :plain");
  settings().timestamps.store(1);
  settings().highlight_words.set("lunch");
  receive(":bob!u@h PRIVMSG #c :zed: lunch?");
  // Contains the highlight word too, but a line of the user's own must not turn bold.
  print_user_msg(0, chan, "<zed> lunch, bob\n");  // the user's own line
  EXPECT_EQ(lines(chan), (std::vector<std::string>{"<bob> plain", "[11:05] <bob> zed: lunch?",
                                                   "[11:05] <zed> lunch, bob"}));
  auto* model = scrollback(chan)->model();
  // Asks the model for the row's font, the way a view does when it draws the row.
  auto bold = [&](int row) { return model->index(row, 0).data(Qt::FontRole).value<QFont>().bold(); };
  EXPECT_FALSE(bold(0));
  EXPECT_TRUE(bold(1));
  EXPECT_FALSE(bold(2));
  unsetenv("TZ");
  tzset();
}

// The stamp is part of the line before it wraps: the first row starts with
// it, the wrapped rows start past it, and every word is in some row.
TEST_F(ModernWindowTest, WrappedRowsOfAStampedLineStartPastTheStamp) {
  Conversation* chan = open_window("#c");
  setenv("TZ", "UTC", 1);
  tzset();
  zclock::set_fake(1765883100);
  settings().timestamps.store(1);
  std::string said = "<bob>";
  for (int i = 0; i < 40; ++i) said += " word" + std::to_string(i);
  print_user_msg(0, chan, said + "\n");
  const QModelIndex row = scrollback(chan)->model()->index(0, 0);
  const QByteArray bytes = row.data(raw_bytes_role).toByteArray();
  ASSERT_EQ(bytes.toStdString(), "[11:05] " + said);
  // "[11:05] " is 8 bytes; the wrapping below uses this number to find how far to indent.
  ASSERT_EQ(row.data(stamp_bytes_role).toInt(), 8);

  const QFont font = scrollback(chan)->font();
  const qreal stamp_width = QFontMetricsF(font).horizontalAdvance("[11:05] ");
  const struct {
    const char* name;
    // Six stamp widths leave ample room beside the indent. At one and a half, indenting would
    // leave half a stamp's width for the text, so the wrapped rows start at 0 instead.
    int stamp_bytes, width;
    qreal indent;  // where the wrapped rows start
  } cases[] = {
      {"stamped", 8, int(stamp_width * 6), stamp_width},
      {"no stamp", 0, int(stamp_width * 6), 0},
      {"too narrow to indent", 8, int(stamp_width * 1.5), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LineRow> rows = scrollback_rows(bytes, c.stamp_bytes, font, c.width);
    // At least three rows, so that more than one wrapped row is checked; the size must hold before
    // the loop has any meaning.
    ASSERT_GT(rows.size(), 2u);
    QString joined;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_DOUBLE_EQ(rows[i].x, i == 0 ? 0 : c.indent) << i;
      if (i > 0) {
        EXPECT_GT(rows[i].y, rows[i - 1].y);
      }
      joined += rows[i].text;
    }
    // The rows put end to end give the whole line back, including the blanks at which it was
    // wrapped.
    EXPECT_EQ(joined.toStdString(), bytes.toStdString());
  }
  // In the window the stamped line takes several rows' height.
  scrollback(chan)->window()->resize(int(stamp_width * 5), 300);
  QApplication::processEvents();
  EXPECT_GT(scrollback(chan)->visualRect(row).height(), 3 * QFontMetricsF(font).height());
  unsetenv("TZ");
  tzset();
}

TEST_F(ModernWindowTest, AWindowBehindIsMarkedUnreadUntilActivated) {
  Conversation* front = open_window("#front");
  Conversation* behind = open_window("#behind");
  ui::window(front->window.load())->activateWindow();
  QApplication::processEvents();
  // Taken while the other window is active and before anything is printed, as the title to compare
  // with later.
  const std::string plain = title_of(behind->window.load());

  print_msg(0, behind, "<bob> unmarked while off\n");
  deliver();
  EXPECT_EQ(title_of(behind->window.load()), plain);

  settings().unread_marks.store(1);
  print_msg(0, behind, "<bob> now marked\n");
  print_msg(0, behind, "<bob> once\n");
  print_msg(0, front, "<bob> the active window stays as it is\n");
  deliver();
  // Two lines arrived, but the marker stands before the title only once.
  EXPECT_EQ(title_of(behind->window.load()), unseen_marker + plain);
  EXPECT_EQ(title_of(front->window.load()), "#front");

  // Activating the window is enough to clear the mark; the title must be exactly what it was at
  // first.
  ui::window(behind->window.load())->activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(title_of(behind->window.load()), plain);
}

}  // namespace

// ---- colours ---------------------------------------------------------------------------

namespace {

// Builds an expected run; -1 stands for the default colour, for text and background alike.
ColourRun run(std::string t, int fg = -1, int bg = -1) {
  ColourRun r;
  r.text = std::move(t);
  r.fg = fg;
  r.bg = bg;
  return r;
}
ColourRun styled(std::string t, bool b, bool i, bool u, bool rev) {
  ColourRun r = run(std::move(t));
  r.bold = b;
  r.italic = i;
  r.underline = u;
  r.reverse = rev;
  return r;
}

// A colour code takes at most two digits, so "123" is colour 12 and the text "3". A comma belongs
// to the code only if a digit follows. Runs without text are left out. The literals are split
// after "\x03" because a hex escape would otherwise swallow the digits behind it.
TEST(ColourRuns, CodesBecomeRunsAndMalformedOnesDoNoHarm) {
  using V = std::vector<ColourRun>;
  struct Row {
    const char* name;
    std::string line;
    V expect;
  } rows[] = {
      {"plain", "hello", {run("hello")}},
      {"fg", "\x03" "4red\x03 back", {run("red", 4), run(" back")}},
      {"fg and bg", "\x03" "04,12x", {run("x", 4, 12)}},
      {"two digits only", "\x03" "123", {run("3", 12)}},
      {"comma without digit is text", "\x03" "4,x", {run(",x", 4)}},
      {"bg kept when fg changes", "\x03" "1,2a\x03" "3b", {run("a", 1, 2), run("b", 3, 2)}},
      {"99 is the default", "\x03" "99,99d", {run("d")}},
      {"extended colour", "\x03" "52e", {run("e", 52)}},
      {"styles toggle", "\x02" "b\x1D" "bi\x02\x1F" "iu\x16r\x0Fp",
       {styled("b", 1, 0, 0, 0), styled("bi", 1, 1, 0, 0), styled("iu", 0, 1, 1, 0),
        styled("r", 0, 1, 1, 1), run("p")}},
      {"codes only", "\x02\x03" "4\x0F", {}},
      {"colour at the end", "x\x03", {run("x")}},
      {"other controls dropped, tab a blank", "a\x01" "b\tc", {run("ab c")}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(colour_runs(r.line), r.expect);
  }
  EXPECT_EQ(mirc_rgb(4), 0xFF0000);
  EXPECT_EQ(mirc_rgb(98), 0xFFFFFF);
  // 99 has no colour of its own and gives the same -1 that marks a default in a run.
  EXPECT_EQ(mirc_rgb(99), -1);
}

TEST_F(ModernWindowTest, ColoursReachTheWindowOnlyWhenSwitchedOn) {
  Conversation* chan = open_window("#c");
  const std::string coded = "<bob> \x03" "4,1red\x03 and \x02" "bold";
  print_user_msg(0, chan, coded + "\n");
  // The setting is read as a line is printed: the first line has lost its codes for good, while
  // the second keeps them after the setting is off again.
  settings().show_colors.store(1);
  print_user_msg(0, chan, coded + "\n");
  settings().show_colors.store(0);
  EXPECT_EQ(lines(chan), (std::vector<std::string>{"<bob> red and bold", coded}));
  // The view reads the coloured line as plain text and sizes it.
  QAbstractItemView* view = scrollback(chan);
  const QModelIndex row = view->model()->index(1, 0);
  // The codes are still in the stored line, but the text the model gives for display is free of
  // them.
  EXPECT_EQ(row.data().toString().toStdString(), "<bob> red and bold");
  EXPECT_GT(view->visualRect(row).height(), 0);
}

}  // namespace
