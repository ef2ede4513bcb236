// A session driven through the recording front end: server lines in, the
// screen's calls out, with no toolkit and no application object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "config/settings.h"
#include "core/client.h"
#include "headless/recording_front_end.h"
#include "protocol/connection.h"
#include "protocol/parser.h"
#include "support/scripted_server.h"
#include "windows/registry.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolvo-core-XXXXXX";
    dir_ = mkdtemp(tmpl);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    auto owned = std::make_unique<RecordingFrontEnd>();
    fe_ = owned.get();
    client().set_front_end(std::move(owned));
    client().renew_settings();
    client().renew_session();
    general_ = fe_->open_general_window(session());
    session().nick.set("me");
  }
  void TearDown() override {
    disconnect_from_server(session());
    client().renew_session();
    ASSERT_EQ(chdir("/"), 0);
    std::system(("rm -rf " + dir_).c_str());
  }

  void server_says(std::string line) { parse_msg(session(), line); }

  WindowId window_of(const char* name) {
    Conversation* rec = session().conversations.find(name);
    return rec ? rec->window.load() : 0;
  }

  RecordingFrontEnd* fe_ = nullptr;
  WindowId general_ = 0;
  std::string dir_;
};

// Two networks side by side, with no toolkit: each session's lines open
// and fill its own windows, a typed line goes out on its window's network,
// and the same name on both is two windows.
TEST_F(SessionTest, TwoSessionsKeepTheirWindowsApart) {
  Session& other = client().add_session();
  const WindowId other_general = fe_->open_general_window(other);
  other.nick.set("me");
  server_says(":me!u@h JOIN #linux");
  server_says(":ann!u@h PRIVMSG #linux :from the first");
  std::string join = ":me!u@h JOIN #linux";
  parse_msg(other, join);
  std::string line = ":bea!u@h PRIVMSG #linux :from the second";
  parse_msg(other, line);
  line = ":irc.other 372 me :- other welcome";
  parse_msg(other, line);

  const WindowId mine = window_of("#linux");
  Conversation* theirs_rec = other.conversations.find("#linux");
  ASSERT_NE(theirs_rec, nullptr);
  const WindowId theirs = theirs_rec->window.load();
  ASSERT_NE(mine, 0u);
  ASSERT_NE(theirs, 0u);
  EXPECT_NE(mine, theirs);
  EXPECT_THAT(fe_->lines(mine), Contains("<ann> from the first"));
  EXPECT_THAT(fe_->lines(mine), Not(Contains("<bea> from the second")));
  EXPECT_THAT(fe_->lines(theirs), Contains("<bea> from the second"));
  EXPECT_THAT(fe_->lines(theirs), Not(Contains("<ann> from the first")));
  EXPECT_THAT(fe_->lines(other_general), Contains("<irc.other> - other welcome"));
  EXPECT_THAT(fe_->lines(general_), Not(Contains("<irc.other> - other welcome")));
  EXPECT_EQ(client().session_of_window(theirs), &other);
  EXPECT_EQ(conversation_of_window(theirs), theirs_rec);
}

TEST_F(SessionTest, ServerLinesReachTheirWindowsAndLists) {
  server_says(":me!u@h JOIN #chan");
  const WindowId chan = window_of("#chan");
  ASSERT_NE(chan, 0u);
  server_says(":bob!u@h JOIN #chan");
  server_says(":bob!u@h PRIVMSG #chan :hello there");
  server_says(":bob!u@h PRIVMSG #chan :me: look");
  server_says(":bob!u@h TOPIC #chan :fresh topic");
  server_says(":irc.example 372 me :- Welcome!");
  server_says(":bob!u@h NICK bobby");
  server_says(":bobby!u@h QUIT :gone");

  EXPECT_THAT(fe_->calls("open_behind"), ElementsAre(testing::Field(&RecordingFrontEnd::Call::text, "#chan")));
  EXPECT_THAT(fe_->lines(chan),
              ElementsAre("*** me is joining channel #chan ***",
                          "*** bob is joining channel #chan ***", "<bob> hello there",
                          "<bob> me: look", "*** bob changed topic to fresh topic ***",
                          // A rename and a quit show where the person was.
                          "*** bob changed nickname to bobby ***", "*** bobby has left (gone) ***"));
  const auto highlights = fe_->calls("highlight");
  ASSERT_EQ(highlights.size(), 1u);
  EXPECT_EQ(highlights[0].text, "<bob> me: look");
  EXPECT_THAT(fe_->calls("title"),
              ElementsAre(testing::Field(&RecordingFrontEnd::Call::text, "fresh topic")));
  std::vector<std::string> nicks;
  for (const auto& c : fe_->calls("nick")) nicks.push_back(c.text);
  for (const auto& c : fe_->calls("nick_everywhere")) nicks.push_back(c.text);
  EXPECT_THAT(nicks, ElementsAre("add me", "add bob", "rename bob bobby", "remove bobby"));
  // A server's own line (a "!" after its prefix) is the server's, shown in
  // the general window.
  EXPECT_THAT(fe_->lines(general_), Contains("<irc.example> - Welcome!"));
}

