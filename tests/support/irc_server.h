#pragma once
// A real IRC server for end-to-end tests, ngircd or InspIRCd, on a free
// loopback port, with its configuration and log in a temporary folder of
// its own. Both come from the system's packages (scripts/install-deps).
//
//   IrcServer irc(IrcServer::Kind::inspircd);
//   ASSERT_TRUE(irc.start()) << irc.log();
//   ... connect to 127.0.0.1:irc.port() ...
//
// InspIRCd can listen with TLS instead (its ssl_gnutls module), with a
// certificate the test makes (openssl command) before start():
//
//   ASSERT_TRUE(irc.make_self_signed("localhost")) << irc.log();
//   ... connect to localhost:+irc.port() ...
#include <string>
#include <sys/types.h>

class IrcServer {
 public:
  enum class Kind { ngircd, inspircd };

  // motd is the server's message of the day (under 127 characters);
  // extra_config is appended to the configuration file as it stands, in
  // the server's own syntax (ngircd sections such as [Operator], InspIRCd
  // tags such as <oper>).
  explicit IrcServer(Kind kind, std::string motd = "Welcome to the Zolvo test server",
                     std::string extra_config = {});
  ~IrcServer();
  IrcServer(const IrcServer&) = delete;
  IrcServer& operator=(const IrcServer&) = delete;

  // Starts the server and waits until its port accepts connections. The
  // first start picks a free port; later starts keep it. False when the
  // server could not be started (see log()).
  bool start();
  // Stops the server (SIGTERM, then SIGKILL if it lingers) and reaps it.
  void stop();
  // Stops and starts again on the same port.
  bool restart();

  // InspIRCd, before start(): listen with TLS, with a certificate
  // self-signed for `host`, or issued for `host` (a name, or an IP address)
  // by a test certificate authority whose certificate is ca_file().
  bool make_self_signed(const std::string& host);
  bool make_issued(const std::string& host);
  std::string ca_file() const { return dir_ + "/ca.pem"; }

  // The address to listen on, before start(): "127.0.0.1" unless set
  // ("::1" for IPv6).
  void set_listen_address(std::string address) { listen_ = std::move(address); }

  Kind kind() const { return kind_; }
  const char* name() const;  // "ngircd" or "InspIRCd"
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  // The server's output so far.
  std::string log() const;

 private:
  bool start_once();
  std::string config_path() const;
  void write_config() const;
  void write_inspircd_config() const;
  bool run_openssl(const std::string& args) const;

  Kind kind_;
  std::string motd_, extra_;
  std::string listen_ = "127.0.0.1";
  bool tls_ = false;
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};
