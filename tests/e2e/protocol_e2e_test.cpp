// The protocol engine against a real IRC server with a second user: CTCP
// answers, a nickname taken at registration, rejoining after a reconnect,
// channel commands and the notify query.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "common/clock.h"
#include "windows/ui/message_boxes.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "windows/ui/command_ids.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/irc_server.h"
#include "windows/registry.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

class ProtocolE2eTest : public ClientFixture,
                        public ::testing::WithParamInterface<IrcServer::Kind> {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    ASSERT_TRUE(irc_.start()) << irc_.log();
  }
  void start_client(const std::string& extra = {}) {
    ClientFixture::start_client("127.0.0.1:" + std::to_string(irc_.port()), extra);
  }

  IrcServer irc_{GetParam(), "Hello from the protocol test server"};
};

// The 001 line of either server ("... Internet Relay Network nick",
// "... ZolvoTest IRC Network nick!user@host").
constexpr const char* welcome = "<irc.zolvo.test> Welcome to the ";

TEST_P(ProtocolE2eTest, AnswersPingAndVersion) {
  start_client("dcc_receive_enable=yes\ndcc_chat_enable=yes\n");
  ASSERT_TRUE(wait_shown(general_, welcome)) << scrollback();
  IrcPeer peer(irc_.port(), "asker");
  ASSERT_TRUE(peer.registered());

  peer.send_line("PRIVMSG zolvotest :\x01PING 886012345\x01");
  // The text comes back as the client received it (ngircd drops the blank
  // the client's line ends in, InspIRCd passes it on).
  EXPECT_THAT(peer.wait_for(" NOTICE asker :"), HasSubstr(" NOTICE asker :\x01PING 886012345\x01"));

  peer.send_line("PRIVMSG zolvotest :\x01VERSION\x01");
  EXPECT_THAT(peer.wait_for(" NOTICE asker :"),
              HasSubstr(" NOTICE asker :\x01VERSION Zolvo Client Version 1.2 for Linux \x01"));
  EXPECT_TRUE(wait_shown(general_, "*asker* VERSION"));
}

TEST_P(ProtocolE2eTest, TakesTheNicknameWithACaretWhenItIsInUse) {
  IrcPeer holder(irc_.port(), "zolvotest");
  ASSERT_TRUE(holder.registered());
  start_client("autolaunch_private_window=no\n");
  ASSERT_TRUE(wait_shown(general_, welcome)) << scrollback();
  EXPECT_TRUE(shows(general_, "zolvotest^")) << scrollback();
  EXPECT_EQ(session().nick.get(), "zolvotest^");

  holder.send_line("PRIVMSG zolvotest^ :found you");
  EXPECT_TRUE(wait_shown(general_, "*zolvotest* found you"));
}

TEST_P(ProtocolE2eTest, RejoinsItsOpenChannelsAfterAReconnect) {
  start_client();
  ASSERT_TRUE(wait_shown(general_, "End of MOTD")) << scrollback();
  write_to_server(0, *general_, "/JOIN #zolvo");
  write_to_server(0, *general_, "/JOIN #second");
  Conversation* zolvo = session().conversations.find("#zolvo");
  ASSERT_NE(zolvo, nullptr);
  ASSERT_TRUE(wait_shown(zolvo, "zolvotest is joining channel #zolvo"));
  ASSERT_TRUE(wait_shown(session().conversations.find("#second"), "zolvotest is joining channel #second"));
  // Known already: only the rejoin's fresh look clears it and finds it again.
  session().dcc_local_addr.store(1);

  ASSERT_TRUE(irc_.restart()) << irc_.log();
  ASSERT_TRUE(wait_shown(general_, "End of MOTD", 2, 60)) << scrollback();
  EXPECT_TRUE(wait_shown(zolvo, "zolvotest is joining channel #zolvo", 2));
  EXPECT_TRUE(wait_until([] { return session().dcc_local_addr.load() == ::inet_addr("127.0.0.1"); }));

  IrcPeer peer(irc_.port(), "checker");
  ASSERT_TRUE(peer.registered());
  peer.send_line("WHOIS zolvotest");
  const std::string channels = peer.wait_for(" 319 ");
  EXPECT_THAT(channels, HasSubstr("#zolvo"));
  EXPECT_THAT(channels, HasSubstr("#second"));
}

// Boxes the client showed during a case.
std::vector<std::string> boxes_shown;

