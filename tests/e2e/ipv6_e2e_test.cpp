// The real client against a real IRC server that listens on the IPv6
// loopback only.
#include <gtest/gtest.h>

#include <string>

#include "support/client_fixture.h"
#include "support/ngircd.h"

namespace {

class Ipv6E2eTest : public ClientFixture {};

TEST_F(Ipv6E2eTest, RegistersWithAServerOnTheIpv6Loopback) {
  Ngircd irc{"Hello over IPv6"};
  irc.set_listen_address("::1");
  ASSERT_TRUE(irc.start()) << irc.log();
  start_client("[::1]:" + std::to_string(irc.port()));
  ASSERT_TRUE(wait_shown(general_, "Hello over IPv6")) << scrollback() << irc.log();
  EXPECT_TRUE(shows(general_, "Connecting to server ::1 " + std::to_string(irc.port())));
  EXPECT_TRUE(shows(general_, "Welcome to the Internet Relay Network zolvotest")) << scrollback();
}

}  // namespace
