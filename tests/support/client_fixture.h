#pragma once
#include <sys/types.h>
// The real client in the test process, started the way the program starts
// it (settings file, start-up, main frame, general window), on the
// offscreen platform, against servers the test provides. Reconnect spacing
// and the notify interval run on the test clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/registry.h"

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes zolvo.ini with `servers` as the server list, the test identity,
  // automatic connect and `extra` lines, then starts the client.
  void start_client(const std::string& servers, const std::string& extra = {});

  // How many lines of rec's scrollback contain `part`.
  int count_shown(Conversation* rec, const std::string& part);
  bool shows(Conversation* rec, const std::string& part) { return count_shown(rec, part) > 0; }
  bool wait_shown(Conversation* rec, const std::string& part, int times = 1, double seconds = 20);
  // rec's scrollback (the general window's by default), printed for failures.
  std::string scrollback(Conversation* rec = nullptr);

  Conversation* general_ = nullptr;
  std::string dir_, old_dir_;
};

// A loopback port nobody listens on.
int free_port();
// True when something accepts connections on address:port (IPv4 or IPv6).
bool accepts_connections(int port, const std::string& address);
// Reaps the child pid if it has ended; true when it has (or is no child of
// ours any more).
bool child_ended(pid_t pid);

// A test's helper process (a server, a peer client): argv[0] run with `argv`, no input, its output
// appended to log_path, as "nobody" when `as_nobody` and we are root, and
// ended along with the test process. The child's pid, or -1.
pid_t spawn_child(const std::vector<std::string>& argv, const std::string& log_path,
                   bool as_nobody);
// Waits up to 30 s until the child pid accepts connections on
// address:port. False when it ended first (pid becomes -1) or never
// answered (it is stopped).
bool wait_until_serving(pid_t& pid, int port, const std::string& address);
// SIGTERM, then SIGKILL after 10 s; reaps the child and sets pid to -1.
void stop_child(pid_t& pid);
