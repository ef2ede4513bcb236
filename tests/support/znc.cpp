#include "znc.h"

#include "support/client_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* znc_binary = "/usr/bin/znc";
constexpr id_t nobody = 65534;  // user "nobody", group "nogroup"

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
       << "  MaxNetworks = " << 1 + extra_networks_.size() << "\n"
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
          "  </Network>\n";
  for (const Extra& n : extra_networks_)
    conf << "  <Network " << n.name << ">\n"
         << "    Server = 127.0.0.1 " << n.upstream_port << "\n"
         << "    <Chan " << n.channel << ">\n"
         << "    </Chan>\n"
            "  </Network>\n";
  conf << "</User>\n";
}

void Znc::add_network(std::string name, int upstream_port, std::string channel) {
  extra_networks_.push_back({std::move(name), upstream_port, std::move(channel)});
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
  pid_ = spawn_child({znc_binary, "--foreground", "--no-color", "--datadir", dir_}, log_path,
                      true);
  return pid_ > 0 && wait_until_serving(pid_, port_, "127.0.0.1");
}

void Znc::stop() { stop_child(pid_); }

std::string Znc::log() const {
  std::ifstream in(dir_ + "/znc.log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
