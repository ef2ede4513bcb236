#include "protocol/tls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/clock.h"
#include "config/settings.h"
#include "protocol/connection.h"
#include "support/scripted_server.h"
#include "support/ui_fixture.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

TEST(TlsPorts, APlusInFrontAsksForTls) {
  EXPECT_TRUE(port_wants_tls("+6697"));
  EXPECT_FALSE(port_wants_tls("6697"));
  EXPECT_FALSE(port_wants_tls(""));
  EXPECT_FALSE(port_wants_tls(" "));
}

class TlsToAPlainServer : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    zclock::set_fake(100000);
    lastconntime.store(0);
    auto_connect.store(0);
    ident_thread_id.store(0xFFFFFFF0u);
  }
  void TearDown() override {
    disconnect_from_server();
    join_reader_threads();
    pm::process_posted();
    ident_thread_id.store(0);
    zclock::use_real();
    for (SharedText* t : {&szServ, &szPort, &szUser, &szUserid, &MyCurNick}) t->set("");
    UiFixture::TearDown();
  }
};

// A server that answers the TLS greeting in plain text: the handshake
// fails, the window says why, nothing of the registration leaves in the
// clear, and the connection counts as lost.
TEST_F(TlsToAPlainServer, HandshakeFailureIsShownAndNothingIsSentInTheClear) {
  ScriptedServer server;
  szServ.set("127.0.0.1");
  szPort.set("+" + server.port_text());
  MyCurNick.set("n");
  szUserid.set("uid");
  szUser.set("Real Name");
  start_reader_thread();
  ASSERT_TRUE(server.wait_for_connections(1));
  server.send(":srv NOTICE * :*** This is a plain text port\r\n");
  join_reader_threads();
  EXPECT_EQ(read_thread_id.load(), 0u);
  const std::vector<std::string> shown = lines(general());
  EXPECT_THAT(shown, Contains(HasSubstr("TLS handshake with 127.0.0.1 failed: ")));
  EXPECT_THAT(shown, Contains(HasSubstr("(does this port speak TLS?)")));
  EXPECT_THAT(shown, Contains("Error -1 on socket receive, closing connection"));
  EXPECT_THAT(server.received(), ::testing::Not(HasSubstr("NICK")));
}

}  // namespace
