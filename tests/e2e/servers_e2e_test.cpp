// The client against each real server the tests start: ngircd and InspIRCd.
// They send the same events in different forms (InspIRCd: "PART :#chan",
// "NICK :new", its 005 tokens), and every scenario must read the same.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/clock.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/irc_server.h"
#include "windows/registry.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"

namespace {

using ::testing::HasSubstr;

// gtest builds a new fixture for each test and each kind of server named at the end, so no channel
// or nickname carries over from one scenario to the next.
class ServersE2eTest : public ClientFixture,
                       public ::testing::WithParamInterface<IrcServer::Kind> {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    ASSERT_TRUE(irc_.start()) << irc_.log();
  }

  // The client, registered and with its own address known.
  void start_registered() {
    ClientFixture::start_client("127.0.0.1:" + std::to_string(irc_.port()),
                                "autolaunch_private_window=no\n");
    // The end of the MOTD comes after the welcome and the MOTD text, so a test may look for those
    // afterwards without waiting.
    ASSERT_TRUE(wait_shown(general_, "End of MOTD")) << scrollback();
  }
  void type(Conversation* win, const std::string& line) { write_to_server(0, *win, line); }

  // The client and a peer "alice" both in #zolvo; returns the channel.
  Conversation* join_with(IrcPeer& alice) {
    type(general_, "/JOIN #zolvo");
    Conversation* chan = session().conversations.find("#zolvo");
    // gtest's fatal assertions work only in functions returning void, so this one records the
    // failure and hands back null; the callers stop on it with ASSERT_NE.
    EXPECT_NE(chan, nullptr);
    if (!chan) return nullptr;
    EXPECT_TRUE(wait_shown(chan, "*** zolvotest is joining channel #zolvo ***")) << scrollback(chan);
    EXPECT_TRUE(alice.registered());
    // The client joins first so that the server relays alice's JOIN to it. She must be registered
    // by now, as a server takes no JOIN before that.
    alice.send_line("JOIN #zolvo");
    EXPECT_TRUE(wait_shown(chan, "*** alice is joining channel #zolvo ***")) << scrollback(chan);
    return chan;
  }

  // gtest sets the parameter before it constructs the fixture, so GetParam() can be used in a
  // member initializer. The first test looks for this text in general_.
  IrcServer irc_{GetParam(), "Hello from the e2e test server"};
};

TEST_P(ServersE2eTest, RegistersAndShowsEveryWordOfTheWelcome) {
  start_registered();
  EXPECT_TRUE(shows(general_, "<irc.zolvo.test> Welcome to the ")) << scrollback();
  EXPECT_TRUE(shows(general_, "Hello from the e2e test server")) << scrollback();
  // The 005 tokens are kept, not shown line by line.
  EXPECT_TRUE(wait_until([] { return session().model.features().nicklen == 30; }));
  // Checked only after the wait above has seen the limit of 30 in the model: by then the token has
  // arrived, so its absence from the window means something.
  EXPECT_FALSE(shows(general_, "NICKLEN=30")) << scrollback();
  EXPECT_EQ(session().nick.get(), "zolvotest");
  // The WHO and WHOIS of the rejoin find the own address.
  EXPECT_TRUE(wait_until([] { return session().dcc_local_addr.load() == ::inet_addr("127.0.0.1"); }));
}

