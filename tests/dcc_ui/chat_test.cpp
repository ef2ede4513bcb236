// DCC chat over real loopback sockets: both directions, the shown lines,
// and the end of a chat.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dcc/chat.h"
#include "dcc/ui/dcc_dialogs.h"
#include "dcc_fixture.h"
#include "protocol/commands.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/ui_windows.h"

namespace {

class ChatTest : public DccChatFixtureOn<DccFixture> {
 protected:
  std::string title(Conversation* rec) override { return ui::window(rec->window.load())->windowTitle().toStdString(); }
  // An offer as the main frame receives it from the parser.
  static void chat_offer_arrives(const std::string& nick, int port) {
    front_end().dcc_offer(session(), false, encode_offer(DccOffer{nick, "chat", 0x7f000001, port, 0}));
    ui::process_posted();
  }
};

// An offered chat as the main frame takes it: connect, show what arrives, send what is typed, and end
// when the window closes.
TEST_F(ChatTest, IncomingChatFromConnectToClose) {
  const int listener = net::listen_on(0, true, 1);
  accept_dcc_chat(DccOffer{"bob", "chat", 0x7f000001, net::local_port(listener), 0});
  Conversation* bob = session().conversations.find("bob");
  ASSERT_NE(bob, nullptr);
  int peer = -1;
  ASSERT_NO_FATAL_FAILURE(
      check_chat_opens_and_carries_lines(bob, listener, "bob - DCC Private", peer));

  // A second offer from bob while the chat is open is ignored.
  const int other = net::listen_on(0, true, 1);
  accept_dcc_chat(DccOffer{"bob", "chat", 0x7f000001, net::local_port(other), 0});
  pollfd p{other, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 300), 0);
  ::close(other);

  // Closing the window ends the chat; the line goes to the general window.
  chat_command(bob->window.load(), ids::cmd_quit);
  check_chat_closed(bob, peer);
  ::close(peer);
  ::close(listener);
}

// The user starts a chat: offer, the peer connects, the peer leaves.
TEST_F(ChatTest, OutgoingChatOffersAndEndsWhenThePeerLeaves) {
  Conversation* carol = window_to_offer_a_chat("carol");
  ASSERT_NE(ui_windows().command_services.start_dcc_chat_out, nullptr);
  ui_windows().command_services.start_dcc_chat_out(session());
  check_offered_chat_until_the_peer_leaves(carol, "carol - Private Chat");
}

TEST_F(ChatTest, IncomingChatThatCannotConnect) {
  accept_dcc_chat(DccOffer{"dave", "chat", 0x7f000001, closed_port(), 0});
  Conversation* dave = session().conversations.find("dave");
  ASSERT_NE(dave, nullptr);
  EXPECT_TRUE(window_shows(dave, "DCC Connection Failed, in normal private message mode"));
  EXPECT_FALSE(dave->dcc_chat.has());
}

// An offered chat connects only when the person says Yes to the question
// that names the sender and the address it would connect to; No leaves
// the listener untouched and says so in the general window.
TEST_F(ChatTest, AnOfferedChatConnectsOnlyWhenThePersonSaysYes) {
  const int listener = net::listen_on(0, true, 4);
  const int port = net::local_port(listener);
  const std::string at = "127.0.0.1:" + std::to_string(port);

  chat_answer() = false;
  chat_offer_arrives("mallory", port);
  ASSERT_TRUE(wait_until(
      [&] { return general_shows("DCC CHAT offer from mallory at " + at + " declined"); }));
  EXPECT_EQ(chat_questions(),
            std::vector<std::string>{"Accept the DCC CHAT offer from mallory?\n"
                                     "Zolvo would connect to " + at + "."});
  EXPECT_FALSE(connected_to(listener, 300));
  EXPECT_EQ(session().conversations.find("mallory"), nullptr);

  chat_answer() = true;
  chat_offer_arrives("bob", port);
  ASSERT_TRUE(wait_until([&] { return connected_to(listener, 0); }));
  const int peer = net::accept_one(listener);
  ASSERT_GE(peer, 0);
  Conversation* bob = session().conversations.find("bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_TRUE(window_shows(bob, "DCC Connection Established"));
  EXPECT_EQ(chat_questions().size(), 2u);
  ::close(peer);
  ::close(listener);
  // The chat's worker is done with the window once it says the chat ended.
  EXPECT_TRUE(wait_until([&] { return window_shows(bob, "DCC Connection Terminated"); }));
}

// The real question: Enter and Escape answer No, and an offer arriving
// while it is up is refused with a line instead of stacking a second
// question on it.
TEST_F(ChatTest, TheQuestionDefaultsToNoAndComesOneAtATime) {
  set_chat_offer_hook(nullptr);
  const int listener = net::listen_on(0, true, 4);
  const int port = net::local_port(listener);
  bool answered = false;
  int tries = 500;  // five seconds
  std::function<void()> answer = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (--tries > 0) QTimer::singleShot(10, answer);
      return;
    }
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->windowTitle(), "DCC CHAT");
    EXPECT_TRUE(box->text().contains("carol")) << box->text().toStdString();
    chat_offer_arrives("dave", port);
    QCoreApplication::processEvents();
    EXPECT_TRUE(general_shows(
        "DCC CHAT offer from dave refused: another DCC CHAT offer is waiting for an answer"));
    QTest::keyClick(box, Qt::Key_Return);
    answered = true;
  };
  QTimer::singleShot(10, answer);
  chat_offer_arrives("carol", port);
  ASSERT_TRUE(wait_until([&] { return answered; }));
  const std::string at = "127.0.0.1:" + std::to_string(port);
  EXPECT_TRUE(
      wait_until([&] { return general_shows("DCC CHAT offer from carol at " + at + " declined"); }));
  EXPECT_FALSE(connected_to(listener, 300));
  EXPECT_EQ(session().conversations.find("carol"), nullptr);
  EXPECT_EQ(session().conversations.find("dave"), nullptr);
  ::close(listener);
}

}  // namespace
