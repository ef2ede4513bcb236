#include "core/client.h"
#include "net/ident.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "config/settings.h"
#include "protocol/connection.h"
#include "net/sockets.h"
#include "support/scripted_server.h"

namespace {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A connection to the responder; -1 while it does not listen yet.
int connect_to_ident(std::uint16_t port, const std::string& loopback) {
  const net::Address a = net::resolve_all(loopback, port).at(0);
  int sock = net::make_stream_socket(a.family);
  if (net::connect_to(sock, a) == 0) return sock;
  net::close_socket(sock);
  return -1;
}

// Sends a question and reads the answer until the responder closes.
std::string ask(std::uint16_t port, const std::string& question,
                const std::string& loopback = "127.0.0.1") {
  int sock = -1;
  EXPECT_TRUE(eventually([&] { return (sock = connect_to_ident(port, loopback)) >= 0; }));
  if (sock < 0) return "no connection";
  net::set_deadline(sock, 10s);  // a responder that hangs fails the test
  if (question.empty())
    ::shutdown(sock, SHUT_WR);  // connect and close without a word
  else
    net::send_all(sock, question.data(), question.size());
  std::string answer;
  char buf[600];
  for (int n; (n = net::recv_some(sock, buf, sizeof buf)) > 0;) answer.append(buf, std::size_t(n));
  net::close_socket(sock);
  return answer;
}

class IdentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = ScriptedServer::closed_port();
    settings().ident_port.store(port_);
    session().user_id.set("uid");
  }
  void TearDown() override {
    stop_ident_responder();
    EXPECT_TRUE(eventually([] { return client().ident_thread_id.load() == 0; }));
    if (thread_.joinable()) thread_.join();
    settings().ident_port.store(113);
    client().ident_question_ms.store(10'000);
    session().user_id.set("");
  }
  void run_responder() {
    client().ident_thread_id.store(7);
    thread_ = std::thread(ident_thread);
  }

  std::uint16_t port_ = 0;
  std::thread thread_;
};

struct IdentCase {
  const char* name;
  std::string question;
  std::string answer;
};

class IdentAnswers : public IdentTest, public ::testing::WithParamInterface<IdentCase> {};

TEST_P(IdentAnswers, EchoThePortPairWithTheUserId) {
  run_responder();
  EXPECT_EQ(ask(port_, GetParam().question), GetParam().answer);
  // One question per connection, and the responder listens on.
  EXPECT_EQ(ask(port_, "1, 2\r\n"), "1, 2 : USERID : UNIX : uid\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Questions, IdentAnswers,
    ::testing::Values(
        IdentCase{"PortPairWithCarriageReturn", "6191, 23\r\n", "6191, 23 : USERID : UNIX : uid\r\n"},
        IdentCase{"LineFeedOnlyIsKept", "6191, 23\n", "6191, 23\n : USERID : UNIX : uid\r\n"},
        IdentCase{"LeadingCarriageReturnsSkipped", "\r\r6191,23\r\n",
                  "6191,23 : USERID : UNIX : uid\r\n"},
        IdentCase{"TwoCharactersGetNoAnswer", "ab", ""},
        IdentCase{"OnlyCarriageReturnsGetNoAnswer", "\r\r\r\r", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A server reached over IPv6 asks over IPv6; one reached over IPv4 still
// finds the responder.
TEST_F(IdentTest, AnswersOverBothFamilies) {
  run_responder();
  EXPECT_EQ(ask(port_, "1, 2\r\n", "::1"), "1, 2 : USERID : UNIX : uid\r\n");
  EXPECT_EQ(ask(port_, "3, 4\r\n", "127.0.0.1"), "3, 4 : USERID : UNIX : uid\r\n");
}

TEST_F(IdentTest, ChangedUserIdCountsFromTheNextQuestion) {
  run_responder();
  EXPECT_EQ(ask(port_, "1, 2\r\n"), "1, 2 : USERID : UNIX : uid\r\n");
  session().user_id.set("other");
  EXPECT_EQ(ask(port_, "1, 2\r\n"), "1, 2 : USERID : UNIX : other\r\n");
}

// A peer that closes without a word, or connects and stays silent, gets
// no answer and holds the responder no longer than the question deadline
// (shortened here): the next peer's question is answered.
TEST_F(IdentTest, EmptyOrSilentPeersDoNotStopTheResponder) {
  client().ident_question_ms.store(200);
  run_responder();
  EXPECT_EQ(ask(port_, ""), "");
  EXPECT_EQ(ask(port_, "1, 2\r\n"), "1, 2 : USERID : UNIX : uid\r\n");

  int silent = -1;
  ASSERT_TRUE(eventually([&] { return (silent = connect_to_ident(port_, "127.0.0.1")) >= 0; }));
  net::set_deadline(silent, 10s);
  // Asked while the silent peer holds the responder.
  EXPECT_EQ(ask(port_, "3, 4\r\n"), "3, 4 : USERID : UNIX : uid\r\n");
  char c;
  EXPECT_EQ(net::recv_some(silent, &c, 1), 0) << "the silent peer is closed without an answer";
  net::close_socket(silent);
  EXPECT_NE(client().ident_thread_id.load(), 0u);
}

TEST_F(IdentTest, OneResponderAtATimeAndANewOneAfterAStop) {
  start_ident_thread();
  const unsigned first = client().ident_thread_id.load();
  ASSERT_NE(first, 0u);
  start_ident_thread();  // one responder at a time
  EXPECT_EQ(client().ident_thread_id.load(), first);
  EXPECT_EQ(ask(port_, "1, 2\r\n"), "1, 2 : USERID : UNIX : uid\r\n");

  stop_ident_responder();
  ASSERT_TRUE(eventually([] { return client().ident_thread_id.load() == 0; }));
  // A stop right after the start ends it, whether it listens yet or not.
  start_ident_thread();
  stop_ident_responder();
  ASSERT_TRUE(eventually([] { return client().ident_thread_id.load() == 0; }));

  start_ident_thread();
  EXPECT_NE(client().ident_thread_id.load(), 0u);
  EXPECT_EQ(ask(port_, "5, 6\r\n"), "5, 6 : USERID : UNIX : uid\r\n");
}

TEST_F(IdentTest, PortInUseEndsTheResponder) {
  int taken = net::listen_on(port_, true, 1);
  ASSERT_GE(taken, 0);
  run_responder();
  thread_.join();
  EXPECT_EQ(client().ident_thread_id.load(), 0u);
  net::close_socket(taken);
}

}  // namespace
