#pragma once
// DCC tests on real loopback sockets, on any front end: offers are captured
// instead of going to a server, status texts are read per dialog, and a raw
// peer plays the other client where a test needs to misbehave. Base is
// HeadlessFixture or UiFixture; each suite's dcc_fixture.h says how a status
// dialog is made and what it received.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/client.h"
#include "dcc/chat.h"
#include "dcc/offer.h"
#include "dcc/transfer.h"
#include "net/sockets.h"
#include "protocol/commands.h"
#include "windows/output.h"
#include "windows/registry.h"

// Commands the workers hand to the interpreter (the offers).
inline std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}
inline std::vector<std::string>& sunk_commands() {
  static std::vector<std::string> v;
  return v;
}
inline void capture_command(const std::string& c) {
  std::lock_guard lock(sink_mutex());
  sunk_commands().push_back(c);
}

template <class Base>
class DccFixtureOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    {
      std::lock_guard lock(sink_mutex());
      sunk_commands().clear();
    }
    set_dcc_command_sink(capture_command);
    client().dcc_loopback_only.store(true);
    session().dcc_local_addr.store(htonl(INADDR_LOOPBACK));
  }
  void TearDown() override {
    set_dcc_command_sink(nullptr);
    Base::TearDown();
  }

  // The texts item `id` of status dialog `stat` received, in order.
  virtual std::vector<std::string> texts(WindowId stat, int id) = 0;

  std::string last_text(WindowId stat, int id) {
    auto t = texts(stat, id);
    return t.empty() ? std::string() : t.back();
  }
  // Waits until item `id` of `stat` shows one of `ends`.
  bool wait_text(WindowId stat, int id, std::vector<std::string> ends, double seconds = 60) {
    return this->wait_until([&] {
      for (auto& t : texts(stat, id))
        for (auto& e : ends)
          if (t == e) return true;
      return false;
    }, seconds);
  }

  // Waits until a transfer has ended: "Complete" on the button or a
  // failure text in the byte count.
  bool wait_end(WindowId stat, double seconds = 120) {
    return this->wait_until([&] {
      if (!texts(stat, dcc_item::button).empty()) return true;
      const std::string t = last_text(stat, dcc_item::count);
      return t.find("Error") != std::string::npos || t.find("Failed") != std::string::npos;
    }, seconds);
  }

  // The port of the n-th CTCP offer captured (0 when there is none yet).
  int offered_port(std::size_t n = 0) {
    std::lock_guard lock(sink_mutex());
    std::size_t seen = 0;
    for (const std::string& c : sunk_commands()) {
      const std::size_t at = c.find("\x01" "DCC ");
      if (at == std::string::npos) continue;
      if (seen++ != n) continue;
      std::vector<std::string> words;
      std::string w;
      for (char ch : c.substr(at + 1)) {
        if (ch == ' ' || ch == '\x01') {
          if (!w.empty()) words.push_back(w);
          w.clear();
        } else {
          w += ch;
        }
      }
      if (!w.empty()) words.push_back(w);
      // DCC SEND name addr port size / DCC CHAT chat addr port
      return words.size() >= 5 ? std::stoi(words[4]) : 0;
    }
    return 0;
  }
  int wait_offer(std::size_t n = 0) {
    int port = 0;
    this->wait_until([&] { return (port = offered_port(n)) != 0; }, 20);
    return port;
  }
  std::vector<std::string> commands() {
    std::lock_guard lock(sink_mutex());
    return sunk_commands();
  }

  bool general_shows(const std::string& part) {
    for (const std::string& l : this->lines(this->general()))
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen());
  return s;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A plain TCP connection to a loopback port, for a peer that misbehaves.
