#include "client_fixture.h"

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>
#include <unistd.h>

#include "common/clock.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "dcc/offer.h"
#include "protocol/connection.h"
#include "protocol/sockets.h"
#include "resources/ids.h"
#include "support/irc_peer.h"
#include "support/ui_fixture.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/pm_qt.h"

int free_port() {
  int sock = net::listen_on(0, true, 1);
  int port = net::local_port(sock);
  net::close_socket(sock);
  return port;
}

bool accepts_connections(int port, const std::string& address) {
  const std::vector<net::Address> found =
      net::resolve_all(address, static_cast<std::uint16_t>(port));
  if (found.empty()) return false;
  int fd = net::make_stream_socket(found[0].family);
  if (fd < 0) return false;
  bool ok = net::connect_to(fd, found[0]) == 0;
  net::close_socket(fd);
  return ok;
}

bool child_ended(pid_t pid) {
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  return r == pid || (r < 0 && errno == ECHILD);
}

void ClientFixture::SetUp() {
  char tmpl[] = "/tmp/zolvo-e2e-XXXXXX";
  dir_ = mkdtemp(tmpl);
  char cwd[4096];
  old_dir_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  zclock::set_fake(1'000'000);
  pm::set_message_box_hook([](const std::string&, unsigned) -> pm::MRESULT { return pm::MBID_OK; });
}

void ClientFixture::TearDown() {
  auto_connect.store(0);
  disconnect_from_server();
  join_reader_threads();
  close_all_windows();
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

void ClientFixture::start_client(const std::string& servers, const std::string& extra) {
  std::ofstream(dir_ + "/zolvo.ini")
      << "server=" << servers << "\n"
      << "nickname=zolvotest\nuserid=zuser\nrealname=Zolvo Test User\n"
      << "auto_connect=yes\nident_port=" << free_port() << "\n"
      // Wide enough that the server lines tests look for fit on one line at
      // the real font's width.
      << "general_window=40 300 1000 360\n"
      << extra;
  init_startup();
  ASSERT_TRUE(create_main_frame());
  init_general(hwndFrame);
  general_ = nick_corr_head.load();
  ASSERT_NE(general_, nullptr);
}

int ClientFixture::count_shown(nick_corr* rec, const std::string& part) {
  pm::process_posted();
  int n = 0;
  for (const std::string& line :
       pm::list_items(pm::window_from_id(rec->hwnd.load(), ids::ctl_scrollback)))
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

bool ClientFixture::wait_shown(nick_corr* rec, const std::string& part, int times,
                               double seconds) {
  return wait_until([&] { return count_shown(rec, part) >= times; }, seconds);
}

std::string ClientFixture::scrollback(nick_corr* rec) {
  pm::process_posted();
  nick_corr* r = rec ? rec : general_;
  return ::testing::PrintToString(
      pm::list_items(pm::window_from_id(r->hwnd.load(), ids::ctl_scrollback)));
}
