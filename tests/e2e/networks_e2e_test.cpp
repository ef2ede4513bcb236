// Two networks at once: a real ngircd and a real InspIRCd on loopback,
// one session each, started from auto_connect_servers; and two networks of
// one ZNC user. Lines of each network reach only that network's windows,
// and what is typed in a window goes to that window's network only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/client.h"
#include "protocol/commands.h"
#include "protocol/leaving.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/irc_server.h"
#include "support/ngircd.h"
#include "support/znc.h"
#include "windows/registry.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"

namespace {

using ::testing::HasSubstr;

// Runs one client on two networks at once and checks that neither sees the other's lines. Servers
// start in SetUp, the client only when a case calls start_both, which leaves a_ and b_ pointing at
// the sessions in the order of auto_connect_servers. Cases type through write_to_server into a
// conversation of one session, while an IrcPeer on each server speaks and reports what arrived
// there. The bouncer case has its own fixture, as its two sessions reach their networks through
// one ZNC.
std::string entry(int port) { return "127.0.0.1:" + std::to_string(port); }

// Polls until the session has a conversation of that name with a window. A conversation can exist
// while its window id is still 0; that counts as not open, so the result is null then as well as
// when the name is never found.
Conversation* open_window(Session& session, const std::string& name) {
  Conversation* rec = nullptr;
  wait_until([&] {
    rec = session.conversations.find(name);
    return rec && rec->window.load() != 0;
  }, 20);
  return rec && rec->window.load() != 0 ? rec : nullptr;
}

// Looks only at the lines received so far and doesn't wait, so a false result means something only
// once a line sent later or alongside has arrived.
bool received_any(const IrcPeer& peer, const std::string& part) {
  const auto& lines = peer.received();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class NetworksE2eTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    ASSERT_TRUE(one_.start()) << one_.log();
    ASSERT_TRUE(two_.start()) << two_.log();
  }

  // The client on both servers, each registered in its own session.
  void start_both() {
    // The first network is both the server argument and the first entry of the list, yet two
    // sessions are expected, not three.
    start_client(entry(one_.port()), "autolaunch_private_window=yes\nauto_connect_servers=" +
                                         entry(one_.port()) + " " + entry(two_.port()) + "\n");
    const std::vector<Session*> all = client().sessions();
    ASSERT_EQ(all.size(), 2u);
    a_ = all[0];
    b_ = all[1];
    // The end of the MOTD comes after registration, so both sessions can join channels from here
    // on.
    ASSERT_TRUE(wait_shown(a_->conversations.head(), "End of MOTD")) << scrollback(a_->conversations.head());
    ASSERT_TRUE(wait_shown(b_->conversations.head(), "End of MOTD")) << scrollback(b_->conversations.head());
  }

  // The conversation passed in decides which network gets the line, just as the window does for a
  // user.
  void type(Conversation* win, const std::string& line) { write_to_server(0, *win, line); }

  // Joins `channel` on both networks; each network's window for it.
  std::pair<Conversation*, Conversation*> join_on_both(const std::string& channel) {
    // Both joins go out before either window is awaited, so the two networks work at the same
    // time. Either half of the pair is null if its window didn't open.
    type(a_->conversations.head(), "/JOIN " + channel);
    type(b_->conversations.head(), "/JOIN " + channel);
    return {open_window(*a_, channel), open_window(*b_, channel)};
  }

  IrcServer one_{IrcServer::Kind::ngircd, "Hello from the first network"};
  IrcServer two_{IrcServer::Kind::inspircd, "Hello from the second network"};
  Session* a_ = nullptr;
  Session* b_ = nullptr;
};

