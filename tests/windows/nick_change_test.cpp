// A private window follows its partner's nickname change, so the person's
// lines reach the renamed partner; channel windows that show the partner
// show the change.
#include <QTest>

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
  static bool shows(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

TEST_F(NickChangeTest, ThePrivateWindowFollowsTheNewNicknameAndSendsThere) {
  connect();
  nick_corr* bob = open_window("bob");
  const pm::HWND hwnd = bob->hwnd.load();
  nick_corr* chan = open_window("#chan");
  nick_corr* other = open_window("#other");
  receive(":bob!u@h PRIVMSG #chan :hello all");
  receive(":carol!u@h PRIVMSG #other :nobody named bob here");

  receive(":bob!u@h NICK :robert");
  const std::string change = "*** bob changed nickname to robert ***";
  nick_corr* robert = find_nick_corr("robert");
  ASSERT_NE(robert, nullptr);
  EXPECT_EQ(robert->hwnd.load(), hwnd);
  EXPECT_EQ(bob->hwnd.load(), 0u);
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
  nick_corr* bob = open_window("bob");
  nick_corr* rob = open_window("rob");
  receive(":bob!u@h NICK :Bob");
  EXPECT_NE(bob->hwnd.load(), 0u);
  receive(":bob!u@h NICK :rob");
  EXPECT_NE(bob->hwnd.load(), 0u);
  EXPECT_NE(rob->hwnd.load(), 0u);
  EXPECT_NE(bob->hwnd.load(), rob->hwnd.load());
}

}  // namespace
