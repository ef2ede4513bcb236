/*
 * Runs a TLS IRC server as a child process, with its certificate, configuration and logs in one
 * temporary folder. A test first has openssl make key.pem and cert.pem; start() then picks a port,
 * writes a configuration that names those files, forks, and polls until the port answers. A
 * positive pid_ means there is a child to stop, and -1 means there is none. The destructor stops
 * the child before it deletes the folder the child works in.
 */
#include "inspircd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "protocol/sockets.h"
#include "support/client_fixture.h"

namespace {

constexpr const char* inspircd_binary = "/usr/sbin/inspircd";
using Clock = std::chrono::steady_clock;

std::string subject_alt_name(const std::string& host) {
  unsigned char buf[16];
  const bool ip =
      ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
  return (ip ? "IP:" : "DNS:") + host;
}

// Elliptic-curve keys: quick to make, and both TLS libraries take them.
constexpr const char* new_key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

}  // namespace

Inspircd::Inspircd() {
  char tmpl[] = "/tmp/zolvo-inspircd-XXXXXX";
  // If no folder can be made, dir_ stays empty; start() then refuses and the destructor removes
  // nothing.
  if (::mkdtemp(tmpl)) {
    dir_ = tmpl;
    ::chmod(dir_.c_str(), 0755);
  }
}

Inspircd::~Inspircd() {
  stop();
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

bool Inspircd::run_openssl(const std::string& args) const {
  // The cd comes first, so the relative names in args and openssl.log itself all land in dir_.
  // Output is appended, which keeps the messages of earlier steps.
  const std::string cmd = "cd '" + dir_ + "' && openssl " + args + " >>openssl.log 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool Inspircd::make_self_signed(const std::string& host) {
  return run_openssl(std::string("req -x509 ") + new_key +
                     " -keyout key.pem -out cert.pem -days 2 -subj /CN=" + host +
                     " -addext subjectAltName=" + subject_alt_name(host));
}

bool Inspircd::make_issued(const std::string& host) {
  std::ofstream(dir_ + "/leaf.ext") << "subjectAltName=" << subject_alt_name(host) << "\n";
  // Makes the authority, then a key and request for the server, then signs that request; the first
  // failure skips the rest. The host name goes in through leaf.ext at the signing step, because
  // the subject is a fixed name and does not carry it.
  return run_openssl(std::string("req -x509 ") + new_key +
                     " -keyout ca.key -out ca.pem -days 2 -subj /CN=Zolvo-Test-CA") &&
         run_openssl(std::string("req ") + new_key +
                     " -keyout key.pem -out leaf.csr -subj /CN=zolvo-test-server") &&
         run_openssl(
             "x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
             "-out cert.pem -days 2 -extfile leaf.ext");
}

void Inspircd::write_config() const {
  // Opening truncates the file, so a new start replaces the old port and address. The stream
  // closes on return, before start() forks.
  std::ofstream conf(dir_ + "/inspircd.conf");
  conf << "<server name=\"irc.zolvo.test\" description=\"Zolvo TLS test\" network=\"ZolvoTest\">\n"
          "<admin name=\"Zolvo tests\" nick=\"admin\" email=\"tests@zolvo.invalid\">\n"
          "<module name=\"ssl_gnutls\">\n"
       << "<sslprofile name=\"Clients\" provider=\"gnutls\" certfile=\"" << dir_
       << "/cert.pem\" keyfile=\"" << dir_
       << "/key.pem\" dhfile=\"\" hash=\"sha256\" requestclientcert=\"no\">\n"
       << "<bind address=\"" << listen_ << "\" port=\"" << port_
       << "\" type=\"clients\" sslprofile=\"Clients\">\n"
          // Tests reconnect quickly and from one address.
          "<connect allow=\"*\" timeout=\"60\" localmax=\"1000\" globalmax=\"1000\" "
          "maxconnwarn=\"off\" useident=\"no\" limit=\"1000\" threshold=\"100000\" "
          "commandrate=\"100000\" fakelag=\"no\">\n"
       << "<pid file=\"" << dir_ << "/inspircd.pid\">\n"
       << "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\""
       << dir_ << "/inspircd.log\">\n"
       << "<files motd=\"" << dir_ << "/motd.txt\">\n"
       << "<dns timeout=\"1\">\n<options>\n";
  std::ofstream(dir_ + "/motd.txt") << "Welcome to the Zolvo TLS test server\n";
}

bool Inspircd::start() {
  if (pid_ > 0) return true;
  if (dir_.empty()) return false;
  // A new port is picked for each launch, so port() should be read after start() and again after a
  // stop and start.
  port_ = free_port();
  write_config();
  const std::string conf = "--config=" + dir_ + "/inspircd.conf";
  const std::string out_path = dir_ + "/output.log";
  int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out_fd < 0 || null_fd < 0) return false;
  const bool root = ::geteuid() == 0;
  // Taken before the fork so that the child has something to compare with.
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a crashed test takes its server along
    // If the parent died before prctl took effect, no death signal will come; a changed parent pid
    // reveals that and the child leaves by itself.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(null_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(out_fd, 2);
    ::close_range(3, ~0U, 0);
    // Without root the fourth entry is null and ends the list there; with root it is the extra
    // option and the fifth entry ends the list.
    const char* argv[] = {inspircd_binary, "--nofork", conf.c_str(), root ? "--runasroot" : nullptr,
                          nullptr};
    ::execv(inspircd_binary, const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(out_fd);
  ::close(null_fd);
  if (pid < 0) return false;
  pid_ = pid;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline) {
    // Checked before the port, so a server that exits over its configuration fails the start at
    // once instead of using up the 30 seconds. Clearing pid_ keeps stop() from signalling a
    // process that has gone.
    if (child_ended(pid_)) {
      pid_ = -1;
      return false;
    }
    if (accepts_connections(port_, listen_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The child runs but did not answer in time; it is stopped so that a later start() begins
  // afresh.
  stop();
  return false;
}

void Inspircd::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Gives the server ten seconds to end on SIGTERM. After that SIGKILL, which cannot be ignored,
  // makes the blocking waitpid return soon, and the break avoids asking about a child already
  // reaped.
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

std::string Inspircd::log() const {
  std::stringstream ss;
  for (const char* f : {"/output.log", "/inspircd.log", "/openssl.log"}) {
    std::ifstream in(dir_ + f);
    ss << f << ":\n" << in.rdbuf() << "\n";
  }
  return ss.str();
}
