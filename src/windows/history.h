#pragma once
// The command history: one ring of 41 remembered lines for all chat
// windows, with one browse cursor, held by the client. Written from the
// user-interface thread and, for script commands, from others: every
// access is locked.
#include <array>
#include <mutex>
#include <string>

struct History {
  static constexpr int ring_size = 41;
  std::mutex m;
  std::array<std::string, ring_size> text;
  int cmd_buf = 0;  // the slot the next line is written into
  int tmp_buf = 0;  // the browse cursor
};

void init_cmd_buf();
void save_cmd(const std::string& text);
// Moves the browse cursor one slot back (older) or forward and returns
// that slot's text (empty for a slot never written).
std::string history_back();
std::string history_forward();
