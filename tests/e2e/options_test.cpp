// The program's command line, run as a separate process.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

// Runs the client with `args`, after `env` (an env(1) prefix, or empty).
Outcome run(const std::string& args, const std::string& env = {}) {
  const char* binary = std::getenv("ZOLVO_BINARY");
  const std::string cmd = env + (binary ? binary : "zolvo") + " " + args + " 2>&1";
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf;
  while (std::fgets(buf.data(), int(buf.size()), p)) r.output += buf.data();
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Options, HelpAndVersion) {
  Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--home DIR"), std::string::npos) << help.output;
  Outcome version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "Zolvo 1.2o\n");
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

}  // namespace
