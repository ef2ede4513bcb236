// What the main frame does when a connection is lost: with automatic
// connects on it connects again, to the next server of the list or to the
// one the person chose, through the real reader thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/clock.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "reader_fixture.h"
#include "support/irc_peer.h"
#include "support/scripted_server.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using ConnectionTest = ConnectionFixture;

TEST_F(ConnectionTest, LostConnectionWithAutoConnectTakesTheNextServer) {
  ScriptedServer first, second;
  write_settings("server=127.0.0.1:" + first.port_text() + " 127.0.0.1:" + second.port_text() +
                 "\nnickname=n\nuserid=uid\nrealname=Real Name\n");
  settings().auto_connect.store(1);
  auto_server_connect(session());
  ASSERT_TRUE(first.wait_for(registration));
  first.close_client();
  // The main frame reacts to the loss by connecting to the next server.
  ASSERT_TRUE(wait_until([&] { return second.received() == registration; }));
  EXPECT_THAT(shown_message_boxes(), IsEmpty());
}

// After a loss with automatic connects on: the list's servers take turns,
// but a server the person chose stays the one, tried again only when it
// had worked; one that never answered is left, with the reason in view.
TEST_F(ConnectionTest, AChosenServerIsNeverSwappedForTheList) {
  write_settings("server=elsewhere.invalid:7000\nport=6667\nnickname=n\n");
  settings().auto_connect.store(1);
  const std::string closed = std::to_string(ScriptedServer::closed_port());
  session().server_host.set("127.0.0.1");
  session().server_port.set(closed);
  session().server_chosen.store(true);
  start_reader_thread(session());
  session().join_readers();
  ui::process_posted();
  session().join_readers();
  EXPECT_EQ(session().server_host.get(), "127.0.0.1");
  EXPECT_EQ(session().server_port.get(), closed);
  EXPECT_EQ(session().reader_id.load(), 0u);
  const std::vector<std::string> shown = lines(general());
  EXPECT_THAT(shown, Contains("Connect to server failed: Connection refused"));
  EXPECT_THAT(shown, Contains("Not connected to 127.0.0.1; choose Connect to try again"));
  EXPECT_THAT(shown, Not(Contains(HasSubstr("elsewhere"))));

  // One that worked and dropped is connected again, the same one.
  ScriptedServer server;
  use_server(server);
  connect(server);
  server.send(":srv 001 n :Welcome\r\n");
  ASSERT_TRUE(wait_until([] { return session().registered.load() == 1; }));
  server.close_client();
  ASSERT_TRUE(wait_until([] { return session().reader_id.load() == 0; }));
  ui::process_posted();
  ASSERT_TRUE(server.wait_for_connections(2)) << server.received();
  EXPECT_EQ(session().server_host.get(), "127.0.0.1");
  EXPECT_EQ(session().server_port.get(), server.port_text());
}

}  // namespace
