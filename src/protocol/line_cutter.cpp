#include "protocol/line_cutter.h"

#include <algorithm>
#include <cstring>

namespace {

// The receive buffer: receive_size bytes of data and two that stay zero.
struct ReceiveBuffer {
  char data[LineCutter::receive_size + 2];
  std::size_t count = 0;

  bool fill(const LineCutter::Receive& receive) {
    std::memset(data, 0, sizeof data);
    int n = receive(data, LineCutter::receive_size);
    if (n <= 0) return false;
    count = std::min(static_cast<std::size_t>(n), LineCutter::receive_size);
    return true;
  }
  // The next line feed at or after `from`, or count when there is none.
  // Searches the whole received count: a NUL in the data is no end.
  std::size_t find_line_feed(std::size_t from) const {
    const void* lf = std::memchr(data + from, '\n', count - from);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : count;
  }
};

// A line's text ends at its first NUL; the bytes after it are dropped with
// the line, never carried into the next one.
void deliver_line(std::string line, const LineCutter::Deliver& deliver) {
  std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  deliver(line);
}

}  // namespace

void LineCutter::run(const Receive& receive, const Deliver& deliver) {
  ReceiveBuffer buf;
  if (!buf.fill(receive)) return;
  std::size_t cursor = 0;
  while (true) {
    std::size_t lf = buf.find_line_feed(cursor);
    bool cursor_valid = true;
    if (lf < buf.count) {
      std::string line(buf.data + cursor, lf - cursor);
      cursor = lf + 1;
      deliver_line(std::move(line), deliver);
    } else {
      // The receive ended inside a line: join it with the start of the next
      // receive. When that one holds no line feed either, all of it joins
      // and the receive after starts a new line.
      std::string line(buf.data + cursor, buf.count - cursor);
      if (!buf.fill(receive)) return;
      lf = buf.find_line_feed(0);
      line.append(buf.data, lf);
      if (line.size() > line_size) line.resize(line_size);
      if (lf < buf.count)
        cursor = lf + 1;
      else
        cursor_valid = false;
      deliver_line(std::move(line), deliver);
    }
    if (!cursor_valid || cursor >= buf.count) {
      if (!buf.fill(receive)) return;
      cursor = 0;
    }
  }
}
