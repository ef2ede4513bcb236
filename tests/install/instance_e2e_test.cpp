// One program per settings folder, with real processes: the first runs on
// the offscreen platform with -d a folder of the test's; later starts on
// the same folder hand over their irc:// address and end, and the first
// connects or joins on ngircd.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/handover.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"

namespace {

namespace fs = std::filesystem;

std::string binary() {
  const char* b = std::getenv("ZOLVO_BINARY");
  return b ? b : "zolvo";
}

// A local socket connection to `path`, or -1.
int connect_local(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

// Sends `line` as is and reads the answer up to its line feed (or the close).
std::string ask_socket(const std::string& path, const std::string& line) {
  const int fd = connect_local(path);
  if (fd < 0) return "(no connection)";
  (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  std::string answer;
  char c;
  while (::recv(fd, &c, 1, 0) == 1 && c != '\n') answer += c;
  ::close(fd);
  return answer;
}

class OneProgramPerFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolvo-instance-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    folder_ = root_ + "/settings";
    fs::create_directories(folder_);
    fs::create_directories(root_ + "/run");
    ::chmod((root_ + "/run").c_str(), 0700);
    std::ofstream(folder_ + "/zolvo.ini") << "nickname=first\nuserid=first\nrealname=First\n"
                                          << "auto_connect=no\nident_port=" << free_port() << "\n";
    socket_ = handover::socket_path(fs::canonical(folder_), (root_ + "/run").c_str(), nullptr);
  }
  void TearDown() override {
    stop_child(first_);
    fs::remove_all(root_);
  }

  std::vector<std::string> command(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"/usr/bin/env", "XDG_RUNTIME_DIR=" + root_ + "/run",
                                     "QT_QPA_PLATFORM=offscreen", binary(), "-d", folder_};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  // The first program, running until the test ends; true once it listens.
  bool start_first() {
    first_ = spawn_child(command({}), root_ + "/first.log", false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && !child_ended(first_)) {
      if (const int fd = connect_local(socket_); fd >= 0) {
        ::close(fd);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string log(const char* name) const {
    std::ifstream in(root_ + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Joins #channel as the watcher and waits for "first" to join it.
  static bool sees_first_join(IrcPeer& peer, const std::string& channel) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string line = peer.wait_for(" JOIN ", 1);
      if (line.rfind(":first!", 0) == 0 && line.find(channel) != std::string::npos) return true;
    }
    return false;
  }

  std::string root_, folder_, socket_;
  pid_t first_ = -1;
};

// Runs a later start and returns its exit status (waiting for it here, so
// that the status is ours to read).
int run_to_end(const std::vector<std::string>& argv, const std::string& log) {
  const pid_t pid = spawn_child(argv, log, false);
  if (pid <= 0) return -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_t left = pid;
  stop_child(left);
  return -1;  // still running: it did not hand over
}

TEST_F(OneProgramPerFolder, LaterStartsHandTheirAddressToTheRunningProgramAndEnd) {
  Ngircd irc;
  ASSERT_TRUE(irc.start()) << irc.log();
  IrcPeer peer(irc.port(), "watcher");
  ASSERT_TRUE(peer.registered());
  peer.send_line("JOIN #handed");
  peer.send_line("JOIN #second");
  ASSERT_NE(peer.wait_for("JOIN"), "");
  ASSERT_TRUE(start_first()) << log("first.log");

  const std::string server = "irc://127.0.0.1:" + std::to_string(irc.port());
  EXPECT_EQ(run_to_end(command({server + "/%23handed"}), root_ + "/later.log"), 0) << log("later.log");
  EXPECT_TRUE(sees_first_join(peer, "#handed")) << log("first.log") << irc.log();

  // On the server already: the channel is joined on the same connection.
  EXPECT_EQ(run_to_end(command({server + "/%23second"}), root_ + "/later.log"), 0) << log("later.log");
  EXPECT_TRUE(sees_first_join(peer, "#second")) << log("first.log") << irc.log();
  for (const std::string& line : peer.received())
    EXPECT_EQ(line.find(" QUIT "), std::string::npos) << "the first program left: " << line;

  // Nothing to open: the running program only comes to the front.
  EXPECT_EQ(run_to_end(command({}), root_ + "/later.log"), 0) << log("later.log");
  EXPECT_FALSE(child_ended(first_)) << log("first.log");
}

TEST_F(OneProgramPerFolder, AStaleSocketFromACrashedRunDoesNotBlockTheStart) {
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // left on disk with nothing listening
  }
  ASSERT_TRUE(start_first()) << log("first.log");
  EXPECT_EQ(run_to_end(command({}), root_ + "/later.log"), 0) << log("later.log");
  EXPECT_FALSE(child_ended(first_)) << log("first.log");
}

TEST_F(OneProgramPerFolder, RequestsOnTheSocketAreCheckedAsTheCommandLineIs) {
  ASSERT_TRUE(start_first()) << log("first.log");
  struct stat st {};
  ASSERT_EQ(::stat(socket_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "others may reach the socket";

  const struct {
    const char* name;
    std::string line;
  } refused[] = {
      {"a line break in the channel", "open irc://127.0.0.1/#a%0D%0AQUIT\n"},
      {"a user name", "open irc://me@127.0.0.1/#a\n"},
      {"another verb", "quit\n"},
      {"an endless line", std::string(5000, 'a')},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    const std::string answer = ask_socket(socket_, row.line);
    EXPECT_EQ(answer.rfind("refused ", 0), 0u) << answer;
  }
  EXPECT_EQ(ask_socket(socket_, "show\n"), "ok");
  EXPECT_FALSE(child_ended(first_)) << log("first.log");
}

}  // namespace
