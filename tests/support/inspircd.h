#pragma once
// A real TLS IRC server for end-to-end tests: InspIRCd with its TLS module
// (ssl_gnutls) on a free loopback port, with certificates the test makes
// (openssl command) in a temporary folder of its own.
//
//   Inspircd irc;
//   ASSERT_TRUE(irc.make_self_signed("localhost")) << irc.log();
//   ASSERT_TRUE(irc.start()) << irc.log();
//   ... connect to localhost:+irc.port() ...
#include <sys/types.h>

#include <string>

class Inspircd {
 public:
  Inspircd();
  ~Inspircd();
  Inspircd(const Inspircd&) = delete;
  Inspircd& operator=(const Inspircd&) = delete;

  // The server's certificate: self-signed for `host`, or issued for `host`
  // (a name, or an IP address) by a test certificate authority whose
  // certificate is ca_file().
  bool make_self_signed(const std::string& host);
  bool make_issued(const std::string& host);
  std::string ca_file() const { return dir_ + "/ca.pem"; }

  // Starts the server with the certificate made last; waits until its TLS
  // port accepts connections. False when it could not start (see log()).
  bool start();
  void stop();
  // The address to listen on, before start(): "127.0.0.1" unless set.
  void set_listen_address(std::string address) { listen_ = std::move(address); }

  int port() const { return port_; }
  std::string log() const;

 private:
  bool run_openssl(const std::string& args) const;
  void write_config() const;

  std::string dir_;
  std::string listen_ = "127.0.0.1";
  int port_ = 0;
  pid_t pid_ = -1;
};
