/*
 * Tries the IrcServer helper on its own, without the client: a plain socket registers as tester
 * and the raw reply text is searched. One server object is started, restarted and stopped in that
 * order, and the port noted after the first start serves for all three connections. The same test
 * runs for both server kinds.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/irc_server.h"

namespace {

// Registers on the server with a raw socket and collects what it says until
// `until` shows up (or a generous deadline passes).
std::string register_and_read(int port, const std::string& until) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string got;
  // A refused connection skips the exchange and returns an empty string, which the check after
  // stop() relies on.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string hello = "NICK tester\r\nUSER tester 0 * :Test User\r\n";
    ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.find(until) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      // Waiting in slices of 100 ms lets a silent server still reach the deadline check.
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      // The search runs over all text so far, so a match split between two reads is found.
      got.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return got;
}

class ServerFixture : public ::testing::TestWithParam<IrcServer::Kind> {};

TEST_P(ServerFixture, WelcomesAClientAndSurvivesARestart) {
  IrcServer irc(GetParam(), "Hello from the fixture");
  ASSERT_TRUE(irc.start()) << irc.log();
  const int port = irc.port();
  ASSERT_GT(port, 0);

  // Numeric 376 ends the MOTD, so the text read up to it holds both the 001 line and the greeting.
  std::string got = register_and_read(port, "376");
  EXPECT_NE(got.find(":irc.zolvo.test 001 tester "), std::string::npos) << got;
  EXPECT_NE(got.find("Hello from the fixture"), std::string::npos) << got;

  ASSERT_TRUE(irc.restart()) << irc.log();
  EXPECT_EQ(irc.port(), port);
  got = register_and_read(port, " 001 ");
  EXPECT_NE(got.find(" 001 tester "), std::string::npos) << got;

  irc.stop();
  EXPECT_FALSE(irc.running());
  EXPECT_EQ(register_and_read(port, " 001 "), "");
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerFixture,
                         ::testing::Values(IrcServer::Kind::ngircd, IrcServer::Kind::inspircd),
                         [](const auto& info) {
                           return std::string(info.param == IrcServer::Kind::ngircd ? "ngircd"
                                                                                    : "InspIRCd");
                         });

}  // namespace
