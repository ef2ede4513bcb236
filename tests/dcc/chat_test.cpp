// DCC chat over real loopback sockets: both directions, the shown lines,
// and the end of a chat.
#include <poll.h>

#include <algorithm>

#include "dcc/chat.h"
#include "dcc_fixture.h"
#include "protocol/commands.h"
#include "windows/registry.h"

namespace {

class ChatTest : public DccFixture {
 protected:
  bool window_shows(nick_corr* rec, const std::string& line) {
    return wait_until([&] {
      for (const std::string& l : lines(rec))
        if (l.find(line) != std::string::npos) return true;
      return false;
    });
  }
  // The last title suffix rec's window was given.
  std::string title(nick_corr* rec) {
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
  // Whether anything connects to the listening socket within `ms`.
  static bool connected_to(int listener, int ms) {
    pollfd p{listener, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  // Reads from sock until `want` bytes arrived or the peer closed.
  std::string read_exactly(int sock, std::size_t want) {
    std::string got;
    char buf[1024];
    while (got.size() < want) {
      const int k = net::recv_some(sock, buf, sizeof buf);
      if (k <= 0) break;
      got.append(buf, std::size_t(k));
    }
    return got;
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
  const int peer = net::accept_one(listener);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(window_shows(bob, "DCC Connection Established"));
  EXPECT_EQ(lines(bob).front(), "DCC Connection Pending");
  EXPECT_TRUE(wait_until([&] { return title(bob) == "DCC Private"; }));

  auto say = [&](const std::string& bytes) { net::send_all(peer, bytes.data(), bytes.size()); };
  say("hello\r\n");
  EXPECT_TRUE(window_shows(bob, "*bob* hello"));
  say("\x01" "ACTION waves\x01\r\n");
  EXPECT_TRUE(window_shows(bob, "* bob waves  *"));
  // Two lines in one read are two lines.
  say("one\r\ntwo\r\n");
  EXPECT_TRUE(window_shows(bob, "*bob* two"));
  EXPECT_TRUE(window_shows(bob, "*bob* one"));
  say("par");
  wait_until([] { return false; }, 0.2);
  say("tial\r\n");
  EXPECT_TRUE(window_shows(bob, "*bob* partial"));
  // A long line keeps its first 519 characters; the line after it, in the
  // same read, is whole.
  say(std::string(600, 'y') + "\nend\r\n");
  ASSERT_TRUE(window_shows(bob, "*bob* end"));
  std::size_t ys = 0;
  for (const std::string& l : lines(bob)) ys += std::size_t(std::count(l.begin(), l.end(), 'y'));
  EXPECT_EQ(ys, 519u);

  // What the user types goes over the chat, lines and actions alike.
  write_to_server(0, bob, "hi there");
  write_to_server(0, bob, "/ME nods");
  const std::string typed = "hi there\r\n\x01" "ACTION nods\x01\r\n";
  EXPECT_EQ(read_exactly(peer, typed.size()), typed);

  // Closing the window ends the chat; the line goes to the general window.
  win_dismissed(bob->hwnd.load());
  EXPECT_TRUE(wait_until([&] {
    return general_shows("DCC Connection Terminated, now in normal private message mode");
  }));
  EXPECT_EQ(bob->dcc_sock.load(), 0);
  char buf[8];
  EXPECT_EQ(net::recv_some(peer, buf, sizeof buf), 0);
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
  create_chat_win(session(), "carol");
  nick_corr* carol = session().windows.find("carol");
  DccOffer hand_off;
  hand_off.nick = "carol";
  set_last_offer(session(), hand_off);
  start_dcc_chat_out(carol, last_offer(session()).nick);
  const int port = wait_offer();
  ASSERT_NE(port, 0);
  EXPECT_EQ(commands()[0], "/NOTICE carol :DCC CHAT 127.0.0.1");
  EXPECT_EQ(commands()[1],
            "/PRIVMSG carol :\x01" "DCC CHAT chat 2130706433 " + std::to_string(port) + "\x01");
  ASSERT_TRUE(window_shows(carol, "DCC Connection Pending"));
  const int peer = connect_loopback(port);
  ASSERT_TRUE(window_shows(carol, "Connection Established"));
  net::send_all(peer, "hey\r\n", 5);
  EXPECT_TRUE(window_shows(carol, "*carol* hey"));
  ::close(peer);
  EXPECT_TRUE(window_shows(carol, "DCC Connection Terminated, now in normal"))
      << testing::PrintToString(lines(carol)) << testing::PrintToString(lines(general()));
  EXPECT_TRUE(wait_until([&] { return title(carol) == "Private Chat"; }));
  EXPECT_EQ(carol->dcc_sock.load(), 0);
}

TEST_F(ChatTest, IncomingChatThatCannotConnect) {
  const int gone = [] {
    int s = net::listen_on(0, true, 1);
    int p = net::local_port(s);
    ::close(s);
    return p;
  }();
  nick_corr* dave = chat_in("dave", gone);
  ASSERT_NE(dave, nullptr);
  EXPECT_TRUE(window_shows(dave, "DCC Connection Failed, in normal private message mode"));
  EXPECT_EQ(dave->dcc_sock.load(), 0);
}

}  // namespace
