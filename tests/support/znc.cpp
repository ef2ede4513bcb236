#include "znc.h"

#include "support/client_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr const char* znc_binary = "/usr/bin/znc";
constexpr id_t nobody = 65534;  // user "nobody", group "nogroup"
using Clock = std::chrono::steady_clock;


}  // namespace

Znc::Znc(int upstream_port, std::string channel)
    : upstream_port_(upstream_port), channel_(std::move(channel)) {
  char tmpl[] = "/tmp/zolvo-znc-XXXXXX";
  if (::mkdtemp(tmpl)) dir_ = tmpl;
}

Znc::~Znc() {
  stop();
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

void Znc::write_config() const {
  std::filesystem::create_directories(dir_ + "/configs");
  std::ofstream conf(dir_ + "/configs/znc.conf");
  conf << "Version = 1.8.2\n"
          // Reconnect to the upstream server at once, and let the test's
          // connections come as fast as they like.
          "ConnectDelay = 0\n"
          "ServerThrottle = 0\n"
          "AnonIPLimit = 100\n"
          "<Listener irc>\n"
       << "  Host = 127.0.0.1\n"
       << "  Port = " << port_ << "\n"
       << "  IPv4 = true\n"
          "  IPv6 = false\n"
          "  SSL = false\n"
          "  AllowIRC = true\n"
          "  AllowWeb = false\n"
          "</Listener>\n"
       << "<User " << user_ << ">\n"
       << "  Pass = plain#" << password_ << "\n"
       << "  Admin = true\n"
       << "  Nick = " << user_ << "\n"
       << "  AltNick = " << user_ << "_\n"
       << "  Ident = zuser\n"
          "  RealName = Zolvo Bouncer User\n"
          "  MaxNetworks = 1\n"
          // Buffers survive a replay: every client that attaches gets them.
          "  AutoClearChanBuffer = false\n"
          "  AutoClearQueryBuffer = false\n"
          "  ChanBufferSize = 100\n"
          "  PrependTimestamp = true\n"
          "  AppendTimestamp = false\n"
          "  TimestampFormat = [%H:%M:%S]\n"
       << "  <Network " << network_ << ">\n"
       << "    Server = 127.0.0.1 " << upstream_port_ << "\n"
       << "    <Chan " << channel_ << ">\n"
       << "    </Chan>\n"
          "  </Network>\n"
          "</User>\n";
}

bool Znc::start() {
  if (running()) return true;
  if (dir_.empty()) return false;
  // A chosen port can be taken by someone else before ZNC binds it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_port();
    if (port_ != 0 && start_once()) return true;
  }
  return false;
}

bool Znc::start_once() {
  write_config();
  const std::string log_path = dir_ + "/znc.log";
  const bool root = ::geteuid() == 0;
  if (root) {
    // ZNC run as root waits half a minute before it starts; it runs as
    // "nobody" instead, which must own its data folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
      (void)::chown(entry.path().c_str(), nobody, nobody);
    (void)::chown(dir_.c_str(), nobody, nobody);
  }
  int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log_fd < 0 || null_fd < 0) {
    if (log_fd >= 0) ::close(log_fd);
    if (null_fd >= 0) ::close(null_fd);
    return false;
  }
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    // Plain system calls only from here to exec.
    if (root) {
      // A change of user clears the parent-death signal; so change first.
      ::setgroups(0, nullptr);
      if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(127);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a crashed test takes ZNC along
    if (::getppid() != parent) ::_exit(127);
    ::dup2(null_fd, 0);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    ::close_range(3, ~0U, 0);  // no test socket may stay open in ZNC
    const char* argv[] = {znc_binary, "--foreground", "--no-color", "--datadir", dir_.c_str(),
                          nullptr};
    ::execv(znc_binary, const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(log_fd);
  ::close(null_fd);
  if (pid < 0) return false;
  pid_ = pid;

  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    if (child_ended(pid_)) {
      pid_ = -1;
      return false;
    }
    if (accepts_connections(port_, "127.0.0.1")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop();
  return false;
}

void Znc::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!child_ended(pid_)) {
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

std::string Znc::log() const {
  std::ifstream in(dir_ + "/znc.log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
