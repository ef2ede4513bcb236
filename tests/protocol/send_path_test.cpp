// Lines on their way to a server that stops reading, is paced, goes away
// or is left: typing never waits for it, and every typed line that does
// not go out is told in the window it was typed in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/client.h"
#include "engine_fixture.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/leaving.h"
#include "reader_fixture.h"
#include "support/scripted_server.h"
#include "windows/registry.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::string unsent(const char* why, const std::string& text) {
  return std::string("Not sent (") + why + "): " + text;
}

class SendPathTest : public EngineFixture {
 protected:
  // Lines wait their turn: one at once, then one a minute.
  void pace_one_a_minute() {
    client().send_burst.store(1);
    client().send_interval_ms.store(60'000);
  }
  // The socket pair holds little, and the test never reads it.
  void stall() {
    const int size = 4096;
    ::setsockopt(client_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(server_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
};

// The server stops reading: typing goes on at full speed until the
// megabyte waiting is reached, then the next line is refused in its
// window, with its text.
TEST_F(SendPathTest, TypingNeverWaitsForAStalledServerAndTheBoundRefusesWithALine) {
  connect();
  stall();
  Conversation* chan = open_window("#chan");
  std::chrono::steady_clock::duration longest{};
  std::string text;
  int typed = 0;
  for (; typed < 5000; ++typed) {
    text = std::to_string(typed % 10) + std::string(400, 'a');
    const auto start = std::chrono::steady_clock::now();
    write_to_server(0, *chan, text);
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    run_queued();
    if (last_line(chan) != "<me> " + text) break;
  }
  EXPECT_LT(longest, std::chrono::milliseconds(500));
  // The queue filled to within a line of its bound; the next line was
  // refused and told, with its text.
  EXPECT_EQ(last_line(chan), unsent(unsent_full, text));
  const std::size_t one_line = text.size() + std::string("PRIVMSG #chan :\r\n").size();
  EXPECT_LE(session().send_queue.queued_bytes(), SendQueue::default_cap);
  EXPECT_GT(session().send_queue.queued_bytes() + one_line, SendQueue::default_cap);
  EXPECT_GT(typed, 2000);
  // A line the program sends by itself is refused without a word.
  parse("PING :srv\r");
  EXPECT_EQ(last_line(chan), unsent(unsent_full, text));
  EXPECT_THAT(lines(general()), Not(Contains(HasSubstr("Not sent"))));
}

// Lines waiting their turn when the person disconnects are dropped, and
// each is told where it was typed: a channel, a private window, the general
// window. The answer to a PING never waits behind them, and nothing the
// program sent by itself is told.
TEST_F(SendPathTest, ADisconnectTellsEachDroppedLineWhereItWasTyped) {
  pace_one_a_minute();
  connect();
  Conversation* chan = open_window("#chan");
  Conversation* bob = open_window("bob");
  type(chan, "one");
  type(chan, "two");
  type(bob, "three");
  type(general(), "/WHOIS carol");
  parse("PING :srv\r");
  EXPECT_EQ(sent(), "PRIVMSG #chan :one\r\nPONG :srv\r\n");
  // Queued lines are echoed as they are typed.
  EXPECT_THAT(lines(chan), ElementsAre("<me> one", "<me> two"));

  disconnect_from_server(session());
  run_queued();
  EXPECT_THAT(lines(chan), ElementsAre("<me> one", "<me> two",
                                       unsent(unsent_disconnected, "two")));
  EXPECT_THAT(lines(bob), ElementsAre("<me> three", unsent(unsent_disconnected, "three")));
  EXPECT_THAT(lines(general()), ElementsAre(unsent(unsent_disconnected, "WHOIS carol")));
  EXPECT_EQ(sent(), "");
}

// Leaving: the QUIT goes out at once, ahead of lines still waiting their
// turn (which are dropped and told), and the wait for it stays short.
TEST_F(SendPathTest, TheQuitAtLeavingGoesAheadOfWaitingLines) {
  pace_one_a_minute();
  connect();
  Conversation* chan = open_window("#chan");
  type(chan, "one");
  type(chan, "two");
  const auto start = std::chrono::steady_clock::now();
  quit_server(session(), "bye");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(sent(), "PRIVMSG #chan :one\r\nQUIT :bye\r\n");
  run_queued();
  EXPECT_EQ(last_line(chan), unsent(unsent_disconnected, "two"));
  EXPECT_EQ(session().reader_id.load(), 0u);
}

// The writer thread keeps the pace by itself: lines past the burst arrive
// later without anyone sending again.
TEST_F(SendPathTest, LinesPastTheBurstFollowAtThePace) {
  client().send_burst.store(2);
  client().send_interval_ms.store(100);
  connect();
  Conversation* chan = open_window("#chan");
  for (const char* text : {"a", "b", "c", "d"}) type(chan, text);
  EXPECT_EQ(sent(), "PRIVMSG #chan :a\r\nPRIVMSG #chan :b\r\n");
  std::string later;
  ASSERT_TRUE(wait_until([&] {
    later += sent();
    return later == "PRIVMSG #chan :c\r\nPRIVMSG #chan :d\r\n";
  })) << later;
}

class LostServerTest : public ConnectionFixture {};

// The server goes away with lines still waiting: the reader tells each
// typed one, in its window, as lost with the connection.
TEST_F(LostServerTest, ALostConnectionTellsTheLinesThatWaited) {
  // The registration's three lines and one more go at once.
  client().send_burst.store(4);
  client().send_interval_ms.store(60'000);
  ScriptedServer server;
  connect(server);
  Conversation* chan = open_window("#chan");
  write_to_server(0, *chan, "first");
  write_to_server(0, *chan, "second");
  ASSERT_TRUE(server.wait_for("PRIVMSG #chan :first\r\n"));
  server.close_client();
  EXPECT_TRUE(wait_until([&] {
    for (const std::string& l : lines(chan))
      if (l == unsent(unsent_lost, "second")) return true;
    return false;
  })) << ::testing::PrintToString(lines(chan));
  EXPECT_THAT(server.received(), Not(HasSubstr("second")));
}

}  // namespace
