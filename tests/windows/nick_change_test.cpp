// A private window follows its partner's nickname change, so the person's
// lines reach the renamed partner; channel windows that show the partner
// show the change.
#include <QTest>

#include <deque>
#include <memory>

#include "chat_fixture.h"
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
    pm::process_posted();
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

// A channel window's scrollback stood in for by a plain list that holds
// the lines and counts every read of a line other than the newest.
struct CountingScrollback {
  std::deque<std::string> items;
  int older_reads = 0;

  static std::shared_ptr<CountingScrollback> install(Conversation* rec) {
    auto list = std::make_shared<CountingScrollback>();
    pm::set_list_handler(pm::window_from_id(rec->window.load(), ids::ctl_scrollback),
                         [list](pm::Msg& m) { return list->answer(m); });
    return list;
  }
  pm::MRESULT answer(pm::Msg& m) {
    const auto size = static_cast<pm::MRESULT>(items.size());
    switch (m.id) {
      case pm::LM_INSERTITEM:
      case pm::LM_APPENDLINE:
        items.push_back(m.text);
        return size;
      case pm::LM_DELETEITEM:
        if (m.mp1 >= 0 && m.mp1 < size) items.erase(items.begin() + m.mp1);
        return size - 1;
      case pm::LM_QUERYITEMCOUNT:
        return size;
      case pm::LM_QUERYITEMTEXT:
        if (m.mp1 < 0 || m.mp1 >= size) return 0;
        if (m.mp1 != size - 1) ++older_reads;
        m.text = items[static_cast<std::size_t>(m.mp1)];
        return static_cast<pm::MRESULT>(m.text.size());
      default:
        return 0;
    }
  }
  long count(const std::string& line) const { return std::count(items.begin(), items.end(), line); }
};

TEST_F(NickChangeTest, ThePrivateWindowFollowsTheNewNicknameAndSendsThere) {
  connect();
  Conversation* bob = open_window("bob");
  const pm::HWND hwnd = bob->window.load();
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
  EXPECT_EQ(pm::query_window_text(hwnd), "robert - Private Chat");
  EXPECT_TRUE(shows(lines(robert), change));
  EXPECT_TRUE(shows(lines(chan), change));
  EXPECT_FALSE(shows(lines(other), change));

  pm::set_window_text(pm::window_from_id(hwnd, ids::ctl_input), "did you get it?");
  QTest::keyClick(static_cast<QLineEdit*>(pm::widget_of(pm::window_from_id(hwnd, ids::ctl_input))),
                  Qt::Key_Return);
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

// A rename costs a lookup per channel, not a read of its scrollback: 2,000
// renames with five channels of 5,000 lines each read no line but the
// newest (the repeat check), and each lands where the person is.
TEST_F(NickChangeTest, RenamesNeverReadTheScrollback) {
  std::vector<std::shared_ptr<CountingScrollback>> lists;
  for (int c = 0; c < 5; ++c) {
    Conversation* rec = joined_window("#c" + std::to_string(c));
    lists.push_back(CountingScrollback::install(rec));
    for (int i = 0; i < 5000; ++i)
      lists.back()->items.push_back("<talker" + std::to_string(i % 40) + "> line " +
                                    std::to_string(i));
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
  pm::process_posted();
  for (int c = 0; c < 5; ++c) {
    SCOPED_TRACE("#c" + std::to_string(c));
    EXPECT_EQ(lists[c]->older_reads, 0);
    const bool there = c < 2;
    EXPECT_EQ(lists[c]->count("*** p0 changed nickname to p1 ***"), there ? 1 : 0);
    EXPECT_EQ(lists[c]->count("*** p1999 changed nickname to p2000 ***"), there ? 1 : 0);
    EXPECT_EQ(std::count_if(lists[c]->items.begin(), lists[c]->items.end(),
                            [](const std::string& l) { return l.find("changed") != l.npos; }),
              there ? renames : 0);
  }
}

}  // namespace
