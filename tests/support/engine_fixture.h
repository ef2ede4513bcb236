#pragma once
// The protocol engine with a "server" at the other end of a socket pair, on
// any front end: the connection globals point at one end, the test reads
// the exact bytes the client sent from the other. The clock is the test
// clock. Base is HeadlessFixture or UiFixture; each suite's
// engine_fixture.h adds what its front end shows.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/clock.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "net/transport.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/ignore.h"
#include "protocol/numerics.h"
#include "protocol/parsed_line.h"
#include "protocol/parser.h"
#include "windows/output.h"

template <class Base>
class EngineFixtureOn : public Base {
 protected:
  static constexpr long long start_time = 1'000'000;

  void SetUp() override {
    Base::SetUp();
    init_startup();  // markers, flood limits and switches at their defaults
    zclock::set_fake(start_time);
    session().nick.set("me");
    session().wanted_nick.set("me");
    session().registered.store(1);
    clear_ignore_list(session().ignore_list);
    clear_channel_search(session());
    set_last_offer(session(), {});
  }

  void TearDown() override {
    this->run_queued();
    // The session lets go of the socket before it is closed.
    disconnect_from_server(session());
    for (int fd : fds_) ::close(fd);
    zclock::use_real();
    clear_ignore_list(session().ignore_list);
    Base::TearDown();
  }

  // Marks the client connected to the test's end of a socket pair, its
  // writer sending there as a reader's connection does.
  void connect() {
    server_ = socket_pair(client_);
    session().socket.store(client_);
    session().reader_id.store(4242);
    session().send_queue.open(std::make_shared<Transport>(client_), client().server_pace(), true);
  }

  // A connected pair of sockets: returns the test's end, the program's end in
  // `programs_end`.
  int socket_pair(int& programs_end) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    fds_.push_back(fds[0]);
    fds_.push_back(fds[1]);
    programs_end = fds[0];
    return fds[1];
  }

  // Everything sent on `fd`'s pair since the last call.
  static std::string read_all(int fd) {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, size_t(n));
    return got;
  }
  std::string sent() { return read_all(server_); }

  void parse(std::string line) {
    parse_msg(session(), line);
    session().scripts.wait_idle();  // the procedures its line triggered
    this->run_queued();
  }
  void type(Conversation* win, const std::string& text, int flag = 0) {
    write_to_server(flag, *win, text);
    this->run_queued();
  }
  std::string last_line(Conversation* rec) {
    std::vector<std::string> l = this->lines(rec);
    return l.empty() ? std::string() : l.back();
  }

  // The scrollback's lines joined again: a long line is wrapped at the
  // window's width.
  std::string shown_text(Conversation* rec) {
    std::string all;
    for (const std::string& piece : this->lines(rec)) all += (all.empty() ? "" : " ") + piece;
    return all;
  }

  int client_ = -1;
  int server_ = -1;
  std::vector<int> fds_;
};
