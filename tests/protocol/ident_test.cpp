#include "core/client.h"
#include "net/ident.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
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

// A network's server connection on loopback: the client's end goes to the
// session, as the reader's socket does; the ports name it in a question.
struct ServerLink {
  int listener = -1, server = -1, ours = -1;
  void open(Session& session) {
    listener = net::listen_on(0, true, 4);
    ASSERT_GE(listener, 0);
    ours = net::make_stream_socket();
    ASSERT_EQ(net::connect_ipv4(ours, net::dotted_to_addr("127.0.0.1"), net::local_port(listener)),
              0);
    server = net::accept_one(listener);
    session.socket.store(ours);
  }
  // "<our port>, <the server's port>", as the server asks.
  std::string ports() const {
    return std::to_string(net::local_port(ours)) + ", " + std::to_string(net::peer_port(ours));
  }
  void close(Session& session) {
    session.socket.store(-1);
    for (int s : {ours, server, listener})
      if (s >= 0) net::close_socket(s);
  }
};

// A free port below the range the system hands out for outgoing
// connections: a port it handed out could become the local end of the
// test's own loopback connection (or another suite's) before the
// responder binds it.
std::uint16_t port_for_the_responder() {
  static std::uint16_t next = std::uint16_t(20000 + (::getpid() % 500) * 20);
  for (int tries = 0; tries < 2000; ++tries) {
    const std::uint16_t port = next;
    next = next >= 32700 ? 20000 : std::uint16_t(next + 1);
    const int probe = net::listen_on(port, true, 1);
    if (probe < 0) continue;
    ::close(probe);
    return port;
  }
  return ScriptedServer::closed_port();
}

class IdentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = port_for_the_responder();
    settings().ident_port.store(port_);
    session().user_id.set("uid");
    link_.open(session());
  }
  void TearDown() override {
    stop_ident_responder();
    EXPECT_TRUE(eventually([] { return client().ident_thread_id.load() == 0; }));
    if (thread_.joinable()) thread_.join();
    settings().ident_port.store(113);
    client().ident_question_ms.store(10'000);
    link_.close(session());
    client().renew_session();
  }
  void run_responder() {
    client().ident_thread_id.store(7);
    thread_ = std::thread(ident_thread);
  }
  // The question naming the session's connection, and its answer.
  std::string question() const { return link_.ports() + "\r\n"; }
  std::string answer(const std::string& user = "uid") const {
    return link_.ports() + " : USERID : UNIX : " + user + "\r\n";
  }

  std::uint16_t port_ = 0;
  std::thread thread_;
  ServerLink link_;
};

// "{}" in a case stands for the session's port pair.
struct IdentCase {
  const char* name;
  std::string question;
  std::string answer;
};

std::string with_ports(std::string text, const std::string& ports) {
  for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, ports);
  return text;
}

class IdentAnswers : public IdentTest, public ::testing::WithParamInterface<IdentCase> {};

TEST_P(IdentAnswers, EchoThePortPairWithWhatItNames) {
  run_responder();
  EXPECT_EQ(ask(port_, with_ports(GetParam().question, link_.ports())),
            with_ports(GetParam().answer, link_.ports()));
  // One question per connection, and the responder listens on.
  EXPECT_EQ(ask(port_, question()), answer());
}

