#pragma once
// A real ZNC bouncer for end-to-end tests, in front of a real IRC server on
// loopback. Its data folder (configs/znc.conf, module data, log) is a
// temporary folder of its own; it listens on a free loopback port without
// TLS and has one user with one network that keeps one channel and keeps
// its buffers after a replay, so every client that attaches gets them.
//
//   Ngircd irc;
//   ASSERT_TRUE(irc.start()) << irc.log();
//   Znc znc(irc.port());
//   ASSERT_TRUE(znc.start()) << znc.log();
//   ... connect to 127.0.0.1:znc.port(), send "PASS " + znc.login() ...
#include <string>
#include <vector>
#include <sys/types.h>

class Znc {
 public:
  // upstream_port: the loopback port of the IRC server the network uses.
  explicit Znc(int upstream_port, std::string channel = "#kept");
  ~Znc();
  Znc(const Znc&) = delete;
  Znc& operator=(const Znc&) = delete;

  // Before start(): a further network of the same user, on another
  // upstream server, keeping `channel`.
  void add_network(std::string name, int upstream_port, std::string channel);
  // What a client sends with PASS to attach to network `name`.
  std::string login(const std::string& name) const {
    return user_ + "/" + name + ":" + password_;
  }

  // Starts ZNC and waits until its port accepts connections. False when it
  // could not be started (see log()).
  bool start();
  // Stops ZNC (SIGTERM, then SIGKILL if it lingers) and reaps it.
  void stop();

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  // The ZNC user's name, which is also the nickname it uses upstream.
  const std::string& user() const { return user_; }
  const std::string& network() const { return network_; }
  const std::string& password() const { return password_; }
  const std::string& channel() const { return channel_; }
  // What a client sends with PASS: "user/network:password".
  std::string login() const { return user_ + "/" + network_ + ":" + password_; }
  const std::string& dir() const { return dir_; }
  // ZNC's output so far.
  std::string log() const;

 private:
  bool start_once();
  void write_config() const;

  int upstream_port_;
  std::string channel_;
  struct Extra {
    std::string name;
    int upstream_port;
    std::string channel;
  };
  std::vector<Extra> extra_networks_;
  std::string user_ = "zolvotest", network_ = "test", password_ = "bouncer-pass";
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};
