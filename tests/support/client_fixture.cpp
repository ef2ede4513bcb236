#include "client_fixture.h"
#include "windows/ui/message_boxes.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "config/settings.h"
#include "config/ui/general_window.h"
#include "core/client.h"
#include "dcc/ui/dcc_dialogs.h"
#include "dcc/offer.h"
#include "protocol/connection.h"
#include "net/sockets.h"
#include "windows/remote_windows.h"
#include "windows/ui/command_ids.h"
#include "support/irc_peer.h"
#include "support/ui_fixture.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/chat_windows.h"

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

pid_t spawn_child(const std::vector<std::string>& argv, const std::string& log_path,
                   bool as_nobody) {
  constexpr id_t nobody = 65534;  // user "nobody", group "nogroup"
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log_fd < 0 || null_fd < 0) {
    if (log_fd >= 0) ::close(log_fd);
    if (null_fd >= 0) ::close(null_fd);
    return -1;
  }
  const bool change_user = as_nobody && ::geteuid() == 0;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Plain system calls only from here to exec. A change of user clears
    // the parent-death signal; so change first.
    if (change_user) {
      ::setgroups(0, nullptr);
      if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(127);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a crashed test takes its server along
    if (::getppid() != parent) ::_exit(127);
    ::dup2(null_fd, 0);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    ::close_range(3, ~0U, 0);  // no test socket may stay open in the server
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(log_fd);
  ::close(null_fd);
  return pid;
}

bool wait_until_serving(pid_t& pid, int port, const std::string& address) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (child_ended(pid)) {
      pid = -1;
      return false;
    }
    if (accepts_connections(port, address)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop_child(pid);
  return false;
}

void stop_child(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!child_ended(pid)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid = -1;
}

void ClientFixture::SetUp() {
  char tmpl[] = "/tmp/zolvo-e2e-XXXXXX";
  dir_ = mkdtemp(tmpl);
  char cwd[4096];
  old_dir_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  client().renew_settings();
  // Lines go out unpaced, whichever suite ran before: these cases are about
  // what crosses real servers, not how fast (the engine's suites test the
  // pace).
  client().send_burst.store(0);
  zclock::set_fake(1'000'000);
  // Every case starts on the same fake second: windows that earlier cases'
  // servers and peers opened would otherwise count against this one's.
  remote_window_gate().reset();
  ui::answer_boxes([](const std::string&, bool) { return true; });
  // A chat offer is declined unless the test answers it.
  set_chat_offer_hook([](const std::string&) { return false; });
}

void ClientFixture::TearDown() {
  settings().auto_connect.store(0);
  disconnect_from_server(session());
  session().join_readers();
  close_all_windows();  // and the session with its records
  zclock::use_real();
  set_chat_offer_hook(nullptr);
  ui::answer_boxes(nullptr);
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
  start_user_interface();
  init_general();
  general_ = session().conversations.head();
  ASSERT_NE(general_, nullptr);
}

int ClientFixture::count_shown(Conversation* rec, const std::string& part) {
  ui::process_posted();
  int n = 0;
  for (const std::string& line : scrollback_lines(rec->window.load()))
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

bool ClientFixture::wait_shown(Conversation* rec, const std::string& part, int times,
                               double seconds) {
  return wait_until([&] { return count_shown(rec, part) >= times; }, seconds);
}

std::string ClientFixture::scrollback(Conversation* rec) {
  ui::process_posted();
  Conversation* r = rec ? rec : general_;
  return ::testing::PrintToString(scrollback_lines(r->window.load()));
}
