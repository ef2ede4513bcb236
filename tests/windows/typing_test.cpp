// What a person types or pastes reaches the server whole: long lines in
// several pieces, pasted lines one by one at a paced rate, nothing from a
// window that has nowhere to send, and a QUIT on the way out.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/message_boxes.h"
#include "protocol/parser.h"
#include "common/clock.h"
#include "common/text.h"
#include "core/client.h"
#include "protocol/leaving.h"
#include "protocol/long_lines.h"
#include "windows/ui/paste_queue.h"

namespace {

// Cuts at each CR LF and leaves the pair out of the result. Bytes after the last pair are dropped,
// so "a\r\nb" gives only "a" and an empty string gives no lines; a line sent without its ending
// shows up as missing.
std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0, end;
  while ((end = bytes.find("\r\n", start)) != std::string::npos) {
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// Clears the paced lines on both sides of a test, so that none starts with lines still waiting or
// leaves some behind. The real clock comes back in TearDown because the tests that set a fake one
// do not undo it themselves.
class TypingTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    session().nick.set("me");
    reset_paced_lines();
  }
  void TearDown() override {
    reset_paced_lines();
    zclock::use_real();
    ChatFixture::TearDown();
  }
  // Replaces whatever the input line held, then presses Return as a real key event, so the text
  // takes the same way as a person's.
  void type_and_enter(Conversation* rec, const std::string& text) {
    input(rec)->setText(QString::fromStdString(text));
    QTest::keyClick(input(rec), Qt::Key_Return);
  }
};

// ---- long lines -------------------------------------------------------------------

TEST_F(TypingTest, ALongTypedLineGoesOutInPiecesThatHoldTheWholeText) {
  connect();
  Conversation* chan = open_window("#chan");
  // Words of several lengths, with two-byte and three-byte characters.
  std::string typed;
  // The size counts bytes, and the test for 7 comes before the one for 11: 0 gives "café0", 1
  // gives "word1", 11 gives "€uro11". The running number makes a lost, doubled or swapped word
  // show in the comparison at the end.
  for (int i = 0; typed.size() < 2000; ++i)
    typed += (i % 7 == 0 ? "caf\xc3\xa9" : i % 11 == 0 ? "\xe2\x82\xac" "uro" : "word") +
             std::to_string(i) + " ";
  // The pieces are joined again with blanks only between them, so a blank at the end would never
  // match.
  typed.pop_back();
  type_and_enter(chan, typed);

  const std::vector<std::string> got = split_lines(sent());
  ASSERT_GE(got.size(), 4u);
  std::string joined;
  const std::string head = "PRIVMSG #chan :";
  for (const std::string& line : got) {
    ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
    // The sum below puts 83 bytes around the line. That leaves 429 of the 512 for the line itself,
    // and 414 for the piece after the 15 bytes of the head.
    const std::string piece = line.substr(head.size());
    // As others get it: ":me!user@host " in front, CR LF behind.
    EXPECT_LE(1 + 2 + 1 + 12 + 1 + 63 + 1 + line.size() + 2, 512u);
    EXPECT_TRUE(text::valid_utf8(piece)) << piece;
    // A cut uses up the blank it falls on. Joining puts one blank back at each cut, which gives
    // the typed text again byte for byte.
    EXPECT_NE(piece.front(), ' ');
    EXPECT_NE(piece.back(), ' ');
    joined += (joined.empty() ? "" : " ") + piece;
  }
  EXPECT_EQ(joined, typed);
  // Each piece is echoed as sent.
  const std::vector<std::string> shown = lines(chan);
  // With too few lines shown the empty string is compared and fails, instead of shown[0] being
  // read from an empty vector.
  EXPECT_EQ(shown.size() >= got.size() ? shown[0].substr(0, 5) : "", "<me> ");
}

