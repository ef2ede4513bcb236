// The list windows against a real IRC server: a LIST reply in the Channel
// List, the channel's people with their WHO details in "Who is here", the mode and topic replies in
// Channel Options.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "core/client.h"
#include "lists/channel_list.h"
#include "lists/channel_search.h"
#include "lists/ui/channel_list_window.h"
#include "lists/ui/channel_options.h"
#include "lists/ui/list_windows.h"
#include "lists/ui/who_is_here.h"
#include "protocol/commands.h"
#include "windows/ui/command_ids.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"
#include "windows/output.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"
#include "windows/ui/window_ids.h"

namespace {

// Opens each list window by its menu command and checks what a real server's replies leave in it.
// SetUp starts the server, registers the list windows and waits for the welcome, so the case
// begins with a registered client. A second connection prepares the channels, and every window is
// then found through the id that ui_windows() or the conversation holds for it. Replies arrive
// while the case runs, so window contents are polled, not read once.
class ListWindowsE2eTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    ASSERT_TRUE(irc_.start()) << irc_.log();
    register_list_windows();
    start_client("127.0.0.1:" + std::to_string(irc_.port()));
    ASSERT_TRUE(wait_shown(general_, "Welcome to the Internet Relay Network zolvotest"));
  }
  void TearDown() override {
    for (WindowId id : {ui_windows().channel_list.load(), ui_windows().window_list.load(), ui_windows().url_list.load()})
      delete ui::window(id);
    ui_windows().channel_list.store(0);
    // The case installs its own channel search answer here; clearing it keeps that lambda from
    // outliving the case.
    ui_windows().command_services = {};
    ClientFixture::TearDown();
  }
  // Texts as shown, without the blank a reply's line end may leave.
  static std::string trimmed(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  Ngircd irc_;
};

TEST_F(ListWindowsE2eTest, ListWhoAndModesFillTheirWindows) {
  IrcPeer peer(irc_.port(), "friend");
  ASSERT_TRUE(peer.registered());
  for (const char* chan : {"#helpdesk", "#help", "#other"}) {
    peer.send_line(std::string("JOIN ") + chan);
    peer.send_line(std::string("TOPIC ") + chan + " :topic of " + chan);
  }
  // The server handles one connection's lines in order, so the echo of the last TOPIC means all
  // three channels and topics exist before LIST is asked for.
  ASSERT_NE(peer.wait_for("TOPIC #other"), "");

  // Answers the channel search in place of a user: "help" matches #help and #helpdesk and leaves
  // out #other.
  ui_windows().command_services.ask_channel_search = [](Session&) {
    set_channel_search(session(), "help", "", "", "");
    return true;
  };
  chat_command(general_->window.load(), ids::cmd_list_channels);
  ASSERT_NE(ui_windows().channel_list.load(), 0u);
  // Each count is 1 because only friend is in the channels so far; zolvotest joins #help further
  // down.
  const std::vector<std::string> expected{"#help 1 topic of #help",
                                          "#helpdesk 1 topic of #helpdesk"};
  auto listed = [] {
    std::vector<std::string> all = channel_list_window(ui_windows().channel_list.load())->shown_lines();
    for (std::string& t : all) t = trimmed(t);
    return all;
  };
  EXPECT_TRUE(wait_until([&] { return listed() == expected; })) << ::testing::PrintToString(listed());

  write_to_server(0, *general_, "/JOIN #help");
  Conversation* chan = session().conversations.find("#help");
  ASSERT_NE(chan, nullptr);
  ASSERT_TRUE(wait_shown(chan, "zolvotest is joining channel #help"));
  chat_command(chan->window.load(), ids::cmd_who_is_here);
  WhoIsHereWindow* who = who_is_here_window(chan->who_window.load());
  ASSERT_NE(who, nullptr);
  // Both people, with the addresses the WHO reply gave.
  auto people = [who] {
    std::vector<std::string> shown;
    for (int r = 0; r < who->members()->rowCount(); ++r) {
      const model::Member& m = who->members()->member(r);
      // The host differs between machines, so only its presence is compared.
      shown.push_back(WhoIsHereModel::marked(m) + (m.host.empty() ? "" : " with address"));
    }
    return shown;
  };
  EXPECT_TRUE(wait_until([&] {
    // friend made #help by joining it first and so carries the operator's @.
    return people() == std::vector<std::string>{"@friend with address", "zolvotest with address"};
  })) << ::testing::PrintToString(people());

  peer.send_line("MODE #help +l 25");
  // The limit must be set on the server before Channel Options asks for the modes.
  ASSERT_NE(peer.wait_for("MODE #help +l 25"), "");
  chat_command(chan->window.load(), ids::cmd_channel_options);
  ChannelOptionsWindow* opt = channel_options_window(chan->options_window.load());
  ASSERT_NE(opt, nullptr);
  const auto shown = [](QLineEdit* field) { return trimmed(field->text().toStdString()); };
  // Modes and topic come in separate replies, so both fields are awaited together.
  EXPECT_TRUE(wait_until([&] {
    return shown(opt->limit()) == "25" && shown(opt->topic()) == "topic of #help";
  })) << shown(opt->limit()) << " / " << shown(opt->topic());
  EXPECT_TRUE(opt->box(ChannelOptionsWindow::user_limit)->isChecked());
}

}  // namespace