TEST_F(NetworksE2eTest, EachNetworksLinesStayInItsOwnWindows) {
  start_both();
  EXPECT_TRUE(shows(a_->conversations.head(), "Hello from the first network"));
  EXPECT_FALSE(shows(a_->conversations.head(), "Hello from the second network"));
  EXPECT_TRUE(shows(b_->conversations.head(), "Hello from the second network"));
  EXPECT_FALSE(shows(b_->conversations.head(), "Hello from the first network"));

  // The same channel name on both networks: two windows, each titled with
  // its network.
  Conversation* chan_a = nullptr;
  Conversation* chan_b = nullptr;
  std::tie(chan_a, chan_b) = join_on_both("#same");
  ASSERT_NE(chan_a, nullptr);
  ASSERT_NE(chan_b, nullptr);
  EXPECT_NE(chan_a->window.load(), chan_b->window.load());
  // The titles may gain their network names after the windows open, so the difference is polled
  // before the text is checked.
  ASSERT_TRUE(wait_until([&] {
    return ui::title(chan_a->window.load()) != ui::title(chan_b->window.load());
  }));
  EXPECT_THAT(ui::title(chan_a->window.load()), HasSubstr("#same ("));
  EXPECT_THAT(ui::title(chan_b->window.load()), HasSubstr("#same ("));

  // The servers know nothing of each other, so both accept alice. With nickname and channel the
  // same on both sides, only the session tells the lines apart.
  IrcPeer alice_a(one_.port(), "alice");
  IrcPeer alice_b(two_.port(), "alice");
  ASSERT_TRUE(alice_a.registered());
  ASSERT_TRUE(alice_b.registered());
  alice_a.send_line("JOIN #same");
  alice_b.send_line("JOIN #same");
  ASSERT_TRUE(wait_shown(chan_a, "alice is joining channel #same")) << scrollback(chan_a);
  ASSERT_TRUE(wait_shown(chan_b, "alice is joining channel #same")) << scrollback(chan_b);

  // Lines from each network land in that network's window only.
  alice_a.send_line("PRIVMSG #same :said on the first network");
  alice_b.send_line("PRIVMSG #same :said on the second network");
  EXPECT_TRUE(wait_shown(chan_a, "said on the first network")) << scrollback(chan_a);
  EXPECT_TRUE(wait_shown(chan_b, "said on the second network")) << scrollback(chan_b);
  // Checked after both lines were shown; earlier, a missing line might just not have arrived yet.
  EXPECT_FALSE(shows(chan_a, "said on the second network"));
  EXPECT_FALSE(shows(chan_b, "said on the first network"));

  // What is typed in a window goes to its network only.
  type(chan_b, "typed into the second window");
  EXPECT_THAT(alice_b.wait_for("typed into the second window"), HasSubstr("PRIVMSG #same"));
  type(chan_a, "typed into the first window");
  EXPECT_THAT(alice_a.wait_for("typed into the first window"), HasSubstr("PRIVMSG #same"));
  // Each peer has by now received its own network's line, so a line sent to both networks would
  // probably show up here.
  EXPECT_FALSE(received_any(alice_a, "typed into the second window"));
  EXPECT_FALSE(received_any(alice_b, "typed into the first window"));

  // The same nickname writing privately on both networks opens two windows.
  alice_a.send_line("PRIVMSG zolvotest :private on the first");
  alice_b.send_line("PRIVMSG zolvotest :private on the second");
  // Relies on autolaunch_private_window=yes from start_both, which lets a private message open a
  // window.
  Conversation* priv_a = open_window(*a_, "alice");
  Conversation* priv_b = open_window(*b_, "alice");
  ASSERT_NE(priv_a, nullptr);
  ASSERT_NE(priv_b, nullptr);
  EXPECT_NE(priv_a->window.load(), priv_b->window.load());
  EXPECT_TRUE(wait_shown(priv_a, "private on the first")) << scrollback(priv_a);
  EXPECT_TRUE(wait_shown(priv_b, "private on the second")) << scrollback(priv_b);
  EXPECT_FALSE(shows(priv_a, "private on the second"));
  EXPECT_FALSE(shows(priv_b, "private on the first"));
}

