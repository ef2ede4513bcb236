#include "net/line_cutter.h"

#include <algorithm>
#include <cstring>

namespace {

// A line's text ends at its first NUL; the bytes after it are dropped with
// the line, never carried into the next one.
void deliver_line(std::string& line, const LineCutter::Deliver& deliver) {
  std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  deliver(line);
}

}  // namespace

void LineCutter::run(const Receive& receive, const Deliver& deliver) {
  char data[receive_size];
  std::string line;        // the line being assembled, at most line_size bytes
  bool overlong = false;   // the line was cut: drop the rest up to its line feed
  line.reserve(line_size);
  while (true) {
    const int n = receive(data, receive_size);
    if (n <= 0) return;
    const std::size_t count = std::min(static_cast<std::size_t>(n), receive_size);
    std::size_t cursor = 0;
    while (cursor < count) {
      const void* found = std::memchr(data + cursor, '\n', count - cursor);
      const std::size_t end =
          found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : count;
      if (!overlong) {
        const std::size_t room = line_size - line.size();
        const std::size_t take = std::min(end - cursor, room);
        line.append(data + cursor, take);
        if (take < end - cursor) overlong = true;
      }
      if (!found) break;
      deliver_line(line, deliver);
      line.clear();
      overlong = false;
      cursor = end + 1;
    }
  }
}
