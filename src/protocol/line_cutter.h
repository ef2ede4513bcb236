#pragma once
// Cuts the server's byte stream into lines the way the reader thread does:
// 512-byte receives, lines end at a line feed, a line joined across at most
// one receive boundary, joined lines cut to 512 characters.
#include <cstddef>
#include <functional>
#include <string>

class LineCutter {
 public:
  static constexpr std::size_t receive_size = 512;
  static constexpr std::size_t line_size = 512;

  // Fills buf with up to receive_size bytes; returns the count, or <= 0 when
  // the connection has ended.
  using Receive = std::function<int(char* buf, std::size_t cap)>;
  using Deliver = std::function<void(std::string& line)>;

  // Runs until a receive fails. Each line reaches `deliver` without its line
  // feed (a carriage return before it is kept) and ends at its first NUL.
  static void run(const Receive& receive, const Deliver& deliver);
};
