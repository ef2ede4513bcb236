// A network of the network list connects as itself: its nickname, then its
// alternates while the nickname is taken, its own SASL login, its channels
// joined at registration, and its next server when one does not answer. A
// server chosen apart from the list leaves all of that aside.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/networks.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "protocol/sasl.h"
#include "reader_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ListedNetworkTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    write_settings(
        "nickname=globalnick\nuserid=uid\nrealname=Real Name\n"
        "sasl_user=global\nsasl_password=globalpw\nsasl_unencrypted=yes\n");
  }

  static std::shared_ptr<const NetworkEntry> network(std::vector<NetworkServer> servers) {
    auto n = std::make_shared<NetworkEntry>();
    n->name = "Testnet";
    n->servers = std::move(servers);
    n->nick = "netnick";
    n->alternates = {"alt1", "alt2"};
    n->sasl_user = "netuser";
    n->sasl_password = "netpw";
    n->channels = {"#one", "#two"};
    return n;
  }
  static NetworkServer at(const ScriptedServer& server) {
    return {"127.0.0.1", server.port(), false, ""};
  }

  // Answers the login and checks it was the given account's.
  static void log_in(ScriptedServer& server, const std::string& user, const std::string& pw) {
    server.send(":srv CAP * LS :sasl\r\n");
    ASSERT_TRUE(server.wait_for("CAP REQ :sasl\r\n")) << server.received();
    server.send(":srv CAP * ACK :sasl\r\n");
    ASSERT_TRUE(server.wait_for("AUTHENTICATE PLAIN\r\n")) << server.received();
    server.send("AUTHENTICATE +\r\n");
    ASSERT_TRUE(server.wait_for("AUTHENTICATE " + sasl_plain_payload(user, pw) + "\r\n"))
        << server.received();
    server.send(":srv 903 * :SASL authentication successful\r\n");
    ASSERT_TRUE(server.wait_for("CAP END\r\n")) << server.received();
  }
};

TEST_F(ListedNetworkTest, ConnectsWithItsOwnNickLoginAndChannels) {
  ScriptedServer server;
  connect_listed_network(session(), network({at(server)}));
  ASSERT_TRUE(server.wait_for("CAP LS 302\r\nNICK netnick\r\nUSER uid host server :Real Name\r\n"))
      << server.received();
  log_in(server, "netuser", "netpw");

  // Taken nicknames: the alternates in turn, then the last with "^".
  server.send(":srv 433 * netnick :Nickname is already in use\r\n");
  ASSERT_TRUE(server.wait_for("NICK alt1\r\n")) << server.received();
  server.send(":srv 433 * alt1 :Nickname is already in use\r\n");
  ASSERT_TRUE(server.wait_for("NICK alt2\r\n")) << server.received();
  server.send(":srv 433 * alt2 :Nickname is already in use\r\n");
  ASSERT_TRUE(server.wait_for("NICK alt2^\r\n")) << server.received();

  // Welcomed: the network's channels are joined, in their windows.
  server.send(":srv 001 alt2^ :Welcome\r\n:srv 376 alt2^ :End of MOTD\r\n");
  ASSERT_TRUE(server.wait_for("JOIN #one\r\nJOIN #two\r\n")) << server.received();
  EXPECT_EQ(session().nick.get(), "alt2^");
  for (const char* channel : {"#one", "#two"}) {
    Conversation* rec = session().conversations.find(channel);
    ASSERT_NE(rec, nullptr) << channel;
    EXPECT_NE(rec->window.load(), 0u) << channel;
  }
  EXPECT_THAT(server.received(), Not(HasSubstr(sasl_plain_payload("global", "globalpw"))));
}

TEST_F(ListedNetworkTest, AServerThatDoesNotAnswerGivesWayToTheNext) {
  ScriptedServer server;
  const std::uint16_t closed = ScriptedServer::closed_port();
  connect_listed_network(session(), network({{"127.0.0.1", closed, false, ""}, at(server)}));
  ASSERT_TRUE(wait_until([&] { return session().reader_id.load() == 0; }));
  // What the main frame does once it hears of the loss.
  after_connection_lost(session());
  ASSERT_TRUE(server.wait_for("NICK netnick\r\n")) << server.received();
  EXPECT_THAT(lines(general()),
              ::testing::Contains(HasSubstr("Connecting to server 127.0.0.1 " + std::to_string(closed))));

  // With every server tried once, it is left down with the reason in view.
  disconnect_from_server(session());
  session().join_readers();
  connect_listed_network(session(), network({{"127.0.0.1", closed, false, ""}}));
  ASSERT_TRUE(wait_until([&] { return session().reader_id.load() == 0; }));
  after_connection_lost(session());
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_THAT(lines(general()), ::testing::Contains(HasSubstr("Not connected to 127.0.0.1")));
}

TEST_F(ListedNetworkTest, AServerChosenApartFromTheListTakesNoneOfItsIdentity) {
  ScriptedServer listed, other;
  session().set_listed_network(network({at(listed)}));
  // As /SERVER, an irc:// address or the connection dialog leave it.
  connect_network(session(), "127.0.0.1:" + other.port_text());
  ASSERT_TRUE(other.wait_for("NICK globalnick\r\n")) << other.received();
  log_in(other, "global", "globalpw");
  EXPECT_THAT(other.received(), Not(HasSubstr(sasl_plain_payload("netuser", "netpw"))));
  other.send(":srv 433 * globalnick :Nickname is already in use\r\n");
  ASSERT_TRUE(other.wait_for("NICK globalnick^\r\n")) << other.received();
  EXPECT_TRUE(listed.received().empty());
}

}  // namespace
