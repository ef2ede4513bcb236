// The real client against a real IRC server: start-up from a settings file,
// registration, what the server says, losing the server and moving on to
// the next one, and a second user talking to it.
#include <gtest/gtest.h>


#include "config/settings.h"
#include "core/client.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "windows/ui/command_ids.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"
#include "windows/registry.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_window.h"
#include <QLineEdit>

namespace {

// Each test gets two live servers of its own and a client that has not started yet. SetUp brings
// the servers up, and the test then calls start_client itself, so it can add its own settings
// lines first.
class ClientTest : public ClientFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first. A failed ASSERT here is fatal, so gtest skips the test body
    // instead of running it without a server.
    ClientFixture::SetUp();
    ASSERT_TRUE(first_.start()) << first_.log();
    ASSERT_TRUE(second_.start()) << second_.log();
  }
  // Both servers, in this order.
  void start_client(const std::string& extra = {}) {
    // The list is one string of host:port entries separated by a blank. Its order decides which
    // server is tried first, and extra carries further settings lines, each ending in a newline.
    ClientFixture::start_client("127.0.0.1:" + std::to_string(first_.port()) + " 127.0.0.1:" +
                                    std::to_string(second_.port()),
                                extra);
  }

  Ngircd first_{"Hello from the first test server"};
  Ngircd second_{"Hello from the second test server"};
};

TEST_F(ClientTest, RegistersShowsTheServerAndMovesOnWhenItIsLost) {
  start_client();
  ASSERT_TRUE(wait_shown(general_, "Welcome to the Internet Relay Network zolvotest"))
      << scrollback();
  // No wait is needed, because the connecting line comes before the welcome already seen.
  EXPECT_TRUE(shows(general_, "Connecting to server 127.0.0.1 " + std::to_string(first_.port())));
  ASSERT_TRUE(wait_shown(general_, "Hello from the first test server"));
  EXPECT_EQ(ui::title(general_->window.load()), "127.0.0.1");

  // The server sees the configured identity.
  IrcPeer peer(first_.port(), "watcher");
  ASSERT_TRUE(peer.registered());
  peer.send_line("WHOIS zolvotest");
  // 311 is the WHOIS reply that carries the user name and, as its last parameter after a colon,
  // the real name.
  const std::string whois = peer.wait_for(" 311 ");
  EXPECT_NE(whois.find("zuser"), std::string::npos) << whois;
  EXPECT_NE(whois.find(":Zolvo Test User"), std::string::npos) << whois;

  // Only the first server stops. The second has been running since SetUp, so the client can reach
  // it as soon as it moves down the list.
  first_.stop();
  ASSERT_TRUE(wait_shown(general_, "The server closed the connection"))
      << scrollback();
  ASSERT_TRUE(wait_shown(general_, "Connecting to server 127.0.0.1 " + std::to_string(second_.port())));
  EXPECT_TRUE(wait_shown(general_, "Hello from the second test server"))
      << scrollback();
}

TEST_F(ClientTest, ShowsWhatAnotherUserSaysInTheRightWindows) {
  // With automatic private windows off, the private message further down has to appear in the
  // general window.
  start_client("autolaunch_private_window=no\n");
  ASSERT_TRUE(wait_shown(general_, "Welcome to the Internet Relay Network zolvotest"));

  write_to_server(0, *general_, "/JOIN #zolvo");
  // Looked up without waiting: the conversation and its window must exist once the command
  // returns, before the server's JOIN is shown.
  Conversation* chan = session().conversations.find("#zolvo");
  ASSERT_NE(chan, nullptr);
  ASSERT_NE(chan->window.load(), 0u);
  ASSERT_TRUE(wait_shown(chan, "zolvotest is joining channel #zolvo"));

  IrcPeer peer(first_.port(), "friend");
  ASSERT_TRUE(peer.registered());
  peer.send_line("JOIN #zolvo");
  // Waiting here makes sure the peer is in the channel before it speaks and before the client's
  // own line is sent to it.
  ASSERT_TRUE(wait_shown(chan, "*** friend is joining channel #zolvo ***"));

  peer.send_line("PRIVMSG #zolvo :hello channel");
  ASSERT_TRUE(wait_shown(chan, "<friend> hello channel"));
  peer.send_line("PRIVMSG zolvotest :hello you");
  ASSERT_TRUE(wait_shown(general_, "*friend* hello you"));

  // What the user types in the channel window reaches the other user.
  QLineEdit* input = ChatWindow::of(chan->window.load())->input();
  input->setText("hi there");
  chat_command(chan->window.load(), ids::cmd_send);
  EXPECT_EQ(input->text(), "");
  EXPECT_NE(peer.wait_for("PRIVMSG #zolvo :hi there"), "");
  // A server does not send a PRIVMSG back to its sender, so this line has to come from the client
  // itself.
  EXPECT_TRUE(shows(chan, "<zolvotest> hi there"));
}

