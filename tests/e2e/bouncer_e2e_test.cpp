// The client behind a real ZNC bouncer in front of a real ngircd. On
// attach ZNC sends a JOIN of our own nickname for every channel it keeps,
// the names, then the buffered lines; the client opens the channel's window
// from that JOIN and files the replay there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "core/client.h"
#include "protocol/commands.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"
#include "support/znc.h"
#include "windows/registry.h"

namespace {

using ::testing::HasSubstr;

std::string this_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return "[" + std::to_string(local.tm_year + 1900) + "]";
}

class BouncerE2eTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    ASSERT_TRUE(irc_.start()) << irc_.log();
    znc_ = std::make_unique<Znc>(irc_.port());
    ASSERT_TRUE(znc_->start()) << znc_->log();
  }

  void type(Conversation* win, const std::string& line) { write_to_server(0, *win, line); }

  Ngircd irc_;
  std::unique_ptr<Znc> znc_;
};

TEST_F(BouncerE2eTest, KeptChannelOpensWithItsReplayAndTypedLinesReachEveryone) {
  // ZNC is on the network and in #kept before anyone attaches to it.
  IrcPeer alice(irc_.port(), "alice");
  ASSERT_TRUE(alice.registered());
  alice.send_line("JOIN #kept");
  // Either the names on alice's join or ZNC's own join later.
  ASSERT_FALSE(alice.wait_for(znc_->user(), 30).empty()) << znc_->log();
  alice.send_line("PRIVMSG #kept :said while nobody was attached");

  // A second client of the same ZNC user: its replay proves ZNC buffered the
  // line, and the buffer is kept for the next client.
  IrcPeer other(znc_->port(), znc_->user(), znc_->login());
  ASSERT_TRUE(other.registered()) << znc_->log();
  ASSERT_FALSE(other.wait_for("said while nobody was attached", 20).empty())
      << ::testing::PrintToString(other.received());

  // With timestamps the client asks for server-time, and the replayed line
  // is stamped with the time ZNC kept for it: this year, while the test
  // clock says 1970.
  start_client("127.0.0.1:" + std::to_string(znc_->port()) + ":" + znc_->login(),
               "autolaunch_private_window=no\ntimestamps=yes\ntimestamp_format=[%Y]\n");
  // Registered through the bouncer: the upstream welcome is passed on.
  ASSERT_TRUE(wait_shown(general_, "Welcome to the")) << scrollback() << znc_->log();
  EXPECT_FALSE(shows(general_, "Invalid Password")) << scrollback();

  // A line to the channel from the general window reaches the network, and
  // ZNC passes it on to the other client of the same user.
  type(general_, "/MSG #kept hi from the general window");
  EXPECT_THAT(alice.wait_for("hi from the general window"), HasSubstr("PRIVMSG #kept"));
  EXPECT_THAT(other.wait_for("hi from the general window"), HasSubstr("PRIVMSG #kept"));

  // The JOIN ZNC sends for the kept channel opens its window, with the join
  // and the replayed line in it.
  ASSERT_TRUE(wait_until([] {
    const Conversation* rec = session().conversations.find("#kept");
    return rec && rec->window.load() != 0;
  })) << scrollback();
  Conversation* chan = session().conversations.find("#kept");
  EXPECT_TRUE(wait_shown(chan, "*** zolvotest is joining channel #kept ***")) << scrollback(chan);
  EXPECT_TRUE(wait_shown(chan, this_year() + " <alice> said while nobody was attached"))
      << scrollback(chan);
  EXPECT_FALSE(shows(general_, "said while nobody was attached")) << scrollback();

  // A line typed there goes to the network and to the other client of the
  // same ZNC user.
  type(chan, "typed in the kept window");
  EXPECT_THAT(alice.wait_for("typed in the kept window"), HasSubstr("PRIVMSG #kept"));
  EXPECT_THAT(other.wait_for("typed in the kept window"), HasSubstr("PRIVMSG #kept"));
}

}  // namespace