INSTANTIATE_TEST_SUITE_P(
    Questions, IdentAnswers,
    ::testing::Values(
        IdentCase{"PortPairWithCarriageReturn", "{}\r\n", "{} : USERID : UNIX : uid\r\n"},
        IdentCase{"LineFeedOnlyIsKept", "{}\n", "{}\n : USERID : UNIX : uid\r\n"},
        IdentCase{"LeadingCarriageReturnsSkipped", "\r\r{}\r\n", "{} : USERID : UNIX : uid\r\n"},
        IdentCase{"TwoCharactersGetNoAnswer", "ab", ""},
        IdentCase{"OnlyCarriageReturnsGetNoAnswer", "\r\r\r\r", ""},
        // Ports no network's connection has: nobody's user id goes out.
        IdentCase{"PortsOfNoConnection", "6191, 23\r\n", "6191, 23 : ERROR : NO-USER\r\n"},
        IdentCase{"NoPortPair", "who are you\r\n", "who are you : ERROR : INVALID-PORT\r\n"},
        IdentCase{"PortOutOfRange", "70000, 23\r\n", "70000, 23 : ERROR : INVALID-PORT\r\n"},
        IdentCase{"OnePortOnly", "6191\r\n", "6191 : ERROR : INVALID-PORT\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each network's connection is answered with that network's user id.
TEST_F(IdentTest, TheQuestionsPortsPickTheNetwork) {
  Session& other = client().add_session();
  other.user_id.set("second");
  ServerLink theirs;
  theirs.open(other);
  run_responder();
  EXPECT_EQ(ask(port_, theirs.ports() + "\r\n"), theirs.ports() + " : USERID : UNIX : second\r\n");
  EXPECT_EQ(ask(port_, question()), answer("uid"));
  // Our port of one connection with the server's port of the other is
  // neither.
  const std::string mixed = std::to_string(net::local_port(theirs.ours)) + ", " +
                            std::to_string(net::peer_port(link_.ours));
  EXPECT_EQ(ask(port_, mixed + "\r\n"), mixed + " : ERROR : NO-USER\r\n");
  // Once that network's connection is gone, its ports name nobody.
  const std::string gone = theirs.ports();
  theirs.close(other);
  EXPECT_EQ(ask(port_, gone + "\r\n"), gone + " : ERROR : NO-USER\r\n");
}

// A server reached over IPv6 asks over IPv6; one reached over IPv4 still
// finds the responder.
TEST_F(IdentTest, AnswersOverBothFamilies) {
  run_responder();
  EXPECT_EQ(ask(port_, question(), "::1"), answer());
  EXPECT_EQ(ask(port_, question(), "127.0.0.1"), answer());
}

TEST_F(IdentTest, ChangedUserIdCountsFromTheNextQuestion) {
  run_responder();
  EXPECT_EQ(ask(port_, question()), answer());
  session().user_id.set("other");
  EXPECT_EQ(ask(port_, question()), answer("other"));
}

// A peer that closes without a word, or connects and stays silent, gets
// no answer and is closed at the question deadline (shortened here); the
// responder answers others meanwhile and listens on.
TEST_F(IdentTest, EmptyOrSilentPeersDoNotStopTheResponder) {
  client().ident_question_ms.store(200);
  run_responder();
  EXPECT_EQ(ask(port_, ""), "");
  EXPECT_EQ(ask(port_, question()), answer());

  int silent = -1;
  ASSERT_TRUE(eventually([&] { return (silent = connect_to_ident(port_, "127.0.0.1")) >= 0; }));
  net::set_deadline(silent, 10s);
  // Asked while the silent peer waits.
  EXPECT_EQ(ask(port_, question()), answer());
  char c;
  EXPECT_EQ(net::recv_some(silent, &c, 1), 0) << "the silent peer is closed without an answer";
  net::close_socket(silent);
  EXPECT_NE(client().ident_thread_id.load(), 0u);
}

// Connections are served side by side: however many peers connect and say
// nothing, more than the responder keeps waiting, a real question is
// answered at once, long before the silent ones' deadline.
TEST_F(IdentTest, IdlePeersNeverDelayARealQuestion) {
  client().ident_question_ms.store(30'000);
  run_responder();
  std::vector<int> silent;
  for (int i = 0; i < 40; ++i) {
    int s = -1;
    ASSERT_TRUE(eventually([&] { return (s = connect_to_ident(port_, "127.0.0.1")) >= 0; }));
    silent.push_back(s);
  }
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(port_, question()), answer());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "round " << round;
  }
  for (int s : silent) net::close_socket(s);
}

TEST_F(IdentTest, OneResponderAtATimeAndANewOneAfterAStop) {
  start_ident_thread();
  const unsigned first = client().ident_thread_id.load();
  ASSERT_NE(first, 0u);
  start_ident_thread();  // one responder at a time
  EXPECT_EQ(client().ident_thread_id.load(), first);
  EXPECT_EQ(ask(port_, question()), answer());

  stop_ident_responder();
  ASSERT_TRUE(eventually([] { return client().ident_thread_id.load() == 0; }));
  // A stop right after the start ends it, whether it listens yet or not.
  start_ident_thread();
  stop_ident_responder();
  ASSERT_TRUE(eventually([] { return client().ident_thread_id.load() == 0; }));

  start_ident_thread();
  EXPECT_NE(client().ident_thread_id.load(), 0u);
  EXPECT_EQ(ask(port_, question()), answer());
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
