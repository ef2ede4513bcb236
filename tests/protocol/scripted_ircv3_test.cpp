// The real reader against a scripted server that offers every capability
// the client asks for and sends what no packaged server sends: a chat
// history, standard replies, typing notices, a netsplit batch, echoes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/client.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/sasl.h"
#include "reader_fixture.h"
#include "support/scripted_server.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class ScriptedIrcv3 : public ConnectionFixture {};

// What the server sends, and what the client then sent and shows.
struct Exchange {
  // Doubles as the token of the PING that ends the step, so it has to be one word: the PONG
  // carrying it is compared byte for byte.
  const char* name;
  // Complete lines, each with its own "\r\n", since the closing PING is appended straight after
  // them.
  std::string server_sends;
  std::string client_sends;  // "" when nothing is expected
  std::string window;        // "" for the general window
  // Each entry has to equal a whole line of the window, trailing space included; other lines there
  // are not objected to, and an empty list checks nothing.
  std::vector<std::string> shown;
};

TEST_F(ScriptedIrcv3, EveryCapabilityOfferedIsTakenAndHandled) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // With sasl_unencrypted=yes the login goes ahead over this plain connection; notify=ann is what
  // the MONITOR + ann below comes from.
  write_settings("sasl_user=me\nsasl_password=pw\nsasl_unencrypted=yes\nnotify=ann\n");
  ScriptedServer server;
  connect(server);
  std::string all;
  for (std::string_view name : wanted_capabilities())
    all += std::string(name) + (name == "sasl" ? "=PLAIN " : " ");
  // A request carries bare names, so the "=PLAIN" offered with sasl is absent here. The order is
  // that of wanted_capabilities(), because the request is matched exactly.
  std::string asked;
  for (std::string_view name : wanted_capabilities())
    asked += (asked.empty() ? "" : " ") + std::string(name);
  Conversation* chan = open_window("#c");
  // Cuts just past the first space at or after the middle, so that no name is split between the
  // two CAP LS lines. For "aa bb cc " the search starts at 4, finds the space at 5 and cuts at 6,
  // giving "aa bb " and "cc ".
  const std::size_t cut = all.find(' ', all.size() / 2) + 1;

  // One conversation, so the order matters: the 005 line gives the limit of 20 that the
  // CHATHISTORY request repeats, bob joins before the netsplit so that he is there to be lost, and
  // echo-message is withdrawn and then granted again so that every capability is in effect after
  // the loop.
  const Exchange steps[] = {
      {"Offer", ":srv CAP * LS * :unknown/one " + all.substr(0, cut) + "\r\n:srv CAP * LS :" +
                    all.substr(cut) + "\r\n",
       "CAP REQ :" + asked + "\r\n", "", {}},
      {"Granted", ":srv CAP n ACK :" + asked + "\r\n", "AUTHENTICATE PLAIN\r\n", "", {}},
      {"Login", "AUTHENTICATE +\r\n:srv 903 n :SASL authentication successful\r\n",
       "AUTHENTICATE " + sasl_plain_payload("me", "pw") + "\r\nCAP END\r\n", "",
       {"SASL login succeeded"}},
      {"Registered",
       ":srv 001 n :Welcome\r\n:srv 005 n MONITOR=10 CHATHISTORY=20 :are supported\r\n"
       ":srv 376 n :End of MOTD\r\n:srv NOTICE n :after the end\r\n",
       "JOIN #c\r\n@label=z1 WHO n\r\n@label=z2 WHOIS n\r\nMONITOR + ann\r\n", "", {"**** after the end "}},
      {"JoinAsksForHistory", ":n!u@h JOIN #c\r\n", "CHATHISTORY LATEST #c * 20\r\n", "#c",
       {"*** n is joining channel #c ***"}},
      {"History",
       ":bob!b@h PRIVMSG #c :live before the history\r\n"
       ":srv BATCH +h1 chathistory #c\r\n"
       "@batch=h1;time=2026-12-01T09:30:00.000Z;msgid=a :bob!b@h PRIVMSG #c :old news\r\n"
       ":srv BATCH -h1\r\n",
       "", "#c", {"[2026-12-01 09:30] <bob> old news"}},
      {"Typing", "@+typing=active :bob!b@h TAGMSG #c\r\n", "", "#c", {}},
      {"Failure", ":srv FAIL CHATHISTORY INVALID_TARGET #c :No history here\r\n", "", "#c",
       {"Failure: CHATHISTORY: No history here"}},
      {"Netsplit",
       ":bob!b@h JOIN #c\r\n:srv BATCH +s netsplit a.example b.example\r\n"
       "@batch=s :bob!b@h QUIT :a.example b.example\r\n:srv BATCH -s\r\n",
       "", "#c", {"*** Netsplit (a.example b.example): bob left #c ***"}},
      {"CapabilityWithdrawn", ":srv CAP n DEL :echo-message\r\n", "", "",
       {"Capabilities now off: echo-message"}},
      {"CapabilityBack", ":srv CAP n NEW :echo-message\r\n", "CAP REQ :echo-message\r\n", "",
       {}},
      {"CapabilityGranted", ":srv CAP n ACK :echo-message\r\n", "", "",
       {"Capabilities now on: echo-message"}},
  };
  std::string expected = registration;
  for (const Exchange& step : steps) {
    SCOPED_TRACE(step.name);
    // The PING gives even a step with no expected answer something to wait for. Anything the
    // client sends unasked lands before the PONG and breaks the match with the accumulated text.
    server.send(step.server_sends + "PING :" + step.name + "\r\n");
    expected += step.client_sends + "PONG :" + step.name + "\r\n";
    ASSERT_TRUE(server.wait_for(expected)) << server.received();
    run_queued();
    Conversation* rec = step.window.empty() ? general() : session().conversations.find(step.window);
    for (const std::string& line : step.shown) EXPECT_THAT(lines(rec), Contains(line));
  }
  EXPECT_EQ(server.received(), expected);
  // The history came after a live line, and shows before it.
  {
    const std::vector<std::string> shown = lines(chan);
    const auto old = std::find(shown.begin(), shown.end(), "[2026-12-01 09:30] <bob> old news");
    const auto live = std::find(shown.begin(), shown.end(), "<bob> live before the history ");
    // A missing line fails too: if the old one is absent its iterator is end(), which is not
    // before live, and the second condition covers an absent live line.
    EXPECT_TRUE(old < live && live != shown.end()) << ::testing::PrintToString(shown);
  }
  for (const std::string& line : lines(chan)) {
    EXPECT_THAT(line, Not(HasSubstr("TAGMSG")));
    EXPECT_THAT(line, Not(HasSubstr("BATCH")));
    // The QUIT inside the batch is told by the netsplit line alone, not by the usual quit line as
    // well.
    EXPECT_THAT(line, Not(HasSubstr("has left")));
  }
  // What is in effect: all the client asked for.
  for (std::string_view name : wanted_capabilities())
    EXPECT_TRUE(session().model.has_capability(name)) << name;

  // A line typed shows once, though the server echoes it.
  write_to_server(0, *chan, "typed once");
  // The echo may only be sent once the client's own line has arrived, as it would be from a real
  // server.
  ASSERT_TRUE(server.wait_for("PRIVMSG #c :typed once\r\n"));
  server.send("@msgid=e1 :n!u@h PRIVMSG #c :typed once\r\nPING :echoed\r\n");
  ASSERT_TRUE(server.wait_for("PONG :echoed\r\n"));
  run_queued();
  const std::vector<std::string> shown = lines(chan);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "<n> typed once"), 1)
      << ::testing::PrintToString(shown);
  ::unsetenv("TZ");
  ::tzset();
}

// A typing indicator runs out on time though the server says nothing
// more: the reader looks at the clock while it waits.
TEST_F(ScriptedIrcv3, TypingRunsOutWhileTheServerIsQuiet) {
  ScriptedServer server;
  connect(server);
  Conversation* chan = open_window("#c");
  // Only message-tags is offered, so the request is that one name; it is granted before the tagged
  // line is sent.
  server.send(":srv CAP * LS :message-tags\r\n");
  ASSERT_TRUE(server.wait_for(registration + "CAP REQ :message-tags\r\n"));
  server.send(":srv CAP n ACK :message-tags\r\n:srv 001 n :Welcome\r\n:n!u@h JOIN #c\r\n"
              "@+typing=active :bob!b@h TAGMSG #c\r\n");
  // The indicator must be up before the clock moves; otherwise it could start after the jump and
  // not run out.
  ASSERT_TRUE(wait_until([&] { return fe->typing(chan->window.load()) == std::vector<std::string>{"bob"}; }));
  // Moves the clock instead of sleeping. The server sends nothing from here on, so no incoming
  // line can prompt the reader to clear the indicator.
  zclock::advance(6);
  EXPECT_TRUE(wait_until([&] { return fe->typing(chan->window.load()).empty(); }));
}

}  // namespace
