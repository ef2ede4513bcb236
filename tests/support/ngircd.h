#pragma once
// A real IRC server for end-to-end tests: ngircd on a free loopback port,
// with its configuration and log in a temporary folder of its own.
//
//   Ngircd irc;
//   ASSERT_TRUE(irc.start()) << irc.log();
//   ... connect to 127.0.0.1:irc.port() ...
#include <string>
#include <sys/types.h>

class Ngircd {
 public:
  // motd is the server's message of the day (under 127 characters);
  // extra_config is appended to the configuration file as it stands, for
  // sections such as [Operator] or [Channel].
  explicit Ngircd(std::string motd = "Welcome to the Zolvo test server",
                  std::string extra_config = {});
  ~Ngircd();
  Ngircd(const Ngircd&) = delete;
  Ngircd& operator=(const Ngircd&) = delete;

  // Starts the server and waits until its port accepts connections. The
  // first start picks a free port; later starts keep it. False when the
  // server could not be started (see log()).
  bool start();
  // Stops the server (SIGTERM, then SIGKILL if it lingers) and reaps it.
  void stop();
  // Stops and starts again on the same port.
  bool restart();
  // The address to listen on, before start(): "127.0.0.1" unless set
  // ("::1" for IPv6).
  void set_listen_address(std::string address) { listen_ = std::move(address); }

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  // The server's output so far.
  std::string log() const;

 private:
  bool start_once();
  void write_config() const;

  std::string motd_, extra_;
  std::string listen_ = "127.0.0.1";
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};
