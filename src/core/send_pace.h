#pragma once
// Lines the program sends in answer to remote lines (what script triggers
// reply) go out at the pace servers allow, as pasted lines do: a burst of
// `burst` at once, then one every `seconds_per_line`. A sender waits for
// its turn on its own thread, so a flood of triggering lines slows the
// replies down instead of getting the user disconnected for flooding.
#include <cstdint>
#include <functional>
#include <mutex>

class SendPace {
 public:
  SendPace(int burst, int seconds_per_line)
      : seconds_per_line_(seconds_per_line), allowance_((burst - 1) * seconds_per_line) {}
  SendPace(const SendPace&) = delete;
  SendPace& operator=(const SendPace&) = delete;

  // Waits until one more line may go out and counts it: true. False,
  // without counting, as soon as stop() holds (the line is not to go).
  bool take_turn(const std::function<bool()>& stop);

 private:
  std::mutex mutex_;
  const int seconds_per_line_;
  const int allowance_;
  // When the lines counted so far have been paid for: each costs
  // seconds_per_line, and a line may go while this stays within
  // `allowance_` of now.
  std::int64_t busy_until_ = 0;
};

// While one lives on a thread, the server lines that thread sends take
// their turn on `pace` first (send_server_line asks current()). The script
// queue's trigger jobs hold one; the reader and the user-interface thread
// never do, so they never wait here.
class PacedSends {
 public:
  explicit PacedSends(SendPace& pace);
  ~PacedSends();
  PacedSends(const PacedSends&) = delete;
  PacedSends& operator=(const PacedSends&) = delete;
  // The pace of the calling thread's sends; nullptr: unpaced.
  static SendPace* current();

 private:
  SendPace* outer_;
};
