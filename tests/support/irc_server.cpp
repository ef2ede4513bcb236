/*
 * Runs ngircd or InspIRCd behind one interface, with kind_ choosing the configuration syntax and
 * the command line. start() makes up to five attempts through start_once(), which writes the
 * configuration for the current port, spawns the server and waits for it to serve. The certificate
 * methods set tls_, which the InspIRCd configuration reads, so they must be called before start().
 * port_ is zero until a start picks a port, and stop() leaves it as it is, which lets a restart
 * come back at the same place.
 */
#include "irc_server.h"

#include "support/client_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr const char* ngircd_binary = "/usr/sbin/ngircd";
constexpr const char* inspircd_binary = "/usr/sbin/inspircd";

// inet_pton serves only to test the form of host; the bytes it stores are not used, but the buffer
// must hold the 16 of an IPv6 address. "::1" gives "IP:::1", and a name gives a DNS entry.
std::string subject_alt_name(const std::string& host) {
  unsigned char buf[16];
  const bool ip =
      ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
  return (ip ? "IP:" : "DNS:") + host;
}

// Elliptic-curve keys: quick to make, and both TLS libraries take them.
constexpr const char* new_key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

}  // namespace

IrcServer::IrcServer(Kind kind, std::string motd, std::string extra_config)
    : kind_(kind), motd_(std::move(motd)), extra_(std::move(extra_config)) {
  // A writable array, because mkdtemp replaces the X characters in place. On failure dir_ stays
  // empty, start() returns false and the destructor has nothing to delete.
  char tmpl[] = "/tmp/zolvo-ircd-XXXXXX";
  if (::mkdtemp(tmpl)) {
    dir_ = tmpl;
    // ngircd gives up root for "nobody", which must still read its files.
    ::chmod(dir_.c_str(), 0755);
  }
}

const char* IrcServer::name() const { return kind_ == Kind::ngircd ? "ngircd" : "InspIRCd"; }

