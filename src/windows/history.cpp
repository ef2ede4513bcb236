/*
 * Remembers entered commands in a fixed ring, overwriting the oldest once it is full. Saving a
 * line puts the browse cursor back on the write slot, so the next history_back returns the line
 * just saved.
 */
#include "windows/history.h"

#include <array>
#include <mutex>

#include "common/text.h"
#include "core/client.h"

namespace {

constexpr int slots = History::ring_size;

History& history() { return client().history; }

}  // namespace

void init_cmd_buf() {
  History& h = history();
  std::lock_guard lock(h.m);
  h.text.fill({});
  h.cmd_buf = h.tmp_buf = 0;
}

void save_cmd(const std::string& line) {
  History& h = history();
  std::lock_guard lock(h.m);
  h.text[std::size_t(h.cmd_buf)] = text::cut(line, 512);
  h.cmd_buf = (h.cmd_buf + 1) % slots;
  h.tmp_buf = h.cmd_buf;
}

std::string history_back() {
  History& h = history();
  std::lock_guard lock(h.m);
  // Adding slots - 1 avoids a negative index: from slot 0 it gives 40.
  h.tmp_buf = (h.tmp_buf + slots - 1) % slots;
  return h.text[std::size_t(h.tmp_buf)];
}

std::string history_forward() {
  History& h = history();
  std::lock_guard lock(h.m);
  h.tmp_buf = (h.tmp_buf + 1) % slots;
  return h.text[std::size_t(h.tmp_buf)];
}
