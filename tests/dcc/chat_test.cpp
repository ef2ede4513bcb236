// DCC chat over real loopback sockets: both directions, the shown lines,
// and the end of a chat.
#include "dcc/chat.h"
#include "dcc_fixture.h"
#include "protocol/commands.h"
#include "windows/registry.h"

namespace {

class ChatTest : public DccChatFixtureOn<DccFixture> {
 protected:
  // The last title suffix rec's window was given.
  std::string title(nick_corr* rec) override {
    std::string last;
    for (const RecordingFrontEnd::Call& c : fe->calls("title"))
      if (c.window == rec->hwnd.load()) last = c.text;
    return last;
  }
  // A chat window for nick with an accepted chat offer from port.
  nick_corr* chat_in(const std::string& nick, int port) {
    create_chat_win(session(), nick, Opener::remote);
    nick_corr* rec = session().windows.find(nick);
    if (rec) start_dcc_chat_in(rec, nick, 0x7f000001, port);
    return rec;
  }
};

TEST(DccChatDisplay, LinesAndActions) {
  struct Row { const char* name; std::string in, shown; };
  const Row rows[] = {
      {"plain", "hello\r", "*bob* hello"},
      {"action", "\x01" "ACTION waves\x01\r", "* bob waves  *"},
      {"bare line feed", "hi", "*bob* hi"},
      {"carriage return inside", "a\rb\r", "*bob* a b"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(dcc_chat_display("bob", r.in), r.shown);
  }
}

// An accepted chat: connect, show what arrives, send what is typed, and end
// when the window closes.
TEST_F(ChatTest, IncomingChatFromConnectToClose) {
  const int listener = net::listen_on(0, true, 1);
  nick_corr* bob = chat_in("bob", net::local_port(listener));
  ASSERT_NE(bob, nullptr);
  int peer = -1;
  ASSERT_NO_FATAL_FAILURE(check_chat_opens_and_carries_lines(bob, listener, "DCC Private", peer));

  // Closing the window ends the chat; the line goes to the general window.
  win_dismissed(bob->hwnd.load());
  check_chat_closed(bob, peer);
  ::close(peer);
  ::close(listener);
}

// A chat still waiting for its peer belongs to its network: when the
// session goes, the worker's accept is woken and the worker joined, so no
// thread is left writing to windows that are gone.
TEST_F(ChatTest, AChatWaitingForItsPeerEndsWithItsSession) {
  create_chat_win(session(), "dave");
  nick_corr* dave = session().windows.find("dave");
  start_dcc_chat_out(dave, "dave");
  const int port = wait_offer();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(window_shows(dave, "DCC Connection Pending"));
  client().renew_session();
  // The worker has ended and closed its listening socket.
  EXPECT_EQ(connect_loopback(port), -1);
  fe->open_general_window(session());  // the fixture's general window again
}

// The user starts a chat: offer, the peer connects, the peer leaves.
TEST_F(ChatTest, OutgoingChatOffersAndEndsWhenThePeerLeaves) {
  nick_corr* carol = window_to_offer_a_chat("carol");
  start_dcc_chat_out(carol, last_offer(session()).nick);
  check_offered_chat_until_the_peer_leaves(carol, "Private Chat");
}

TEST_F(ChatTest, IncomingChatThatCannotConnect) {
  nick_corr* dave = chat_in("dave", closed_port());
  ASSERT_NE(dave, nullptr);
  EXPECT_TRUE(window_shows(dave, "DCC Connection Failed, in normal private message mode"));
  EXPECT_EQ(dave->dcc_sock.load(), 0);
}

}  // namespace