TEST_P(ServersE2eTest, JoinAndPartWithAndWithoutAReasonShowInTheChannel) {
  start_registered();
  IrcPeer alice(irc_.port(), "alice");
  Conversation* chan = join_with(alice);
  ASSERT_NE(chan, nullptr);

  alice.send_line("PART #zolvo");
  EXPECT_TRUE(wait_shown(chan, "*** alice is leaving channel #zolvo ***")) << scrollback(chan);
  alice.send_line("JOIN #zolvo");
  // join_with() already left one such line in the window, so the second is waited for; the third
  // join further down counts in the same way.
  EXPECT_TRUE(wait_shown(chan, "*** alice is joining channel #zolvo ***", 2)) << scrollback(chan);
  alice.send_line("PART #zolvo :see you later");
  EXPECT_TRUE(wait_shown(chan, "*** alice is leaving channel #zolvo (see you later) ***"))
      << scrollback(chan);
  EXPECT_FALSE(shows(general_, "leaving channel")) << scrollback();

  alice.send_line("JOIN #zolvo");
  EXPECT_TRUE(wait_shown(chan, "*** alice is joining channel #zolvo ***", 3)) << scrollback(chan);
  // alice is back in the channel to be told of this PART. She joined after the client, so she has
  // had no earlier line with its prefix. Command and channel are matched apart because one server
  // writes a colon before the channel.
  type(chan, "/PART");
  const std::string part = alice.wait_for("zolvotest!");
  EXPECT_THAT(part, HasSubstr(" PART "));
  EXPECT_THAT(part, HasSubstr("#zolvo"));
}

// A channel window closed, or left with /PART, comes back with /JOIN: the
// close parts the channel on the server, the join opens its window again,
// and a /PART then /JOIN typed in the window keep that window.
TEST_P(ServersE2eTest, AChannelWindowClosedOrLeftComesBackWithJoin) {
  start_registered();
  type(general_, "/JOIN #fresh1");
  Conversation* chan = session().conversations.find("#fresh1");
  ASSERT_NE(chan, nullptr);
  ASSERT_TRUE(wait_shown(chan, "*** zolvotest is joining channel #fresh1 ***")) << scrollback(chan);
  ui::window(chan->window.load())->close();
  // Window id 0 stands for no window and is there as soon as close() returns, while leaving the
  // channel is waited for. The Conversation outlives its window, so chan is used again below.
  EXPECT_EQ(chan->window.load(), 0u);
  EXPECT_TRUE(wait_until([] { return !session().model.in_channel("#fresh1"); }));

  type(general_, "/JOIN #fresh1");
  EXPECT_TRUE(wait_until([chan] { return chan->window.load() != 0; }));
  EXPECT_TRUE(wait_shown(chan, "*** zolvotest is joining channel #fresh1 ***")) << scrollback(chan);
  EXPECT_TRUE(wait_until([] { return session().model.in_channel("#fresh1"); }));

  const WindowId hwnd = chan->window.load();
  type(chan, "/PART");
  EXPECT_TRUE(wait_shown(chan, "*** zolvotest is leaving channel #fresh1 ***")) << scrollback(chan);
  type(chan, "/JOIN");
  EXPECT_TRUE(wait_shown(chan, "*** zolvotest is joining channel #fresh1 ***", 2)) << scrollback(chan);
  EXPECT_EQ(chan->window.load(), hwnd);
  EXPECT_TRUE(session().model.in_channel("#fresh1"));
}

TEST_P(ServersE2eTest, ChannelAndPrivateLinesBothWays) {
  start_registered();
  IrcPeer alice(irc_.port(), "alice");
  Conversation* chan = join_with(alice);
  ASSERT_NE(chan, nullptr);

  alice.send_line("PRIVMSG #zolvo :hello all");
  EXPECT_TRUE(wait_shown(chan, "<alice> hello all")) << scrollback(chan);
  alice.send_line("PRIVMSG #zolvo hello");  // one word, no colon
  EXPECT_TRUE(wait_shown(chan, "<alice> hello ")) << scrollback(chan);
  type(chan, "hello back");
  // A server does not send a channel line back to its sender, so this is the client's line and not
  // one of alice's own.
  EXPECT_THAT(alice.wait_for("PRIVMSG #zolvo"), HasSubstr("hello back"));

  alice.send_line("PRIVMSG zolvotest :psst");
  EXPECT_TRUE(wait_shown(general_, "*alice* psst")) << scrollback();
  type(general_, "/MSG alice a secret");
  EXPECT_THAT(alice.wait_for("PRIVMSG alice"), HasSubstr("a secret"));
}