IrcServer::~IrcServer() {
  // The server must be gone before its folder is, since it may still be writing its log there.
  stop();
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

std::string IrcServer::config_path() const {
  return dir_ + (kind_ == Kind::ngircd ? "/ngircd.conf" : "/inspircd.conf");
}

// Called for each attempt, because the port may have changed since the last one.
void IrcServer::write_config() const {
  if (kind_ == Kind::inspircd) {
    write_inspircd_config();
    return;
  }
  const std::string path = config_path();
  std::ofstream conf(path);
  ::chmod(path.c_str(), 0644);
  // extra_ follows directly after the [Options] lines, so settings in it that come before its
  // first section header count as options.
  conf << "[Global]\n"
          "Name = irc.zolvo.test\n"
          "Info = Zolvo test server\n"
          "AdminInfo1 = Zolvo tests\n"
          "AdminInfo2 = Loopback only\n"
          "AdminEMail = tests@zolvo.invalid\n"
       << "Listen = " << listen_ << "\n"
       << "Ports = " << port_ << "\n"
       << "MotdPhrase = " << motd_ << "\n"
       << "[Limits]\n"
          "MaxConnectionsIP = 0\n"
          "MaxNickLength = 30\n"
          // Tests send in bursts; the server must not slow them down.
          "MaxPenaltyTime = 0\n"
          "[Options]\n"
          "Ident = no\n"
          "PAM = no\n"
          "DNS = no\n"
       << extra_;
}

bool IrcServer::run_openssl(const std::string& args) const {
  const std::string cmd = "cd '" + dir_ + "' && openssl " + args + " >>openssl.log 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool IrcServer::make_self_signed(const std::string& host) {
  // From here on the InspIRCd configuration binds its port with the TLS profile. The ngircd
  // configuration does not look at this flag.
  tls_ = true;
  return run_openssl(std::string("req -x509 ") + new_key +
                     " -keyout key.pem -out cert.pem -days 2 -subj /CN=" + host +
                     " -addext subjectAltName=" + subject_alt_name(host));
}

bool IrcServer::make_issued(const std::string& host) {
  tls_ = true;
  // The host goes into the certificate through this file, which the last openssl step reads; the
  // request itself names a fixed subject.
  std::ofstream(dir_ + "/leaf.ext") << "subjectAltName=" << subject_alt_name(host) << "\n";
  // The authority signs itself, the server gets a key and a request, and the authority signs that
  // request. The && chain stops at the first failure, so true means that cert.pem, key.pem and
  // ca.pem were all made.
  return run_openssl(std::string("req -x509 ") + new_key +
                     " -keyout ca.key -out ca.pem -days 2 -subj /CN=Zolvo-Test-CA") &&
         run_openssl(std::string("req ") + new_key +
                     " -keyout key.pem -out leaf.csr -subj /CN=zolvo-test-server") &&
         run_openssl(
             "x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
             "-out cert.pem -days 2 -extfile leaf.ext");
}

void IrcServer::write_inspircd_config() const {
  const std::string motd_path = dir_ + "/motd.txt";
  std::ofstream(motd_path) << motd_ << "\n";
  const std::string path = config_path();
  std::ofstream conf(path);
  // There is one bind line, so the port speaks either TLS or plain text, not both.
  conf << "<server name=\"irc.zolvo.test\" description=\"Zolvo test server\" network=\"ZolvoTest\">\n"
          "<admin name=\"Zolvo tests\" nick=\"admin\" email=\"tests@zolvo.invalid\">\n"
       << "<bind address=\"" << listen_ << "\" port=\"" << port_ << "\" type=\"clients\""
       << (tls_ ? " sslprofile=\"Clients\">\n" : ">\n");
  // The module and the profile are written only when needed; without TLS no certificate files
  // exist for them to name.
  if (tls_)
    conf << "<module name=\"ssl_gnutls\">\n"
         << "<sslprofile name=\"Clients\" provider=\"gnutls\" certfile=\"" << dir_
         << "/cert.pem\" keyfile=\"" << dir_
         << "/key.pem\" dhfile=\"\" hash=\"sha256\" requestclientcert=\"no\">\n";
  // The limits are set far above what tests reach, so that a refused connection or a delayed line
  // does not come from flood protection.
  conf
       // Tests connect many clients from one address and send in bursts; no
       // look-ups of names or idents on loopback.
       << "<connect name=\"main\" allow=\"*\" timeout=\"60\" pingfreq=\"120\" "
          "hardsendq=\"1048576\" softsendq=\"1048576\" recvq=\"65536\" threshold=\"1000\" "
          "commandrate=\"100000\" fakelag=\"off\" localmax=\"1000\" globalmax=\"1000\" "
          "resolvehostnames=\"no\" useident=\"no\" limit=\"5000\">\n"
       << "<files motd=\"" << motd_path << "\">\n"
       << "<options prefixquit=\"Quit: \" syntaxhints=\"no\" announcets=\"yes\" "
          "hostintopic=\"yes\" splitwhois=\"no\">\n"
          "<security hideserver=\"\" userstats=\"Pu\" flatlinks=\"no\" hidesplits=\"no\" "
          "hideulines=\"no\" hidebans=\"no\" maxtargets=\"20\">\n"
          "<performance somaxconn=\"128\" softlimit=\"1024\" clonesonconnect=\"no\" "
          "quietbursts=\"yes\">\n"
          "<limits maxnick=\"30\">\n"
       << extra_;
}

bool IrcServer::start() {
  if (running()) return true;
  if (dir_.empty()) return false;
  // Taken before the loop, because the loop itself sets port_; asking later would make a first
  // start look like a restart and hold on to a port that had just failed.
  const bool keep_port = port_ != 0;
  // A chosen port can be taken by someone else before the server binds it;
  // then a fresh start picks another, a restart tries its own again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!keep_port) port_ = free_port();
    // A zero port means none was found; the attempt is used up without spawning anything.
    if (port_ != 0 && start_once()) return true;
    // Waits for whoever holds the port to let go. Five failed attempts add 2.5 seconds to the time
    // the attempts themselves take.
    if (keep_port) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return false;
}

// One attempt on the current port_. True needs both a spawned child and a port that serves.
bool IrcServer::start_once() {
  write_config();
  const std::string conf = config_path();
  std::vector<std::string> argv;
  if (kind_ == Kind::ngircd) {
    // Run as "nobody" from the start: ngircd would give up root itself,
    // after the parent-death signal is set.
    argv = {ngircd_binary, "-n", "-f", conf};
  } else {
    // InspIRCd refuses to run as root unless told; it never forks away
    // from us, writes no pid file and logs to standard output.
    argv = {inspircd_binary, "--nofork", "--nopid", "--config", conf};
    if (::geteuid() == 0) argv.push_back("--runasroot");
  }
  // The last argument asks for "nobody" and holds for ngircd alone; InspIRCd keeps the user of the
  // test.
  pid_ = spawn_child(argv, dir_ + "/server.log", kind_ == Kind::ngircd);
  return pid_ > 0 && wait_until_serving(pid_, port_, listen_);
}

void IrcServer::stop() { stop_child(pid_); }

bool IrcServer::restart() {
  stop();
  // port_ is no longer zero after a first start, so this takes the path that retries the same
  // port. The configuration is written again, so an address set in the meantime takes effect.
  return start();
}

std::string IrcServer::log() const {
  std::stringstream ss;
  for (const char* f : {"/server.log", "/openssl.log"}) {
    std::ifstream in(dir_ + f);
    if (in) ss << in.rdbuf();
  }
  return ss.str();
}