TEST_F(SessionTest, RemoteEventsReachTheFrontEndAsEvents) {
  server_says(":me!u@h JOIN #chan");
  const WindowId chan = window_of("#chan");
  settings().dcc_receive.store(1);
  server_says(":bob!u@h PRIVMSG me :\x01" "DCC SEND notes.txt 2130706433 5000 10\x01");
  server_says(":op!u@h KICK #chan me :out");
  server_says(":irc.example 322 me #big 42 :a topic");

  ASSERT_EQ(fe_->calls("dcc_send").size(), 1u);
  EXPECT_NE(fe_->calls("dcc_send")[0].text.find("notes.txt"), std::string::npos);
  // Being kicked keeps the channel's window.
  EXPECT_THAT(fe_->calls("quit"), IsEmpty());
  EXPECT_THAT(fe_->lines(chan), Contains("You were kicked from #chan by op (out)"));
  // No Channel List is open: LIST replies reach nobody.
  EXPECT_THAT(fe_->calls("channel_list"), ::testing::SizeIs(1));
  EXPECT_THAT(fe_->calls("message_box"), IsEmpty());
}

// A lost connection that is not to come back ("reconnect=no") is said in
// its general window, never in a message box; with several networks open
// it names the one that was lost.
TEST_F(SessionTest, ALostConnectionIsToldNamingTheNetworkWhenThereAreSeveral) {
  std::ofstream("zolvo.ini") << "reconnect=no\n";
  reload_settings_file();
  session().registered.store(1);
  after_connection_lost(session());
  Session& other = client().add_session();
  const WindowId other_general = fe_->open_general_window(other);
  std::string named = ":irc.other 005 me NETWORK=Other :are supported";
  parse_msg(other, named);
  other.registered.store(1);
  after_connection_lost(other);

  EXPECT_THAT(fe_->calls("message_box"), IsEmpty());
  EXPECT_THAT(fe_->lines(general_), ElementsAre("Connection to the IRC Server is lost"));
  EXPECT_THAT(fe_->lines(other_general), Contains("Connection to Other is lost"));
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_EQ(other.reader_id.load(), 0u);
}

// The real reader thread on a loopback connection: what it reads reaches
// the front end from its own thread, and a window it asks for opens when
// the driving thread delivers.
TEST_F(SessionTest, TheReaderFeedsTheFrontEndFromItsOwnThread) {
  ScriptedServer server;
  client().ident_thread_id.store(0xFFFFFFF0u);  // no responder for this test
  session().server_host.set("127.0.0.1");
  session().server_port.set(server.port_text());
  session().nick.set("n");
  session().user_id.set("uid");
  session().real_name.set("Real Name");
  start_reader_thread(session());
  ASSERT_TRUE(server.wait_for("USER uid")) << server.received();
  server.send(":n!uid@h JOIN #here\r\n:x!y@z PRIVMSG #here :from the wire\r\n");

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  WindowId here = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    fe_->deliver();
    here = window_of("#here");
    if (here != 0 && fe_->lines(here).size() >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(here, 0u);
  EXPECT_THAT(fe_->lines(here), ElementsAre("*** n is joining channel #here ***",
                                            ::testing::StartsWith("<x> from the wire")));
  disconnect_from_server(session());
  session().join_readers();
  client().ident_thread_id.store(0);
}

}  // namespace