TEST_P(ServersE2eTest, NicknameChangesOfBothSides) {
  start_registered();
  IrcPeer alice(irc_.port(), "alice");
  Conversation* chan = join_with(alice);
  ASSERT_NE(chan, nullptr);

  type(general_, "/NICK zolvo2");
  EXPECT_TRUE(wait_shown(general_, "*** zolvotest changed nickname to zolvo2 ***")) << scrollback();
  EXPECT_EQ(session().nick.get(), "zolvo2");
  // The client is told of alice's change because they share #zolvo. Her next message goes to
  // zolvo2 and is shown under alice2, so both new names are put to use.
  alice.send_line("NICK alice2");
  EXPECT_TRUE(wait_shown(general_, "*** alice changed nickname to alice2 ***")) << scrollback();
  alice.send_line("PRIVMSG zolvo2 :found you");
  EXPECT_TRUE(wait_shown(general_, "*alice2* found you")) << scrollback();
}

TEST_P(ServersE2eTest, QuitOfAPeerAndOfTheClient) {
  start_registered();
  IrcPeer alice(irc_.port(), "alice");
  Conversation* chan = join_with(alice);
  ASSERT_NE(chan, nullptr);
  // bob is the witness for the client's own QUIT: by then alice has gone, and a server tells a
  // QUIT to those who share a channel with the one leaving.
  IrcPeer bob(irc_.port(), "bob");
  ASSERT_TRUE(bob.registered());
  bob.send_line("JOIN #zolvo");
  ASSERT_TRUE(wait_shown(chan, "*** bob is joining channel #zolvo ***")) << scrollback(chan);

  alice.send_line("QUIT :see ya");
  // The search stops at the bracket and the reason is looked for on its own, so words a server
  // puts before the reason do not matter.
  EXPECT_TRUE(wait_shown(general_, "*** alice has left (")) << scrollback();
  EXPECT_TRUE(shows(general_, "see ya")) << scrollback();
  // The channel she was in says it too.
  EXPECT_TRUE(wait_shown(chan, "*** alice has left (")) << scrollback(chan);

  type(general_, "/QUIT :bye for now");
  const std::string quit = bob.wait_for("zolvotest!");
  EXPECT_THAT(quit, HasSubstr(" QUIT "));
  EXPECT_THAT(quit, HasSubstr("bye for now"));
}

TEST_P(ServersE2eTest, CtcpPingBothWays) {
  start_registered();
  IrcPeer alice(irc_.port(), "alice");
  ASSERT_TRUE(alice.registered());

  // A CTCP request travels in a PRIVMSG between two marker bytes and is answered in a NOTICE with
  // the same argument. The hex escape ends at the P, which is no hex digit; a letter from A to F
  // would be read as part of it.
  alice.send_line("PRIVMSG zolvotest :\x01PING 886012345\x01");
  EXPECT_THAT(alice.wait_for(" NOTICE alice :"), HasSubstr("\x01PING 886012345\x01"));
  EXPECT_TRUE(wait_shown(general_, "*alice* ")) << scrollback();

  type(general_, "/PING alice");
  const std::string asked = alice.wait_for("PRIVMSG alice :\x01PING ");
  ASSERT_FALSE(asked.empty());
  // Answer with the time stamp as received, one word without the marker.
  const std::size_t at = asked.find("\x01PING ") + 6;
  // The 6 skips the marker byte, PING and the space. The stamp then runs to the closing marker or
  // a space: from PING 123 and the marker it takes 123.
  const std::string stamp = asked.substr(at, asked.find_first_of("\x01 ", at) - at);
  alice.send_line("NOTICE zolvotest :\x01PING " + stamp + "\x01");
  EXPECT_TRUE(wait_shown(general_, "*** alice Ping Response in ")) << scrollback();
}

// Rejoining after a server restart: protocol_e2e_test.cpp, against both servers.

INSTANTIATE_TEST_SUITE_P(Servers, ServersE2eTest,
                         ::testing::Values(IrcServer::Kind::ngircd, IrcServer::Kind::inspircd),
                         [](const auto& info) {
                           // gtest adds this to the test name, where it must be unique and free of
                           // spaces and punctuation; a third kind would need a name of its own
                           // here.
                           return std::string(info.param == IrcServer::Kind::ngircd ? "ngircd"
                                                                                    : "InspIRCd");
                         });

}  // namespace
