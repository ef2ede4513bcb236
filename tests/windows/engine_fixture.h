#pragma once
// The protocol engine with real windows and a "server" at the other end of
// a socket pair: the connection globals point at one end, the test reads
// the exact bytes the client sent from the other. The clock is the test
// clock, and a stand-in main frame records what is posted to it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/clock.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/ignore.h"
#include "protocol/numerics.h"
#include "protocol/parsed_line.h"
#include "protocol/parser.h"
#include "support/ui_fixture.h"
#include "windows/output.h"
#include "windows/pm.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/chat_windows.h"

// A message as the main frame received it.
struct FrameMessage {
  std::uint32_t id;
  pm::MPARAM mp1;
  std::string text;
};

inline std::vector<FrameMessage>& frame_messages() {
  static std::vector<FrameMessage> got;
  return got;
}

class EngineFixture : public UiFixture {
 protected:
  static constexpr long long start_time = 1'000'000;

  void SetUp() override {
    UiFixture::SetUp();
    init_startup();  // markers, flood limits and switches at their defaults
    zclock::set_fake(start_time);
    session().nick.set("me");
    session().wanted_nick.set("me");
    session().registered.store(1);
    clear_ignore_list(session().ignore_list);
    clear_channel_search(session());
    set_last_offer(session(), {});
    shown_message_boxes().clear();
  }

  void TearDown() override {
    pm::process_posted();
    if (recorder_) {
      hwndFrame = real_frame_;
      pm::destroy_window(recorder_);
    }
    // The session lets go of the socket before it is closed.
    disconnect_from_server(session());
    for (int fd : fds_) ::close(fd);
    zclock::use_real();
    clear_ignore_list(session().ignore_list);
    UiFixture::TearDown();
  }

  // Marks the client connected to the test's end of a socket pair.
  void connect() { server_ = socket_pair(client_); session().socket.store(client_); session().reader_id.store(4242); }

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
    pm::process_posted();
  }
  void type(nick_corr* win, const std::string& text, int flag = 0) {
    write_to_server(flag, win, text);
    pm::process_posted();
  }
  std::string last_line(nick_corr* rec) {
    std::vector<std::string> l = lines(rec);
    return l.empty() ? std::string() : l.back();
  }

  // The scrollback's pieces joined again: a long line is wrapped at the
  // window's width.
  std::string shown_text(nick_corr* rec) {
    std::string all;
    for (const std::string& piece : lines(rec)) all += (all.empty() ? "" : " ") + piece;
    return all;
  }

  // Puts a recording window in the main frame's place.
  void record_frame_messages() {
    frame_messages().clear();
    real_frame_ = hwndFrame;
    recorder_ = pm::create_hidden_window(
        [](pm::HWND, pm::Msg& m) -> pm::MRESULT {
          frame_messages().push_back({m.id, m.mp1, m.text});
          return 0;
        },
        "");
    hwndFrame = recorder_;
  }
  // The texts of the recorded messages with id `id`.
  static std::vector<std::string> frame_texts(std::uint32_t id) {
    pm::process_posted();
    std::vector<std::string> texts;
    for (const FrameMessage& m : frame_messages())
      if (m.id == id) texts.push_back(m.text);
    return texts;
  }

  int client_ = -1;
  int server_ = -1;
  std::vector<int> fds_;
  pm::HWND recorder_ = 0;
  pm::HWND real_frame_ = 0;
};
