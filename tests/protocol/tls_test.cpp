#include "core/client.h"
#include "net/tls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/clock.h"
#include "config/settings.h"
#include "protocol/connection.h"
#include "reader_fixture.h"
#include "support/scripted_server.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

TEST(TlsPorts, APlusInFrontAsksForTls) {
  EXPECT_TRUE(port_wants_tls("+6697"));
  EXPECT_FALSE(port_wants_tls("6697"));
  EXPECT_FALSE(port_wants_tls(""));
  EXPECT_FALSE(port_wants_tls(" "));
}

class TlsToAPlainServer : public ReaderFixture {};

// A server that answers the TLS greeting in plain text: the handshake
// fails, the window says why, nothing of the registration leaves in the
// clear, and the connection counts as lost.
TEST_F(TlsToAPlainServer, HandshakeFailureIsShownAndNothingIsSentInTheClear) {
  ScriptedServer server;
  use_server(server, "", "+");
  start_reader_thread(session());
  ASSERT_TRUE(server.wait_for_connections(1));
  server.send(":srv NOTICE * :*** This is a plain text port\r\n");
  session().join_readers();
  EXPECT_EQ(session().reader_id.load(), 0u);
  const std::vector<std::string> shown = lines(general());
  EXPECT_THAT(shown, Contains(HasSubstr("TLS handshake with 127.0.0.1 failed: ")));
  EXPECT_THAT(shown, Contains(HasSubstr("(does this port speak TLS?)")));
  // The reason is given once; no receive error is made up after it.
  EXPECT_THAT(shown, ::testing::Not(Contains(HasSubstr("on socket receive"))));
  EXPECT_THAT(server.received(), ::testing::Not(HasSubstr("NICK")));
}

}  // namespace