inline int connect_loopback(int port) {
  int s = net::make_stream_socket();
  if (net::connect_ipv4(s, htonl(INADDR_LOOPBACK), std::uint16_t(port)) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

inline void send_ack(int sock, std::uint32_t count) {
  const std::uint32_t v = htonl(count);
  net::send_all(sock, reinterpret_cast<const char*>(&v), 4);
}

// DCC chats, on a suite's DccFixture: what the chat windows show, and the
// exchanges every way of starting a chat must carry alike.
template <class Fixture>
class DccChatFixtureOn : public Fixture {
 protected:
  // The title rec's window shows (or was last given) for its chat.
  virtual std::string title(Conversation* rec) = 0;

  bool window_shows(Conversation* rec, const std::string& line) {
    return this->wait_until([&] {
      for (const std::string& l : this->lines(rec))
        if (l.find(line) != std::string::npos) return true;
      return false;
    });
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
  // A loopback port nobody listens on.
  static int closed_port() {
    int s = net::listen_on(0, true, 1);
    int p = net::local_port(s);
    ::close(s);
    return p;
  }

  // bob's window `bob` has taken a chat offer from `listener`: the peer
  // connecting there is shown, the window's title says the chat is open
  // (`opened_title`), and lines go both ways. `peer` gets the peer's end.
  void check_chat_opens_and_carries_lines(Conversation* bob, int listener,
                                          const std::string& opened_title, int& peer) {
    peer = net::accept_one(listener);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(window_shows(bob, "DCC Connection Established"));
    EXPECT_EQ(this->lines(bob).front(), "DCC Connection Pending");
    EXPECT_TRUE(this->wait_until([&] { return title(bob) == opened_title; }));

    // What the peer sends is shown line by line.
    auto say = [&](const std::string& bytes) { net::send_all(peer, bytes.data(), bytes.size()); };
    say("hello\r\n");
    EXPECT_TRUE(window_shows(bob, "*bob* hello"));
    say("\x01" "ACTION waves\x01\r\n");
    EXPECT_TRUE(window_shows(bob, "* bob waves"));
    // Two lines in one read are two lines.
    say("one\r\ntwo\r\n");
    EXPECT_TRUE(window_shows(bob, "*bob* two"));
    EXPECT_TRUE(window_shows(bob, "*bob* one"));
    say("par");
    this->wait_until([] { return false; }, 0.2);
    say("tial\r\n");
    EXPECT_TRUE(window_shows(bob, "*bob* partial"));
    // A long line keeps its first 519 characters; the line after it, in the
    // same read, is whole.
    say(std::string(600, 'y') + "\nend\r\n");
    ASSERT_TRUE(window_shows(bob, "*bob* end"));
    std::size_t ys = 0;
    for (const std::string& l : this->lines(bob))
      ys += std::size_t(std::count(l.begin(), l.end(), 'y'));
    EXPECT_EQ(ys, 519u);

    // What the user types goes over the chat, lines and actions alike.
    write_to_server(0, *bob, "hi there");
    write_to_server(0, *bob, "/ME nods");
    const std::string typed = "hi there\r\n\x01" "ACTION nods\x01\r\n";
    EXPECT_EQ(read_exactly(peer, typed.size()), typed);
  }

  // bob's window `bob` has just been closed with its chat open: the chat
  // ends, the general window says so, and the peer sees the end.
  void check_chat_closed(Conversation* bob, int peer) {
    EXPECT_TRUE(this->wait_until([&] {
      return this->general_shows("DCC Connection Terminated, now in normal private message mode");
    }));
    EXPECT_FALSE(bob->dcc_chat.has());
    char buf[8];
    EXPECT_EQ(net::recv_some(peer, buf, sizeof buf), 0);
  }

  // nick's chat window, with nick as the one the user last chose in a DCC
  // menu: the one a chat started from the window is offered to.
  Conversation* window_to_offer_a_chat(const std::string& nick) {
    open_chat_window(session(), nick);
    DccOffer hand_off;
    hand_off.nick = nick;
    set_last_offer(session(), hand_off);
    return session().conversations.find(nick);
  }

  // The user has offered carol, whose window is `carol`, a chat: the offer
  // goes out, the peer connects and talks, and when the peer leaves the
  // window is a private window again, titled `ended_title`.
  void check_offered_chat_until_the_peer_leaves(Conversation* carol, const std::string& ended_title) {
    const int port = this->wait_offer();
    ASSERT_NE(port, 0);
    EXPECT_EQ(this->commands()[0], "/NOTICE carol :DCC CHAT 127.0.0.1");
    EXPECT_EQ(this->commands()[1],
              "/PRIVMSG carol :\x01" "DCC CHAT chat 2130706433 " + std::to_string(port) + "\x01");
    ASSERT_TRUE(window_shows(carol, "DCC Connection Pending"));
    const int peer = connect_loopback(port);
    ASSERT_TRUE(window_shows(carol, "Connection Established"));
    net::send_all(peer, "hey\r\n", 5);
    EXPECT_TRUE(window_shows(carol, "*carol* hey"));
    ::close(peer);
    EXPECT_TRUE(window_shows(carol, "DCC Connection Terminated, now in normal"))
        << testing::PrintToString(this->lines(carol))
        << testing::PrintToString(this->lines(this->general()));
    EXPECT_TRUE(this->wait_until([&] { return title(carol) == ended_title; }));
    EXPECT_FALSE(carol->dcc_chat.has());
  }
};