TEST_F(ClientTest, OpensAPrivateWindowForANewPartner) {
  start_client("autolaunch_private_window=yes\n");
  ASSERT_TRUE(wait_shown(general_, "Welcome to the Internet Relay Network zolvotest"));
  IrcPeer peer(first_.port(), "stranger");
  ASSERT_TRUE(peer.registered());
  peer.send_line("PRIVMSG zolvotest :are you there?");
  // The incoming message creates this conversation, so the test polls for it instead of looking
  // once.
  ASSERT_TRUE(wait_until([] { return session().conversations.find("stranger") != nullptr; }));
  Conversation* priv = session().conversations.find("stranger");
  ASSERT_TRUE(wait_shown(priv, "*stranger* are you there?"));
  // Opened by the partner: behind, marked until the person turns to it.
  EXPECT_EQ(ui::title(priv->window.load()), "* stranger - Private Chat");
}

// A kick keeps the channel's window and its lines; /JOIN typed there goes
// back in. A JOIN of two channels opens a window for each.
TEST_F(ClientTest, AKickKeepsTheWindowAndAJoinListOpensAWindowPerChannel) {
  start_client("autolaunch_private_window=no\n");
  ASSERT_TRUE(wait_shown(general_, "Welcome to the Internet Relay Network zolvotest"));
  IrcPeer op(first_.port(), "chanop");
  ASSERT_TRUE(op.registered());
  op.send_line("JOIN #kick");  // the first to join holds the channel
  // Without this wait the client could join first and hold the channel, and the server would then
  // refuse the peer's KICK.
  ASSERT_NE(op.wait_for("JOIN"), "");

  write_to_server(0, *general_, "/JOIN #kick,#other");
  Conversation* kick = session().conversations.find("#kick");
  Conversation* other = session().conversations.find("#other");
  ASSERT_NE(kick, nullptr);
  ASSERT_NE(other, nullptr);
  // The comma list must be split, not taken as one channel name.
  EXPECT_EQ(session().conversations.find("#kick,#other"), nullptr);
  ASSERT_TRUE(wait_shown(kick, "zolvotest is joining channel #kick"));
  ASSERT_TRUE(wait_shown(other, "zolvotest is joining channel #other"));

  // Puts a line in the window before the kick, so that the check afterwards can prove the old text
  // survived.
  op.send_line("PRIVMSG #kick :before the kick");
  ASSERT_TRUE(wait_shown(kick, "<chanop> before the kick"));
  op.send_line("KICK #kick zolvotest :behave");
  ASSERT_TRUE(wait_shown(kick, "You were kicked from #kick by chanop (behave)")) << scrollback(kick);
  EXPECT_NE(kick->window.load(), 0u);
  EXPECT_TRUE(shows(kick, "<chanop> before the kick"));
  EXPECT_FALSE(shows(general_, "not on that channel"));

  // No channel is given, so the name has to come from the window the command is typed in.
  ChatWindow::of(kick->window.load())->input()->setText("/JOIN");
  chat_command(kick->window.load(), ids::cmd_send);
  // The count is 2 because the first join line is still in the kept window; waiting for one would
  // succeed at once without any rejoin.
  ASSERT_TRUE(wait_shown(kick, "zolvotest is joining channel #kick", 2)) << scrollback(kick);
  EXPECT_NE(op.wait_for("JOIN :#kick"), "");
}

}  // namespace
