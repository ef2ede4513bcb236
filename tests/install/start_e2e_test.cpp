// The program as a desktop starts it: no -d, an empty start folder, a home
// folder of its own, and an irc:// address on the command line. Run as a
// separate process against ngircd.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/ngircd.h"

namespace {

namespace fs = std::filesystem;

std::string binary() {
  const char* b = std::getenv("ZOLVO_BINARY");
  return b ? b : "zolvo";
}

class DesktopStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolvo-desktop-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directories(root_ + "/home");
    fs::create_directories(root_ + "/start");
  }
  void TearDown() override {
    stop_child(pid_);
    fs::remove_all(root_);
  }

  // Starts the program in the start folder with HOME in the test's folder
  // and no XDG_CONFIG_HOME, on Qt's offscreen platform.
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/env",  "-C",
                                     root_ + "/start", "-u",
                                     "XDG_CONFIG_HOME", "HOME=" + root_ + "/home",
                                     "QT_QPA_PLATFORM=offscreen", binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn_child(argv, root_ + "/client.log", false);
    ASSERT_GT(pid_, 0);
  }
  // Runs the program to its end; its exit status.
  int run(const std::vector<std::string>& args) {
    start(args);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string log() const {
    std::ifstream in(root_ + "/client.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Joins `channel` as a second user and waits for someone else to join it.
  static std::string wait_for_other_join(IrcPeer& peer, const std::string& channel) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string line = peer.wait_for(" JOIN ", 1);
      if (line.find(channel) != std::string::npos && line.rfind(":watcher!", 0) != 0) return line;
    }
    return {};
  }

  std::string root_;
  pid_t pid_ = -1;
};

TEST_F(DesktopStart, AnIrcAddressConnectsAndJoinsWithTheConfigFolderMadeAndTheStartFolderUntouched) {
  Ngircd irc;
  ASSERT_TRUE(irc.start()) << irc.log();
  IrcPeer peer(irc.port(), "watcher");
  ASSERT_TRUE(peer.registered());
  peer.send_line("JOIN #zolvo-url");
  ASSERT_NE(peer.wait_for("JOIN"), "");

  start({"irc://127.0.0.1:" + std::to_string(irc.port()) + "/%23zolvo-url"});
  const std::string joined = wait_for_other_join(peer, "#zolvo-url");
  EXPECT_NE(joined, "") << log() << irc.log();

  const std::string config = root_ + "/home/.config/zolvo";
  EXPECT_EQ(mode_of(config), 0700u);
  EXPECT_EQ(mode_of(config + "/zolvo.ini"), 0600u);
  EXPECT_TRUE(fs::is_empty(root_ + "/start")) << "the program wrote in its start folder";
  // Nothing else in the home folder but the configuration folder.
  std::vector<std::string> in_home;
  for (const auto& entry : fs::recursive_directory_iterator(root_ + "/home"))
    if (!fs::path(entry.path()).string().starts_with(config)) in_home.push_back(entry.path());
  EXPECT_EQ(in_home, std::vector<std::string>{root_ + "/home/.config"});
}

// Told to end by a signal (the desktop's logout, kill, Ctrl+C), the program
// leaves as Quit does: the channel hears the parting message, not a
// dropped connection, and the program ends by itself.
TEST_F(DesktopStart, ASignalToEndLeavesWithThePartingMessage) {
  Ngircd irc;
  ASSERT_TRUE(irc.start()) << irc.log();
  IrcPeer peer(irc.port(), "watcher");
  ASSERT_TRUE(peer.registered());
  peer.send_line("JOIN #zolvo-bye");
  ASSERT_NE(peer.wait_for("JOIN"), "");
  start({"irc://127.0.0.1:" + std::to_string(irc.port()) + "/%23zolvo-bye"});
  ASSERT_NE(wait_for_other_join(peer, "#zolvo-bye"), "") << log() << irc.log();

  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  const std::string quit = peer.wait_for(" QUIT ", 30);
  EXPECT_NE(quit.find("Leaving"), std::string::npos) << quit << log();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!child_ended(pid_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(child_ended(pid_)) << log();
}

TEST_F(DesktopStart, SettingsInTheStartFolderAreKept) {
  Ngircd irc;
  ASSERT_TRUE(irc.start()) << irc.log();
  IrcPeer peer(irc.port(), "watcher");
  ASSERT_TRUE(peer.registered());
  peer.send_line("JOIN #zolvo-here");
  ASSERT_NE(peer.wait_for("JOIN"), "");

  std::ofstream(root_ + "/start/zolvo.ini")
      << "server=127.0.0.1:" << irc.port() << "\nnickname=oldhand\nuserid=old\n"
      << "realname=Old Hand\nauto_connect=yes\nident_port=" << free_port() << "\n";
  start({"irc://127.0.0.1:" + std::to_string(irc.port()) + "/#zolvo-here"});
  const std::string joined = wait_for_other_join(peer, "#zolvo-here");
  EXPECT_EQ(joined.rfind(":oldhand!", 0), 0u) << joined << log();
  EXPECT_FALSE(fs::exists(root_ + "/home/.config")) << "a configuration folder was made";
}

TEST_F(DesktopStart, ABadAddressIsRefusedBeforeAnythingIsWritten) {
  for (const std::string& bad :
       {std::string("irc://127.0.0.1:70000/#x"), std::string("irc://127.0.0.1/#a%0D%0AQUIT"),
        std::string("irc://user@127.0.0.1/#x"), std::string("ircs://bad_host/#x")}) {
    EXPECT_EQ(run({bad}), 2) << bad << log();
  }
  EXPECT_EQ(run({"irc://a/#x", "irc://b/#y"}), 2) << log();
  EXPECT_EQ(run({"somefile.txt"}), 2) << log();
  EXPECT_TRUE(fs::is_empty(root_ + "/home"));
  EXPECT_TRUE(fs::is_empty(root_ + "/start"));
}

TEST_F(DesktopStart, AFolderGivenWithDIsUsedAsBefore) {
  fs::create_directories(root_ + "/given");
  std::ofstream(root_ + "/given/zolvo.ini") << "nickname=given\nauto_connect=no\n";
  start({"-d", root_ + "/given"});
  // The program keeps running; give it time to reach its message loop.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_FALSE(child_ended(pid_)) << log();
  stop_child(pid_);
  EXPECT_FALSE(fs::exists(root_ + "/home/.config"));
  EXPECT_TRUE(fs::is_empty(root_ + "/start"));
}

}  // namespace
