// DCC chat over real loopback sockets: both directions, the shown lines,
// and the end of a chat.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dcc/chat.h"
#include "dcc/chat_link.h"
#include "dcc_fixture.h"
#include "protocol/commands.h"
#include "windows/registry.h"

namespace {

class ChatTest : public DccChatFixtureOn<DccFixture> {
 protected:
  // The last title suffix rec's window was given.
  std::string title(Conversation* rec) override {
    std::string last;
    for (const RecordingFrontEnd::Call& c : fe->calls("title"))
      if (c.window == rec->window.load()) last = c.text;
    return last;
  }
  // A chat window for nick with an accepted chat offer from port.
  Conversation* chat_in(const std::string& nick, int port) {
    open_chat_window(session(), nick, Opener::remote);
    Conversation* rec = session().conversations.find(nick);
    if (rec) start_dcc_chat_in(rec, nick, 0x7f000001, port);
    return rec;
  }
  // bob's chat, connected: `peer` is the other end.
  Conversation* connected_chat(int& listener, int& peer) {
    listener = net::listen_on(0, true, 1);
    Conversation* bob = chat_in("bob", net::local_port(listener));
    peer = net::accept_one(listener);
    EXPECT_TRUE(window_shows(bob, "DCC Connection Established"));
    return bob;
  }
  bool shows_exactly(Conversation* rec, const std::string& line) {
    return wait_until([&] {
      for (const std::string& l : lines(rec))
        if (l == line) return true;
      return false;
    });
  }
};

TEST(DccChatDisplay, LinesAndActions) {
  struct Row { const char* name; std::string in, shown; };
  const Row rows[] = {
      {"plain", "hello\r", "*bob* hello"},
      {"action", "\x01" "ACTION waves\x01\r", "* bob waves"},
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
  Conversation* bob = chat_in("bob", net::local_port(listener));
  ASSERT_NE(bob, nullptr);
  int peer = -1;
  ASSERT_NO_FATAL_FAILURE(check_chat_opens_and_carries_lines(bob, listener, "DCC Private", peer));

  // Closing the window ends the chat; the line goes to the general window.
  win_dismissed(bob->window.load());
  check_chat_closed(bob, peer);
  ::close(peer);
  ::close(listener);
}

// A chat still waiting for its peer belongs to its network: when the
// session goes, the worker's accept is woken and the worker joined, so no
// thread is left writing to windows that are gone.
TEST_F(ChatTest, AChatWaitingForItsPeerEndsWithItsSession) {
  open_chat_window(session(), "dave");
  Conversation* dave = session().conversations.find("dave");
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
  Conversation* carol = window_to_offer_a_chat("carol");
  start_dcc_chat_out(carol, last_offer(session()).nick);
  check_offered_chat_until_the_peer_leaves(carol, "Private Chat");
}

TEST_F(ChatTest, IncomingChatThatCannotConnect) {
  Conversation* dave = chat_in("dave", closed_port());
  ASSERT_NE(dave, nullptr);
  EXPECT_TRUE(window_shows(dave, "DCC Connection Failed, in normal private message mode"));
  EXPECT_FALSE(dave->dcc_chat.has());
}

// A peer that stops reading: typed lines return at once and wait in the
// chat's queue; past its bound a line is refused in the window; when the
// peer goes, the lines still waiting are told there.
TEST_F(ChatTest, APeerThatStopsReadingNeverHoldsUpTheWindow) {
  session().nick.set("me");
  int listener, peer;
  Conversation* bob = connected_chat(listener, peer);
  const int small = 4096;
  ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ::setsockopt(bob->dcc_chat.get()->fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

  std::chrono::steady_clock::duration longest{};
  std::string text, last_taken;
  for (int typed = 0; typed < 20000; ++typed) {
    text = std::to_string(typed) + " " + std::string(400, 'c');
    const auto start = std::chrono::steady_clock::now();
    write_to_server(0, *bob, text);
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    fe->deliver();
    if (lines(bob).back() != "<me> " + text) break;
    last_taken = text;
  }
  EXPECT_LT(longest, std::chrono::milliseconds(500));
  EXPECT_EQ(lines(bob).back(), "Not sent (" + std::string(unsent_full) + "): " + text);
  EXPECT_LE(bob->dcc_chat.get()->queue().queued_bytes(), DccChatLink::cap);

  ::close(peer);
  EXPECT_TRUE(window_shows(bob, "DCC Connection Terminated"));
  EXPECT_TRUE(shows_exactly(bob, "Not sent (" + std::string(unsent_chat_closed) + "): " +
                                     last_taken));
  EXPECT_FALSE(bob->dcc_chat.has());
  ::close(listener);
}

// The window sends while the chat's socket is closed under it, by the peer
// leaving or by the window closing: no line reaches a descriptor closed or
// handed out again, and the thread sanitizer sees the send and the close
// ordered. The sender does what the interpreter does, as fast as it can.
TEST_F(ChatTest, SendingWhileTheChatClosesNeverReachesAnotherSocket) {
  for (const bool peer_leaves : {true, false}) {
    SCOPED_TRACE(peer_leaves ? "the peer leaves" : "the window closes");
    int listener, peer;
    Conversation* bob = connected_chat(listener, peer);
    struct Typist {
      explicit Typist(Conversation* rec)
          : thread([this, rec] {
              while (!stop.load())
                if (std::shared_ptr<DccChatLink> chat = rec->dcc_chat.get())
                  chat->queue().push("x\r\n", {});
            }) {}
      ~Typist() {
        stop.store(true);
        thread.join();
      }
      std::atomic<bool> stop{false};
      std::thread thread;
    };
    std::vector<std::pair<int, int>> fresh;
    {
      Typist typist(bob);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (peer_leaves)
        ::close(peer);
      else
        win_dismissed(bob->window.load());
      // Once the worker has closed the chat's socket, sockets made now take
      // the number it freed, while the typist goes on.
      EXPECT_TRUE(wait_until([&] {
        for (const std::string& l : lines(bob))
          if (l.find("DCC Connection Terminated") != std::string::npos) return true;
        return general_shows("DCC Connection Terminated");
      }));
      for (int i = 0; i < 20; ++i) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        fresh.emplace_back(fds[0], fds[1]);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (auto [a, b] : fresh) {
      char buf[16];
      EXPECT_EQ(::recv(a, buf, sizeof buf, MSG_DONTWAIT), -1);
      EXPECT_EQ(::recv(b, buf, sizeof buf, MSG_DONTWAIT), -1);
      ::close(a);
      ::close(b);
    }
    if (!peer_leaves) ::close(peer);
    ::close(listener);
    EXPECT_FALSE(bob->dcc_chat.has());
  }
}

}  // namespace