TEST_F(TypingTest, SplittingCutsAtBlanksElseBetweenCharacters) {
  struct Row {
    const char* name;
    std::string text;
    // Counted in bytes, not characters: "abc" and a two-byte character make 5, too many for a room
    // of 4, so that cut falls after "abc".
    std::size_t room;
    std::vector<std::string> pieces;
  } rows[] = {
      {"fits", "one two", 10, {"one two"}},
      {"at the last blank", "one two three", 9, {"one two", "three"}},
      {"no blank: hard cut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"never inside a character", "abc\xc3\xa9\xc3\xa9", 4, {"abc", "\xc3\xa9\xc3\xa9"}},
      {"three-byte characters", "\xe2\x82\xac\xe2\x82\xac", 5, {"\xe2\x82\xac", "\xe2\x82\xac"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(split_at_blanks(row.text, row.room), row.pieces);
  }
}

// ---- pasting many lines ---------------------------------------------------------------

TEST_F(TypingTest, PastingManyLinesAsksThenSendsEachInOrderAtThePacedRate) {
  connect();
  // The clock stands still from here, so no line falls due unless the test advances it.
  zclock::set_fake(1000);
  Conversation* chan = open_window("#chan");
  std::string clip;
  for (int i = 1; i <= 500; ++i) clip += "line " + std::to_string(i) + "\r\n";
  set_clipboard(clip);

  // No comes first: it must neither send a line nor leave one waiting for the timer.
  set_message_box_answer(false);
  QTest::keyClick(input(chan), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(shown_message_boxes(), std::vector<std::string>{"Send 500 lines to #chan?"});
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(paced_lines_waiting(), 0u);

  set_message_box_answer(true);
  QTest::keyClick(input(chan), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(input_text(chan), "");
  // A burst of five at once, then one every two seconds.
  std::vector<std::string> got = split_lines(sent());
  EXPECT_EQ(got.size(), 5u);
  // No time has passed since the burst, so an extra call sends nothing.
  send_paced_lines();
  EXPECT_EQ(split_lines(sent()).size(), 0u);
  zclock::advance(2);
  // The timer sends the next one; the interface runs meanwhile.
  for (int i = 0; i < 400 && paced_lines_waiting() == 495; ++i) QTest::qWait(5);
  std::vector<std::string> next = split_lines(sent());
  ASSERT_EQ(next.size(), 1u);
  got.insert(got.end(), next.begin(), next.end());
  // A quiet spell gives the burst back, never more than five.
  zclock::advance(60);
  // Sixty seconds at one line every two would allow thirty; the limit holds it to five. With 5 and
  // 1 sent before, 489 lines are left for the loop below.
  send_paced_lines();
  next = split_lines(sent());
  EXPECT_EQ(next.size(), 5u);
  got.insert(got.end(), next.begin(), next.end());
  while (paced_lines_waiting() > 0) {
    zclock::advance(2);
    send_paced_lines();
    next = split_lines(sent());
    ASSERT_LE(next.size(), 1u);
    got.insert(got.end(), next.begin(), next.end());
  }
  ASSERT_EQ(got.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(got[i], "PRIVMSG #chan :line " + std::to_string(i + 1));
}

// Any paste of more than one line asks first, however few; Yes sends them,
// the first after what was typed.
TEST_F(TypingTest, AFewPastedLinesAskTooTheFirstAfterWhatWasTyped) {
  connect();
  zclock::set_fake(1000);
  Conversation* chan = open_window("#chan");
  input(chan)->setText("look: ");
  // Covers LF, a lone CR and an empty line: the empty one is neither counted nor sent, which
  // leaves three.
  set_clipboard("one\n\ntwo\rthree\n");
  set_message_box_answer(false);
  QTest::keyClick(input(chan), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(input_text(chan), "look: ");
  set_message_box_answer(true);
  QTest::keyClick(input(chan), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(shown_message_boxes(),
            (std::vector<std::string>{"Send 3 lines to #chan?", "Send 3 lines to #chan?"}));
  EXPECT_EQ(sent(), "PRIVMSG #chan :look: one\r\nPRIVMSG #chan :two\r\nPRIVMSG #chan :three\r\n");
}

// The question's Yes is the button Enter presses.
TEST_F(TypingTest, EnterAnswersThePasteQuestionWithYes) {
  connect();
  Conversation* chan = open_window("#chan");
  // Takes away the automatic answer, so that a real box opens and gets the key press.
  ui::answer_boxes(nullptr);
  set_clipboard("one\ntwo\n");
  QString asked;
  QTimer answer;
  // The key click that pastes does not return while the box is open, so the answer has to come
  // from a timer started beforehand. A tick that finds no box yet just waits for the next.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answer.stop();
    asked = box->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  answer.start(10);
  QTest::keyClick(input(chan), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(asked, "Send 2 lines to #chan?");
  EXPECT_EQ(sent(), "PRIVMSG #chan :one\r\nPRIVMSG #chan :two\r\n");
}

// Pasted lines are text, whatever they start with; a last line without its
// line feed waits in the input line to be finished.
TEST_F(TypingTest, PastedLinesAreTextAndAnUnfinishedLastLineWaits) {
  struct Row {
    const char* name;
    const char* clip;
    const char* sent;
    const char* left_in_input;
    const char* asked;  // none for a single line
  };
  const Row rows[] = {
      {"slash lines", "/etc/hosts has the mapping\n/join #x\n",
       "PRIVMSG #chan :/etc/hosts has the mapping\r\nPRIVMSG #chan :/join #x\r\n", "",
       "Send 2 lines to #chan?"},
      {"last line unfinished", "first\nsecond", "PRIVMSG #chan :first\r\n", "second",
       "Send 1 line to #chan?"},
      {"unfinished slash line", "done\n/usr/bin is", "PRIVMSG #chan :done\r\n", "/usr/bin is",
       "Send 1 line to #chan?"},
      {"one line stays", "/etc/hosts\n", "", "/etc/hosts", nullptr},
  };
  set_message_box_answer(true);
  connect();
  zclock::set_fake(1000);
  Conversation* chan = open_window("#chan");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row starts with nothing waiting and, a minute later, a full burst, whatever the row
    // before has sent.
    reset_paced_lines();
    zclock::advance(60);
    // Text left by the row before would otherwise go in front of the first pasted line.
    input(chan)->setText("");
    set_clipboard(r.clip);
    shown_message_boxes().clear();
    QTest::keyClick(input(chan), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(sent(), r.sent);
    EXPECT_EQ(input_text(chan), r.left_in_input);
    EXPECT_EQ(shown_message_boxes(),
              r.asked ? std::vector<std::string>{r.asked} : std::vector<std::string>{});
  }
}

// ---- windows with nowhere to send ------------------------------------------------------

TEST_F(TypingTest, AWindowWhoseChannelWasLeftSendsNothingAndSaysWhy) {
  connect();
  Conversation* chan = open_window("#chan");
  // Taken while the channel is still joined; once the server confirms the PART, the test reaches
  // the window by this id and no longer through chan.
  const WindowId hwnd = chan->window.load();
  type_and_enter(chan, "/PART");
  EXPECT_EQ(sent(), "PART #chan\r\n");
  std::string parted = ":me!u@h PART #chan";
  parse_msg(session(), parted);
  ui::process_posted();
  ChatWindow::of(hwnd)->input()->setText("anyone there?");
  QTest::keyClick(ChatWindow::of(hwnd)->input(),
                  Qt::Key_Return);
  EXPECT_EQ(sent(), "");
  const auto shown = scrollback_lines(hwnd);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "Not sent: you are not in #chan (/join #chan goes back in)");
  ui::discard(hwnd);
}

// ---- leaving -----------------------------------------------------------------------------

TEST_F(TypingTest, EndingTheProgramSendsQuitWithThePartingMessage) {
  connect();
  settings().quit_message.set("off to bed");
  quit_server(session(), settings().quit_message.get());
  EXPECT_EQ(sent(), "QUIT :off to bed\r\n");
  // A reader id of 0 means not connected, which is why the second call below sends nothing.
  EXPECT_EQ(session().reader_id.load(), 0u);
  // Not connected: nothing.
  quit_server(session(), "again");
  EXPECT_EQ(sent(), "");
}

}  // namespace