TEST_F(NetworksE2eTest, ARestartedServerComesBackWhileTheOtherKeepsTalking) {
  start_both();
  Conversation* chan_a = nullptr;
  Conversation* chan_b = nullptr;
  std::tie(chan_a, chan_b) = join_on_both("#same");
  ASSERT_NE(chan_a, nullptr);
  ASSERT_NE(chan_b, nullptr);
  ASSERT_TRUE(wait_shown(chan_b, "zolvotest is joining channel #same")) << scrollback(chan_b);
  IrcPeer alice_a(one_.port(), "alice");
  ASSERT_TRUE(alice_a.registered());
  alice_a.send_line("JOIN #same");
  ASSERT_TRUE(wait_shown(chan_a, "alice is joining channel #same")) << scrollback(chan_a);

  // The second server goes away: the first network talks on, line by line.
  two_.stop();
  // Either sign is enough that the client noticed the loss: the reader is gone or the socket is
  // negative.
  ASSERT_TRUE(wait_until([&] { return b_->reader_id.load() == 0 || b_->socket.load() < 0; }, 20));
  for (int i = 0; i < 20; ++i)
    alice_a.send_line("PRIVMSG #same :line " + std::to_string(i) + " while the other is down");
  ASSERT_TRUE(wait_shown(chan_a, "line 19 while the other is down")) << scrollback(chan_a);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(count_shown(chan_a, "line " + std::to_string(i) + " while"), 1) << i;
  EXPECT_NE(a_->reader_id.load(), 0u);

  // Back on the same port: the second network reconnects and rejoins its
  // channel by itself.
  ASSERT_TRUE(two_.start()) << two_.log();
  // The join line from before the stop is still in the window, so a second one proves the rejoin.
  // The longer limit leaves room for the waits between reconnect attempts.
  EXPECT_TRUE(wait_shown(chan_b, "zolvotest is joining channel #same", 2, 60)) << scrollback(chan_b);
  alice_a.send_line("PRIVMSG #same :still here");
  EXPECT_TRUE(wait_shown(chan_a, "still here")) << scrollback(chan_a);
}

TEST_F(NetworksE2eTest, QuittingLeavesEveryNetwork) {
  start_both();
  IrcPeer watcher_a(one_.port(), "watcher");
  IrcPeer watcher_b(two_.port(), "watcher");
  ASSERT_TRUE(watcher_a.registered());
  ASSERT_TRUE(watcher_b.registered());
  Conversation* q_a = nullptr;
  Conversation* q_b = nullptr;
  std::tie(q_a, q_b) = join_on_both("#q");
  ASSERT_NE(q_a, nullptr);
  ASSERT_NE(q_b, nullptr);
  // A server passes a QUIT on to users who share a channel with the one leaving, so the watchers
  // have to be in #q.
  watcher_a.send_line("JOIN #q");
  watcher_b.send_line("JOIN #q");
  // 353 is the names reply to a join; after it the watcher is surely in the channel before the
  // client quits.
  ASSERT_FALSE(watcher_a.wait_for("353").empty());
  ASSERT_FALSE(watcher_b.wait_for("353").empty());
  quit_all_servers("bye from both");
  EXPECT_THAT(watcher_a.wait_for("QUIT"), HasSubstr("bye from both"));
  EXPECT_THAT(watcher_b.wait_for("QUIT"), HasSubstr("bye from both"));
}

// One ZNC user with two networks: two sessions attach, one per network
// ("user/network:password"), and each kept channel opens in its own
// network's window.
class NetworksBouncerE2eTest : public ClientFixture {
 protected:
  Ngircd first_;
  IrcServer second_{IrcServer::Kind::inspircd};
};

TEST_F(NetworksBouncerE2eTest, TwoNetworksOfOneUserOpenTheirOwnChannels) {
  ASSERT_TRUE(first_.start()) << first_.log();
  ASSERT_TRUE(second_.start()) << second_.log();
  Znc znc(first_.port(), "#kept");
  // The second network has to be added before ZNC starts.
  znc.add_network("second", second_.port(), "#other");
  ASSERT_TRUE(znc.start()) << znc.log();

  // Ends in a colon because the login follows as the password part, giving address:port:login.
  const std::string at = "127.0.0.1:" + std::to_string(znc.port()) + ":";
  start_client(at + znc.login(), "autolaunch_private_window=no\nauto_connect_servers=" + at +
                                     znc.login() + " " + at + znc.login("second") + "\n");
  // Sessions follow the order of auto_connect_servers: the plain login first, then the one for
  // "second".
  const std::vector<Session*> all = client().sessions();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NE(open_window(*all[0], "#kept"), nullptr) << znc.log();
  EXPECT_NE(open_window(*all[1], "#other"), nullptr) << znc.log();
  // A conversation without a window is tolerated; only an open window on the wrong network fails.
  const Conversation* misplaced_kept = all[1]->conversations.find("#kept");
  const Conversation* misplaced_other = all[0]->conversations.find("#other");
  EXPECT_TRUE(!misplaced_kept || misplaced_kept->window.load() == 0);
  EXPECT_TRUE(!misplaced_other || misplaced_other->window.load() == 0);
}

}  // namespace
