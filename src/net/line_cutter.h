#pragma once
// Cuts the server's byte stream into lines the way the reader thread does:
// receives of up to 16 KiB (a busy channel's lines come dozens to a
// receive); a line ends at its line feed, however many receives it spans.
// A line longer than 512 bytes is cut there and the rest
// of it, up to its line feed, is dropped: it never becomes a line of its own.
// A line that starts with IRCv3 tags ("@time=...;msgid=... ") has room for
// up to 8191 bytes of them on top: the 512 count after the tags, so the
// tags a server adds never cut a message's words short.
#include <cstddef>
#include <functional>
#include <string>

class LineCutter {
 public:
  static constexpr std::size_t receive_size = 16384;
  static constexpr std::size_t line_size = 512;
  static constexpr std::size_t max_tags = 8191;  // "@" and the tags, before their blank

  // Fills buf with up to receive_size bytes; returns the count, or <= 0 when
  // the connection has ended.
  using Receive = std::function<int(char* buf, std::size_t cap)>;
  using Deliver = std::function<void(std::string& line)>;

  // Runs until a receive fails. Each line reaches `deliver` once, whole,
  // without its line feed (a carriage return before it is kept) and ends at
  // its first NUL. An unfinished line is lost when the connection ends.
  static void run(const Receive& receive, const Deliver& deliver);
};
