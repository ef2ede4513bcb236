// A private window follows its partner's nickname change, so the person's
// lines reach the renamed partner; channel windows that show the partner
// show the change.
#include <QTest>

#include <deque>
#include <memory>

#include "chat_fixture.h"
#include "windows/ui/menus.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_window.h"
#include "core/client.h"
#include "protocol/parser.h"

namespace {

class NickChangeTest : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    session().nick.set("me");
  }
  static void receive(std::string line) {
    parse_msg(session(), line);
    ui::process_posted();
  }
  // The person's window for a channel the server then says they joined.
  Conversation* joined_window(const std::string& channel) {
    Conversation* rec = open_window(channel);
    receive(":me!u@h JOIN " + channel + "\r");
    return rec;
  }
  static bool shows(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static long count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  }
};

// Every "%s" of `pattern` becomes `nick`.
std::string with_nick(std::string pattern, const std::string& nick) {
  for (std::size_t at; (at = pattern.find("%s")) != std::string::npos;)
    pattern.replace(at, 2, nick);
  return pattern;
}

TEST_F(NickChangeTest, ThePrivateWindowFollowsTheNewNicknameAndSendsThere) {
  connect();
  Conversation* bob = open_window("bob");
  const WindowId hwnd = bob->window.load();
  Conversation* chan = joined_window("#chan");
  Conversation* other = joined_window("#other");
  receive(":bob!u@h JOIN #chan");
  receive(":bob!u@h PRIVMSG #chan :hello all");
  receive(":carol!u@h PRIVMSG #other :nobody named bob here");

  receive(":bob!u@h NICK :robert");
  const std::string change = "*** bob changed nickname to robert ***";
  Conversation* robert = session().conversations.find("robert");
  ASSERT_NE(robert, nullptr);
  EXPECT_EQ(robert->window.load(), hwnd);
  EXPECT_EQ(bob->window.load(), 0u);
  EXPECT_EQ(title_of(hwnd), "robert - Private Chat");
  EXPECT_TRUE(shows(lines(robert), change));
  EXPECT_TRUE(shows(lines(chan), change));
  EXPECT_FALSE(shows(lines(other), change));

  ChatWindow::of(hwnd)->input()->setText("did you get it?");
  QTest::keyClick(ChatWindow::of(hwnd)->input(), Qt::Key_Return);
  EXPECT_EQ(sent(), "PRIVMSG robert :did you get it?\r\n");
  // Lines from the new nickname arrive in the same window.
  receive(":robert!u@h PRIVMSG me :yes");
  EXPECT_EQ(lines(robert).back(), "*robert* yes");
}

TEST_F(NickChangeTest, AChangeOfCaseOrToAnOpenWindowKeepsTheWindows) {
  Conversation* bob = open_window("bob");
  Conversation* rob = open_window("rob");
  receive(":bob!u@h NICK :Bob");
  EXPECT_NE(bob->window.load(), 0u);
  receive(":bob!u@h NICK :rob");
  EXPECT_NE(bob->window.load(), 0u);
  EXPECT_NE(rob->window.load(), 0u);
  EXPECT_NE(bob->window.load(), rob->window.load());
}

// Where the renamed person is, as the channel learned it: the change shows
// once in each channel window that has them, and in no other.
TEST_F(NickChangeTest, TheChangeShowsInTheChannelsThatHaveThePerson) {
  struct Row {
    const char* name;
    std::vector<std::string> before;  // "%s" is the person's nickname
    bool in_a, in_b;
  };
  const Row rows[] = {
      {"NamesReply", {":srv 353 me = #a :me @%s +other", ":srv 366 me #a :End"}, true, false},
      {"Join", {":%s!u@h JOIN #b"}, false, true},
      {"JoinedBothThenLeftOne", {":%s!u@h JOIN #a", ":%s!u@h JOIN :#b", ":%s!u@h PART #a :bye"},
       false, true},
      {"NamesReplyThenLeft", {":srv 353 me = #b :me %s", ":srv 366 me #b :End", ":%s!u@h PART #b"}, false, false},
      {"OnlyALongerNicknameThere", {":srv 353 me = #a :me %sby", ":srv 366 me #a :End", ":%sby!u@h JOIN #b"}, false,
       false},
      {"InAChannelWithoutAWindow", {":%s!u@h JOIN #c"}, false, false},
      {"NotThereAtAll", {}, false, false},
  };
  Conversation* a = joined_window("#a");
  Conversation* b = joined_window("#b");
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string nick = "n" + std::to_string(n++);
    for (const std::string& line : r.before) receive(with_nick(line, nick) + "\r");
    receive(":" + nick + "!u@h NICK :" + nick + "_new\r");
    const std::string change = "*** " + nick + " changed nickname to " + nick + "_new ***";
    EXPECT_EQ(count(lines(a), change), r.in_a ? 1 : 0);
    EXPECT_EQ(count(lines(b), change), r.in_b ? 1 : 0);
  }
  // A change of case only keeps the person where they were.
  receive(":srv 353 me = #b :me casey\r");
  receive(":srv 366 me #b :End\r");
  receive(":casey!u@h NICK :Casey\r");
  EXPECT_EQ(count(lines(b), "*** casey changed nickname to Casey ***"), 1);
  EXPECT_EQ(count(lines(a), "*** casey changed nickname to Casey ***"), 0);
}

// A rename costs a lookup per channel, not a search of its scrollback:
// 2,000 renames with five channels of 5,000 lines each land where the
// person is, each once, whatever the scrollbacks hold.
TEST_F(NickChangeTest, RenamesLandWhereThePersonIsWhateverTheScrollbackHolds) {
  settings().scrollback_lines.store(10000);
  std::vector<Conversation*> channels;
  for (int c = 0; c < 5; ++c) {
    Conversation* rec = joined_window("#c" + std::to_string(c));
    channels.push_back(rec);
    for (int i = 0; i < 5000; ++i)
      ChatWindow::of(rec->window.load())
          ->append_line("<talker" + std::to_string(i % 40) + "> line " + std::to_string(i));
  }
  receive(":srv 353 me = #c0 :me @p0 talker1\r");
  receive(":srv 366 me #c0 :End\r");
  receive(":srv 353 me = #c1 :me +p0\r");
  receive(":srv 366 me #c1 :End\r");
  constexpr int renames = 2000;
  for (int i = 0; i < renames; ++i) {
    std::string line =
        ":p" + std::to_string(i) + "!u@h NICK :p" + std::to_string(i + 1) + "\r";
    parse_msg(session(), line);
  }
  ui::process_posted();
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE("#c" + std::to_string(c));
    const std::vector<std::string> shown = lines(channels[c]);
    const bool there = c < 2;
    EXPECT_EQ(count(shown, "*** p0 changed nickname to p1 ***"), there ? 1 : 0);
    EXPECT_EQ(count(shown, "*** p1999 changed nickname to p2000 ***"), there ? 1 : 0);
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& l) { return l.find("changed") != l.npos; }),
              there ? renames : 0);
  }
}

}  // namespace
