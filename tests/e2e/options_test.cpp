// The program's command line, run as a separate process.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

// Runs the client as a child process and judges it from outside, by exit status, printed text or
// the bytes it sends. run() suits calls that end by themselves, as it reads until the output
// closes. The product box test needs a client that keeps running, so it forks one, plays the
// server on a loopback socket and kills the child afterwards. Both take the program from
// ZOLVO_BINARY, or look up "zolvo" on the path.
struct Outcome {
  int status = -1;
  std::string output;
};

// Runs the client with `args`, after `env` (an env(1) prefix, or empty).
Outcome run(const std::string& args, const std::string& env = {}) {
  const char* binary = std::getenv("ZOLVO_BINARY");
  // The prefix is joined as it stands, so env must end with a blank. Error output is merged in,
  // which lets tests search it for messages.
  const std::string cmd = env + (binary ? binary : "zolvo") + " " + args + " 2>&1";
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf;
  while (std::fgets(buf.data(), int(buf.size()), p)) r.output += buf.data();
  const int status = pclose(p);
  // The status stays -1 when popen fails and becomes -1 when the shell did not exit normally, so 0
  // means a real exit with 0.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Options, HelpAndVersion) {
  Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--home DIR"), std::string::npos) << help.output;
  Outcome version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "Zolvo 1.2\n");
}

TEST(Options, WithoutADisplayItSaysHowToRun) {
  Outcome r = run("", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("xvfb-run"), std::string::npos) << r.output;
}

TEST(Options, AMissingHomeFolderIsAnError) {
  Outcome r = run("-d /nonexistent/zolvo-home");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("/nonexistent/zolvo-home"), std::string::npos) << r.output;
}

// With automatic connect the first bytes reach the server while the product
// box is still up (it stays five seconds), not after it.
TEST(Options, ConnectsAtOnceBehindTheProductBox) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The port stays 0, so bind picks a free one and getsockname reads it back for the ini file.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Listening starts before the fork, so the child can connect even before accept is called.
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  char dir[] = "/tmp/zolvo-launch-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string ini = std::string(dir) + "/zolvo.ini";
  {
    std::ofstream out(ini);
    out << "server=127.0.0.1:" << ntohs(addr.sin_port) << "\nauto_connect=yes\nnickname=launcher\n";
  }
  const char* binary = std::getenv("ZOLVO_BINARY");
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execlp(binary ? binary : "zolvo", "zolvo", "-d", dir, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string got;
  pollfd wait_for{listener, POLLIN, 0};
  if (::poll(&wait_for, 1, 10000) == 1) {
    const int conn = ::accept(listener, nullptr, nullptr);
    pollfd readable{conn, POLLIN, 0};
    char buf[512];
    // TCP may deliver the greeting in pieces, so they are gathered until NICK appears, the
    // connection ends or ten seconds pass in silence.
    while (got.find("NICK") == std::string::npos && ::poll(&readable, 1, 10000) == 1) {
      const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, std::size_t(n));
    }
    ::close(conn);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(listener);
  std::filesystem::remove_all(dir);
  EXPECT_NE(got.find("NICK launcher"), std::string::npos) << got;
  // A client that waited for the five-second box would exceed 4.0; one that connects behind it,
  // say after 0.8 seconds, passes.
  EXPECT_LT(seconds, 4.0);
}

}  // namespace
