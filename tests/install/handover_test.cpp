// One program per settings folder: where its socket lives, what a start
// may ask of the running program, and what a start finds at the socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/handover.h"

namespace {

namespace fs = std::filesystem;

class HandoverFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolvo-handover-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directories(root_ + "/run");
    ::chmod((root_ + "/run").c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A socket file that nothing listens on: what a crashed program leaves.
  static void leave_stale_socket(const std::string& path) {
    // bind() creates the file and close() does not remove it. As listen() is not called, a
    // connection to the path is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
  }

  std::string root_;
};

TEST(HandoverRequest, WhatTheRunningProgramTakes) {
  // The lines are without their line feed. In an address %23 stands for #, so the second row must
  // give "#zolvo"; %0D%0A stands for a line break and has to refuse the whole request.
  struct Row {
    const char* name;
    std::string line;
    bool taken;
    const char* channel;
  };
  const Row table[] = {
      {"nothing to open", "show", true, ""},
      {"an address", "open irc://127.0.0.1:6668/%23zolvo", true, "#zolvo"},
      {"an address without a channel", "open ircs://irc.example.org", true, ""},
      {"a line break smuggled into the channel", "open irc://h/#a%0D%0AQUIT", false, ""},
      {"a user name", "open irc://me@h/#a", false, ""},
      {"another scheme", "open http://h/", false, ""},
      {"no address after open", "open ", false, ""},
      {"a carriage return at the end", "show\r", false, ""},
      {"words after show", "show irc://h", false, ""},
      {"another verb", "quit", false, ""},
      {"the verb in capitals", "OPEN irc://h", false, ""},
      {"empty", "", false, ""},
      {"longer than any address", "open irc://h/#" + std::string(700, 'a'), false, ""},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    std::string why;
    const std::optional<handover::Request> request = handover::parse_request(row.line, &why);
    ASSERT_EQ(request.has_value(), row.taken) << why;
    if (!request) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(request->url.has_value(), row.line != "show");
    if (request->url) EXPECT_EQ(request->url->channel, row.channel);
  }
  // What a start sends is what the running program takes.
  EXPECT_TRUE(handover::parse_request("show", nullptr));
  // The line feed ends the request on the socket and is no part of it: the rows above are parsed
  // without one. An empty address becomes show.
  EXPECT_EQ(handover::request_line(""), "show\n");
  EXPECT_EQ(handover::request_line("irc://h/#c"), "open irc://h/#c\n");
}

TEST_F(HandoverFiles, TheSocketIsInThePrivateRuntimeFolderElseInTheSettingsFolder) {
  const std::string run = root_ + "/run";
  const std::string a = handover::socket_path("/home/me/.config/zolvo", run.c_str(), nullptr);
  // rfind() with position 0 tests for a prefix. What follows it depends on the settings folder, so
  // two folders get two sockets in one runtime folder; a slash after the runtime folder changes
  // nothing.
  EXPECT_EQ(a.rfind(run + "/zolvo-", 0), 0u) << a;
  EXPECT_EQ(a, handover::socket_path("/home/me/.config/zolvo", (run + "/").c_str(), nullptr));
  EXPECT_NE(a, handover::socket_path("/home/me/other", run.c_str(), nullptr));

  // A runtime folder others may enter, a relative one, none: the settings folder.
  const std::string open = root_ + "/open";
  fs::create_directories(open);
  ::chmod(open.c_str(), 0755);
  // The cast gives all three elements the type const char*; with a bare nullptr the list's type
  // could not be deduced.
  for (const char* runtime : {open.c_str(), "run", static_cast<const char*>(nullptr)})
    EXPECT_EQ(handover::socket_path(root_, runtime, nullptr), root_ + "/zolvo.socket");

  // A folder whose name does not fit a socket address, with no runtime folder.
  std::string why;
  // On Linux sun_path holds 108 bytes, and 121 for the folder plus 13 for "/zolvo.socket" make
  // 134. With the runtime folder the same settings folder does get a path.
  EXPECT_EQ(handover::socket_path("/" + std::string(120, 'x'), nullptr, &why), "");
  EXPECT_FALSE(why.empty());
  EXPECT_NE(handover::socket_path("/" + std::string(120, 'x'), run.c_str(), nullptr), "");
}

TEST_F(HandoverFiles, AStaleSocketIsNoOneAndIsClearedButOtherFilesAreLeftAlone) {
  const std::string path = root_ + "/run/zolvo-test.socket";
  std::string answer;
  EXPECT_EQ(handover::hand_over(path, "show\n", &answer), handover::Outcome::no_one);

  leave_stale_socket(path);
  EXPECT_EQ(handover::hand_over(path, "show\n", &answer), handover::Outcome::no_one);
  {
    // The claim is locked before it clears the stale file. This scope ends it before the claim
    // below locks the same path.
    handover::Claim claim;
    ASSERT_TRUE(claim.lock(path, &answer)) << answer;
    EXPECT_TRUE(claim.clear_stale(&answer)) << answer;
    EXPECT_FALSE(fs::exists(path));
  }

  std::ofstream(path) << "not a socket";
  EXPECT_EQ(handover::hand_over(path, "show\n", &answer), handover::Outcome::no_one);
  handover::Claim claim;
  ASSERT_TRUE(claim.lock(path, &answer)) << answer;
  // A regular file also counts as no_one for hand_over(), but clear_stale() must fail on it and
  // leave it in place.
  EXPECT_FALSE(claim.clear_stale(&answer));
  EXPECT_TRUE(fs::is_regular_file(path)) << "a file that is no socket was removed";
}

TEST_F(HandoverFiles, ALockedClaimIsReleasedForTheNextStart) {
  const std::string path = root_ + "/run/zolvo-test.socket";
  std::string why;
  {
    handover::Claim first;
    ASSERT_TRUE(first.lock(path, &why)) << why;
    EXPECT_EQ(first.path(), path);
    // first is still in scope, so it is release() and not the destructor that lets second lock the
    // path.
    first.release();
    handover::Claim second;
    EXPECT_TRUE(second.lock(path, &why)) << why;
  }
  struct stat st {};
  ASSERT_EQ(::stat((path + ".lock").c_str(), &st), 0);
  // 077 covers the permission bits of group and others. The lock file is still there to be checked
  // after both claims have ended.
  EXPECT_EQ(st.st_mode & 077, 0u) << "the lock file is open to others";
}

}  // namespace
