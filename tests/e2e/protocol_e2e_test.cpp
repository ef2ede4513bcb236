// The protocol engine against a real IRC server with a second user: CTCP
// answers, a nickname taken at registration, rejoining after a reconnect
// and the notify query.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/clock.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "dcc/offer.h"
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

using ::testing::EndsWith;
using ::testing::HasSubstr;

int free_port() {
  int sock = net::listen_on(0, true, 1);
  int port = net::local_port(sock);
  net::close_socket(sock);
  return port;
}

// How many lines of rec's scrollback contain `part`.
int count_shown(nick_corr* rec, const std::string& part) {
  pm::process_posted();
  int n = 0;
  for (const std::string& line :
       pm::list_items(pm::window_from_id(rec->hwnd.load(), ids::ctl_scrollback)))
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

class ProtocolE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolvo-e2e-XXXXXX";
    dir_ = mkdtemp(tmpl);
    char cwd[4096];
    old_dir_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    ASSERT_TRUE(irc_.start()) << irc_.log();
    // Reconnect spacing and the notify interval run on the test clock.
    zclock::set_fake(1'000'000);
    pm::set_message_box_hook([](const std::string&, unsigned) -> pm::MRESULT { return pm::MBID_OK; });
  }

  void TearDown() override {
    auto_connect.store(0);
    disconnect_from_server();
    join_reader_threads();
    pm::process_posted();
    for (nick_corr* r = nick_corr_head.load(); r; r = r->next.load())
      if (pm::HWND h = r->hwnd.exchange(0)) pm::destroy_window(h);
    pm::destroy_window(hwndFrame);
    hwndFrame = hwndChatDlg = 0;
    reset_registry_for_tests();
    cur_server_index.store(0);
    lastconntime.store(0);
    dcc_receive.store(0);
    dcc_chat.store(0);
    dcc_local_addr.store(0);
    zclock::use_real();
    pm::set_message_box_hook(nullptr);
    (void)chdir(old_dir_.c_str());
    std::filesystem::remove_all(dir_);
  }

  // Starts the client the way the program does, connecting at once.
  void start_client(const std::string& extra_settings = {}) {
    std::ofstream(dir_ + "/zolvo.ini")
        << "server=127.0.0.1:" << irc_.port() << "\n"
        << "nickname=zolvotest\nuserid=zuser\nrealname=Zolvo Test User\n"
        << "auto_connect=yes\nident_port=" << free_port() << "\n"
        << extra_settings;
    init_startup();
    ASSERT_TRUE(create_main_frame());
    init_general(hwndFrame);
    general_ = nick_corr_head.load();
    ASSERT_NE(general_, nullptr);
  }

  bool wait_shown(nick_corr* rec, const std::string& part, int times = 1, double seconds = 20) {
    return wait_until([&] { return count_shown(rec, part) >= times; }, seconds);
  }
  std::string scrollback() {
    pm::process_posted();
    return ::testing::PrintToString(
        pm::list_items(pm::window_from_id(general_->hwnd.load(), ids::ctl_scrollback)));
  }

  Ngircd irc_{"Hello from the protocol test server"};
  nick_corr* general_ = nullptr;
  std::string dir_, old_dir_;
};

constexpr const char* welcome = "Welcome to the Internet Relay Network ";

TEST_F(ProtocolE2eTest, AnswersPingAndVersion) {
  start_client("dcc_receive_enable=yes\ndcc_chat_enable=yes\n");
  ASSERT_TRUE(wait_shown(general_, welcome)) << scrollback();
  IrcPeer peer(irc_.port(), "asker");
  ASSERT_TRUE(peer.registered());

  peer.send_line("PRIVMSG zolvotest :\x01PING 886012345\x01");
  // The text comes back as the client received it (the server drops the
  // blank the client's line ends in).
  EXPECT_THAT(peer.wait_for(" NOTICE asker :"), EndsWith(" NOTICE asker :\x01PING 886012345\x01"));

  peer.send_line("PRIVMSG zolvotest :\x01VERSION\x01");
  EXPECT_THAT(peer.wait_for(" NOTICE asker :"),
              EndsWith(" NOTICE asker :\x01VERSION Zolvo Client Version 1.2o 12/26/97 for OS/2 \x01"));
  EXPECT_TRUE(wait_shown(general_, "*asker* VERSION"));
}

TEST_F(ProtocolE2eTest, TakesTheNicknameWithACaretWhenItIsInUse) {
  IrcPeer holder(irc_.port(), "zolvotest");
  ASSERT_TRUE(holder.registered());
  start_client("autolaunch_private_window=no\n");
  ASSERT_TRUE(wait_shown(general_, std::string(welcome) + "zolvotest^")) << scrollback();
  EXPECT_EQ(MyCurNick.get(), "zolvotest^");

  holder.send_line("PRIVMSG zolvotest^ :found you");
  EXPECT_TRUE(wait_shown(general_, "*zolvotest* found you"));
}

TEST_F(ProtocolE2eTest, RejoinsItsOpenChannelsAfterAReconnect) {
  start_client();
  ASSERT_TRUE(wait_shown(general_, "End of MOTD")) << scrollback();
  write_to_server(0, general_, "/JOIN #zolvo");
  write_to_server(0, general_, "/JOIN #second");
  nick_corr* zolvo = find_nick_corr("#zolvo");
  ASSERT_NE(zolvo, nullptr);
  ASSERT_TRUE(wait_shown(zolvo, "zolvotest is joining channel #zolvo"));
  ASSERT_TRUE(wait_shown(find_nick_corr("#second"), "zolvotest is joining channel #second"));
  // Known already: only the rejoin's fresh look clears it and finds it again.
  dcc_local_addr.store(1);

  ASSERT_TRUE(irc_.restart()) << irc_.log();
  ASSERT_TRUE(wait_shown(general_, "End of MOTD", 2, 60)) << scrollback();
  EXPECT_TRUE(wait_shown(zolvo, "zolvotest is joining channel #zolvo", 2));
  EXPECT_TRUE(wait_until([] { return dcc_local_addr.load() == ::inet_addr("127.0.0.1"); }));

  IrcPeer peer(irc_.port(), "checker");
  ASSERT_TRUE(peer.registered());
  peer.send_line("WHOIS zolvotest");
  const std::string channels = peer.wait_for(" 319 ");
  EXPECT_THAT(channels, HasSubstr("#zolvo"));
  EXPECT_THAT(channels, HasSubstr("#second"));
}

TEST_F(ProtocolE2eTest, AsksWhoOfTheNotifyListIsOnline) {
  IrcPeer buddy(irc_.port(), "buddy");
  ASSERT_TRUE(buddy.registered());
  start_client("notify=buddy nobody\n");
  ASSERT_TRUE(wait_shown(general_, welcome)) << scrollback();
  // The first query may have gone out before registration was complete; the
  // next goes out with the first line after the interval.
  if (count_shown(general_, "*** Users online = ") == 0) {
    zclock::advance(401);
    buddy.send_line("PRIVMSG zolvotest :still there?");
  }
  EXPECT_TRUE(wait_shown(general_, "*** Users online = buddy ")) << scrollback();
}

}  // namespace
