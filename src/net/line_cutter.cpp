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

// How long the line being assembled may grow, given the bytes about to
// join it: 512, or after a tag section the tags, their blank and 512.
std::size_t room_of(const std::string& line, const char* more, std::size_t n) {
  const char first = line.empty() ? (n > 0 ? more[0] : '\0') : line[0];
  if (first != '@') return LineCutter::line_size;
  std::size_t blank = line.find(' ');
  if (blank == std::string::npos)
    if (const void* b = std::memchr(more, ' ', n))
      blank = line.size() + static_cast<std::size_t>(static_cast<const char*>(b) - more);
  if (blank == std::string::npos || blank > LineCutter::max_tags)
    return LineCutter::max_tags + 1 + LineCutter::line_size;
  return blank + 1 + LineCutter::line_size;
}

}  // namespace

void LineCutter::run(const Receive& receive, const Deliver& deliver) {
  char data[receive_size];
  std::string line;        // the line being assembled, at most its room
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
        const std::size_t cap = room_of(line, data + cursor, end - cursor);
        const std::size_t room = cap > line.size() ? cap - line.size() : 0;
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
