#include "list_fixture.h"
#include "config/settings.h"

namespace {

class WhoIsHereTest : public ListFixture {
 protected:
  // "#c" with its "Who is here" list holding one WHO reply line.
  void SetUp() override {
    ListFixture::SetUp();
    chan_ = open_window("#c");
    command(chan_, ids::cmd_who_is_here);
    who_ = chan_->who_hwnd.load();
    ASSERT_NE(who_, 0u);
    from_server(":irc.example.net 352 me #c ~bob host.example.net irc.example.net bob H :0 Bob");
    sent();
  }
  nick_corr* chan_ = nullptr;
  pm::HWND who_ = 0;
};

TEST_F(WhoIsHereTest, RepliesFillTheListAndItsMenuHasEveryCommand) {
  const auto items = pm::list_items(list_box(who_));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].rfind("bob H", 0), 0u) << items[0];
  pm::send(who_, pm::WM_BUTTON2DOWN, 5, 5);
  EXPECT_EQ(pm::last_popup_items(),
            (std::vector<int>{ids::cmd_private, ids::cmd_dcc_chat_nick, ids::cmd_dcc_send_nick,
                              ids::cmd_whois, ids::cmd_ping, ids::cmd_version, ids::cmd_op,
                              ids::cmd_deop, ids::cmd_kick, ids::cmd_ban}));
}

struct WhoCase {
  const char* name;
  int command;
  std::string line;
  std::string sent;
};

class WhoCommandTest : public WhoIsHereTest, public ::testing::WithParamInterface<WhoCase> {};

TEST_P(WhoCommandTest, SendsItsLineForTheSelectedUser) {
  settings().kick_message.set("bye");
  pm::HWND list = list_box(who_);
  pm::send(list, pm::LM_DELETEALL);
  pm::send(list, pm::LM_INSERTITEM, pm::LIT_END, 0, GetParam().line);
  command_id(who_, GetParam().command);
  EXPECT_EQ(sent(), "");  // nothing selected: nothing sent
  select(who_, 0);
  command_id(who_, GetParam().command);
  EXPECT_EQ(sent(), GetParam().sent);
}

const std::string bob = "bob H   ~bob@host.example.net :0 Bob";

INSTANTIATE_TEST_SUITE_P(
    Commands, WhoCommandTest,
    ::testing::Values(WhoCase{"Whois", ids::cmd_whois, bob, "WHOIS bob\r\n"},
                      WhoCase{"Op", ids::cmd_op, bob, "MODE #c +o bob\r\n"},
                      WhoCase{"Deop", ids::cmd_deop, bob, "MODE #c -o bob\r\n"},
                      WhoCase{"Kick", ids::cmd_kick, bob, "KICK #c bob :bye\r\n"},
                      WhoCase{"BanOnStarBangAndTheThirdWord", ids::cmd_ban, bob,
                              "MODE #c +b *!~bob@host.example.net\r\n"},
                      WhoCase{"BanWithoutAThirdWordSendsNothing", ids::cmd_ban, "bob H", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WhoIsHereTest, WhoIsHereTwiceGivesOneWindowEmptiedAndRefilled) {
  command(chan_, ids::cmd_who_is_here);
  pm::process_posted();
  EXPECT_EQ(chan_->who_hwnd.load(), who_);
  EXPECT_TRUE(pm::list_items(list_box(who_)).empty());
  EXPECT_EQ(sent(), "WHO #c\r\n");
  pm::send(who_, pm::WM_CLOSE);
  EXPECT_EQ(chan_->who_hwnd.load(), 0u);
}

TEST_F(WhoIsHereTest, PrivateOpensTheUsersWindow) {
  select(who_, 0);
  command_id(who_, ids::cmd_private);
  nick_corr* rec = session().windows.find("bob");
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->hwnd.load(), 0u);
}

}  // namespace