// The server goes away and comes back, with automatic connects off: the
// client says so in its general window, tries again with growing waits, a
// line typed meanwhile is told where it was typed, and once the server is
// back it registers and rejoins by itself, with no message box.
TEST_P(ProtocolE2eTest, ComesBackWhenTheServerReturns) {
  boxes_shown.clear();
  ui::answer_boxes([](const std::string& text, bool) {
    boxes_shown.push_back(text);
    return true;
  });
  start_client();
  ASSERT_TRUE(wait_shown(general_, "End of MOTD")) << scrollback();
  settings().auto_connect.store(0);
  write_to_server(0, *general_, "/JOIN #back");
  Conversation* back = session().conversations.find("#back");
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(wait_shown(back, "zolvotest is joining channel #back"));

  irc_.stop();
  ASSERT_TRUE(wait_shown(general_, "lost; reconnecting now")) << scrollback();
  ASSERT_TRUE(wait_shown(general_, "trying again in 15 seconds")) << scrollback();
  ASSERT_TRUE(wait_shown(general_, "trying again in 60 seconds")) << scrollback();
  write_to_server(0, *back, "anyone?");
  EXPECT_TRUE(shows(back, "Not sent (not connected): anyone?")) << scrollback(back);

  ASSERT_TRUE(irc_.start()) << irc_.log();
  EXPECT_TRUE(wait_shown(back, "zolvotest is joining channel #back", 2, 60)) << scrollback(back);
  IrcPeer peer(irc_.port(), "checker");
  ASSERT_TRUE(peer.registered());
  peer.send_line("WHOIS zolvotest");
  EXPECT_THAT(peer.wait_for(" 319 "), HasSubstr("#back"));
  EXPECT_TRUE(boxes_shown.empty()) << ::testing::PrintToString(boxes_shown);
}

// The channel commands typed in a channel's window reach the other user
// as the server passes them on, and the kick is shown as one sentence.
TEST_P(ProtocolE2eTest, ChannelCommandsReachTheOtherUser) {
  start_client();
  ASSERT_TRUE(wait_shown(general_, "End of MOTD")) << scrollback();
  write_to_server(0, *general_, "/JOIN #ops");
  Conversation* ops = session().conversations.find("#ops");
  ASSERT_NE(ops, nullptr);
  ASSERT_TRUE(wait_shown(ops, "zolvotest is joining channel #ops"));
  IrcPeer peer(irc_.port(), "peer");
  ASSERT_TRUE(peer.registered());
  peer.send_line("JOIN #ops");
  ASSERT_TRUE(wait_shown(ops, "peer is joining channel #ops"));

  write_to_server(0, *ops, "/op peer");
  // InspIRCd passes the last argument on with a colon.
  EXPECT_THAT(peer.wait_for(" MODE #ops "), AllOf(HasSubstr(" +o "), HasSubstr("peer")));
  write_to_server(0, *ops, "/topic set by a command");
  EXPECT_THAT(peer.wait_for(" TOPIC #ops "), HasSubstr(":set by a command"));
  write_to_server(0, *ops, "/kickban peer enough from you");
  EXPECT_THAT(peer.wait_for(" MODE #ops "), AllOf(HasSubstr(" +b "), HasSubstr("peer!*@*")));
  EXPECT_THAT(peer.wait_for(" KICK #ops "), HasSubstr("peer :enough from you"));
  ASSERT_TRUE(wait_shown(ops, "peer was kicked from #ops by zolvotest (enough from you)"))
      << scrollback();
  for (Conversation* window : {ops, general_})
    for (const char* raw : {"KICK #ops", "KICK peer", "Unknown command"})
      EXPECT_EQ(count_shown(window, raw), 0) << raw << " in " << window->name;
}

TEST_P(ProtocolE2eTest, AsksWhoOfTheNotifyListIsOnline) {
  IrcPeer buddy(irc_.port(), "buddy");
  ASSERT_TRUE(buddy.registered());
  start_client("notify=buddy nobody\n");
  ASSERT_TRUE(wait_shown(general_, welcome)) << scrollback();
  // The first query may have gone out before registration was complete; the
  // next goes out with the first line after the interval.
  if (count_shown(general_, "*** Users online = ") == 0) {
    zclock::advance(401);
    buddy.send_line("PRIVMSG zolvotest :still there?");
  }
  EXPECT_TRUE(wait_shown(general_, "*** Users online = buddy ")) << scrollback();
}

INSTANTIATE_TEST_SUITE_P(Servers, ProtocolE2eTest,
                         ::testing::Values(IrcServer::Kind::ngircd, IrcServer::Kind::inspircd),
                         [](const auto& info) {
                           return std::string(info.param == IrcServer::Kind::ngircd ? "ngircd"
                                                                                    : "InspIRCd");
                         });

}  // namespace
