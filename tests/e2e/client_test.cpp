// The real client against a real IRC server: start-up from a settings file,
// registration, what the server says, losing the server and moving on to
// the next one, and a second user talking to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/clock.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/sockets.h"
#include "resources/ids.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"
#include "windows/registry.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/pm_qt.h"

namespace {

int free_port() {
  int sock = net::listen_on(0, true, 1);
  int port = net::local_port(sock);
  net::close_socket(sock);
  return port;
}

std::vector<std::string> scrollback(nick_corr* rec) {
  pm::process_posted();
  return pm::list_items(pm::window_from_id(rec->hwnd.load(), ids::ctl_scrollback));
}

bool shows(nick_corr* rec, const std::string& part) {
  for (const std::string& line : scrollback(rec))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolvo-e2e-XXXXXX";
    dir_ = mkdtemp(tmpl);
    char cwd[4096];
    old_dir_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_TRUE(first_.start()) << first_.log();
    ASSERT_TRUE(second_.start()) << second_.log();
    // The reconnect spacing runs on the test clock, so no test waits 10 s.
    zclock::set_fake(1'000'000);
    pm::set_message_box_hook([](const std::string&, unsigned) -> pm::MRESULT { return pm::MBID_OK; });
  }

  void TearDown() override {
    disconnect_from_server();
    join_reader_threads();
    pm::process_posted();
    for (nick_corr* r = nick_corr_head.load(); r; r = r->next.load())
      if (pm::HWND h = r->hwnd.exchange(0)) pm::destroy_window(h);
    pm::destroy_window(hwndFrame);
    hwndFrame = hwndChatDlg = 0;
    reset_registry_for_tests();
    auto_connect.store(0);
    cur_server_index.store(0);
    lastconntime.store(0);
    zclock::use_real();
    pm::set_message_box_hook(nullptr);
    (void)chdir(old_dir_.c_str());
    std::filesystem::remove_all(dir_);
  }

  // Starts the client the way the program does after its logo.
  void start_client(const std::string& extra_settings = {}) {
    std::ofstream(dir_ + "/zolvo.ini")
        << "server=127.0.0.1:" << first_.port() << " 127.0.0.1:" << second_.port() << "\n"
        << "nickname=zolvotest\nuserid=zuser\nrealname=Zolvo Test User\n"
        << "auto_connect=yes\nident_port=" << free_port() << "\n"
        << extra_settings;
    init_startup();
    ASSERT_TRUE(create_main_frame());
    init_general(hwndFrame);
    general_ = nick_corr_head.load();
    ASSERT_NE(general_, nullptr);
  }

  bool wait_shown(nick_corr* rec, const std::string& part, double seconds = 20) {
    return wait_until([&] { return shows(rec, part); }, seconds);
  }

  Ngircd first_{"Hello from the first test server"};
  Ngircd second_{"Hello from the second test server"};
  nick_corr* general_ = nullptr;
  std::string dir_, old_dir_;
};

TEST_F(ClientTest, RegistersShowsTheServerAndMovesOnWhenItIsLost) {
  start_client();
  ASSERT_TRUE(wait_shown(general_, "Welcome to the Internet Relay Network zolvotest"))
      << ::testing::PrintToString(scrollback(general_));
  EXPECT_TRUE(shows(general_, "Connecting to server 127.0.0.1 " + std::to_string(first_.port())));
  ASSERT_TRUE(wait_shown(general_, "Hello from the first test server"));
  EXPECT_EQ(pm::query_window_text(general_->hwnd.load()), "127.0.0.1");

  // The server sees the configured identity.
  IrcPeer peer(first_.port(), "watcher");
  ASSERT_TRUE(peer.registered());
  peer.send_line("WHOIS zolvotest");
  const std::string whois = peer.wait_for(" 311 ");
  EXPECT_NE(whois.find("zuser"), std::string::npos) << whois;
  EXPECT_NE(whois.find(":Zolvo Test User"), std::string::npos) << whois;

  first_.stop();
  ASSERT_TRUE(wait_shown(general_, "Error 0 on socket receive, closing connection"))
      << ::testing::PrintToString(scrollback(general_));
  ASSERT_TRUE(wait_shown(general_, "Connecting to server 127.0.0.1 " + std::to_string(second_.port())));
  EXPECT_TRUE(wait_shown(general_, "Hello from the second test server"))
      << ::testing::PrintToString(scrollback(general_));
}

TEST_F(ClientTest, ShowsWhatAnotherUserSaysInTheRightWindows) {
  start_client("autolaunch_private_window=no\n");
  ASSERT_TRUE(wait_shown(general_, "Welcome to the Internet Relay Network zolvotest"));

  write_to_server(0, general_, "/JOIN #zolvo");
  nick_corr* chan = find_nick_corr("#zolvo");
  ASSERT_NE(chan, nullptr);
  ASSERT_NE(chan->hwnd.load(), 0u);
  ASSERT_TRUE(wait_shown(chan, "zolvotest is joining channel #zolvo"));

  IrcPeer peer(first_.port(), "friend");
  ASSERT_TRUE(peer.registered());
  peer.send_line("JOIN #zolvo");
  ASSERT_TRUE(wait_shown(chan, "*** friend is joining channel #zolvo ***"));

  peer.send_line("PRIVMSG #zolvo :hello channel");
  ASSERT_TRUE(wait_shown(chan, "<friend> hello channel"));
  peer.send_line("PRIVMSG zolvotest :hello you");
  ASSERT_TRUE(wait_shown(general_, "*friend* hello you"));

  // What the user types in the channel window reaches the other user.
  pm::HWND input = pm::window_from_id(chan->hwnd.load(), ids::ctl_input);
  pm::set_window_text(input, "hi there");
  pm::send(chan->hwnd.load(), pm::WM_COMMAND, ids::cmd_send);
  EXPECT_EQ(pm::query_window_text(input), "");
  EXPECT_NE(peer.wait_for("PRIVMSG #zolvo :hi there"), "");
  EXPECT_TRUE(shows(chan, "<zolvotest> hi there"));
}

TEST_F(ClientTest, OpensAPrivateWindowForANewPartner) {
  start_client("autolaunch_private_window=yes\n");
  ASSERT_TRUE(wait_shown(general_, "Welcome to the Internet Relay Network zolvotest"));
  IrcPeer peer(first_.port(), "stranger");
  ASSERT_TRUE(peer.registered());
  peer.send_line("PRIVMSG zolvotest :are you there?");
  ASSERT_TRUE(wait_until([] { return find_nick_corr("stranger") != nullptr; }));
  nick_corr* priv = find_nick_corr("stranger");
  ASSERT_TRUE(wait_shown(priv, "*stranger* are you there?"));
  EXPECT_EQ(pm::query_window_text(priv->hwnd.load()), "stranger - Private Chat");
}

}  // namespace
