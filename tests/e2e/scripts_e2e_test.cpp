// The real client with a script trigger, against a real IRC server: a line
// another user says in a channel runs a REXX procedure whose result the
// client says back.
#include <gtest/gtest.h>

#include <fstream>

#include "core/client.h"
#include "protocol/commands.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"
#include "windows/registry.h"

namespace {

// Follows a channel line through a script trigger and back to the server. The case writes the
// trigger file and its procedure, starts the client, and lets a second user say the trigger text
// in a channel both have joined. The procedure's result must then reach that user as a message and
// a topic change.
class ScriptsE2eTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    ASSERT_TRUE(server_.start()) << server_.log();
  }
  Ngircd server_;
};

TEST_F(ScriptsE2eTest, ATriggerAnswersInTheChannelThroughItsProcedure) {
  // Both files are in place before the client starts. For friend in #zolvo the procedure returns
  // "hello friend", a bar, and a /TOPIC command; the checks below expect the bar to split it into
  // two lines, one said and one run.
  std::ofstream(dir_ + "/zolvo.scr") << ": greet whoever says !hi\nhello.rexx !hi\n";
  std::ofstream(dir_ + "/hello.rexx")
      << "parse arg window '<' nick '>' .\n"
      << "return 'hello' nick || '|/TOPIC' window ':greeted' nick\n";
  start_client("127.0.0.1:" + std::to_string(server_.port()));
  ASSERT_TRUE(wait_shown(general_, "Welcome to the Internet Relay Network zolvotest"));

  write_to_server(0, *general_, "/JOIN #zolvo");
  Conversation* chan = session().conversations.find("#zolvo");
  ASSERT_NE(chan, nullptr);
  ASSERT_TRUE(wait_shown(chan, "zolvotest is joining channel #zolvo"));

  IrcPeer peer(server_.port(), "friend");
  ASSERT_TRUE(peer.registered());
  peer.send_line("JOIN #zolvo");
  ASSERT_TRUE(wait_shown(chan, "friend is joining channel #zolvo"));
  peer.send_line("PRIVMSG #zolvo :!hi everyone");

  EXPECT_NE(peer.wait_for("PRIVMSG #zolvo :hello friend"), "") << scrollback(chan);
  EXPECT_NE(peer.wait_for("TOPIC #zolvo :greeted friend"), "") << scrollback(chan);
  EXPECT_TRUE(wait_shown(chan, "<zolvotest> hello friend")) << scrollback(chan);
}

}  // namespace
