// The network list against a real ngircd: at start the networks marked for
// it connect, each with its own nickname (an alternate when that one is
// taken) and its channels; the Network List's Connect adds another network
// beside them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <string>

#include "config/ui/network_list_dialog.h"
#include "core/client.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"
#include "windows/registry.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"

namespace {

using ::testing::HasSubstr;

class NetworkListE2eTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    ASSERT_TRUE(irc_.start()) << irc_.log();
  }
  void TearDown() override {
    if (NetworkListDialog* open = open_network_list_dialog()) delete open;
    ClientFixture::TearDown();
  }

  std::string networks() const {
    const std::string at = "127.0.0.1/" + std::to_string(irc_.port());
    return "network.1.name=Local\nnetwork.1.server.1=" + at +
           "\nnetwork.1.nick=netnick\nnetwork.1.alternates=netalt\n"
           "network.1.channels=#netchan #second\nnetwork.1.connect_at_start=yes\n"
           "network.2.name=Other\nnetwork.2.server.1=" + at +
           "\nnetwork.2.nick=othernick\nnetwork.2.channels=#other\n"
           "network.2.connect_at_start=no\n";
  }

  static Conversation* joined(Session& session, const std::string& channel) {
    Conversation* rec = nullptr;
    wait_until([&] {
      rec = session.conversations.find(channel);
      return rec && rec->window.load() != 0;
    }, 20);
    return rec;
  }

  Ngircd irc_{"Hello from the network list's server"};
};

TEST_F(NetworkListE2eTest, MarkedNetworksConnectAsThemselvesAndConnectAddsAnother) {
  // Someone has the network's nickname already.
  IrcPeer holder(irc_.port(), "netnick");
  ASSERT_TRUE(holder.registered());
  // The server line is not what a stored list connects to.
  start_client("127.0.0.1:" + std::to_string(free_port()), networks());

  ASSERT_TRUE(wait_shown(general_, "Hello from the network list's server")) << scrollback();
  EXPECT_EQ(client().sessions().size(), 1u);  // Other waits to be asked for
  EXPECT_EQ(session().nick.get(), "netalt");
  // Called by its listed name, as its server gives none.
  EXPECT_EQ(network_name(session()), "Local");
  for (const char* channel : {"#netchan", "#second"}) {
    Conversation* rec = joined(session(), channel);
    ASSERT_NE(rec, nullptr) << channel;
    EXPECT_TRUE(wait_shown(rec, std::string("netalt is joining channel ") + channel))
        << scrollback(rec);
  }

  // Connect in the Network List: Other, beside the network already up.
  open_network_list(session());
  NetworkListDialog* dialog = open_network_list_dialog();
  ASSERT_NE(dialog, nullptr);
  dialog->networks()->setCurrentRow(1);
  dialog->button("connect")->click();
  QApplication::processEvents();
  ASSERT_EQ(client().sessions().size(), 2u);
  Session& other = *client().sessions()[1];
  Conversation* other_general = other.conversations.head();
  ASSERT_NE(other_general, nullptr);
  ASSERT_TRUE(wait_shown(other_general, "Hello from the network list's server"))
      << scrollback(other_general);
  EXPECT_EQ(other.nick.get(), "othernick");
  Conversation* other_channel = joined(other, "#other");
  ASSERT_NE(other_channel, nullptr);
  EXPECT_TRUE(wait_shown(other_channel, "othernick is joining channel #other"))
      << scrollback(other_channel);
  EXPECT_EQ(session().conversations.find("#other"), nullptr);
  // With two networks open the general windows' titles name them.
  EXPECT_TRUE(wait_until([&] {
    return ui::title(other_general->window.load()) == "Other" &&
           ui::title(general_->window.load()) == "Local";
  })) << ui::title(general_->window.load());

  // The server sees both as who they are.
  holder.send_line("WHOIS othernick");
  EXPECT_THAT(holder.wait_for(" 319 "), HasSubstr("#other"));
}

}  // namespace
