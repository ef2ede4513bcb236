#pragma once
// What the client keeps for the chat history a server offers
// (draft/chathistory): the last message seen in each channel, so that a
// join after a reconnect asks only for the gap, and the live lines of a
// channel held back while its history is on the way, so that the history
// shows first.
//
// A hold ends when the history's batch ends, when the server refuses the
// request, hold_seconds after the request could go (while other lines
// wait in the send queue, a request behind them has not gone yet; never
// later than max_hold_seconds after the join), or when max_held_lines
// wait (or all holds together keep max_held_bytes): whichever comes
// first. Its lines are then handled in the order they came, and a
// message the history held already is not shown again (its msgid). Only
// PRIVMSG and NOTICE wait: the lines that change who is in the channel
// never do, so the model stays in step with the server.
#include <atomic>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class ChatHistory {
 public:
  static constexpr std::size_t max_channels = 256;
  static constexpr std::size_t max_held_channels = 64;
  static constexpr std::size_t max_held_lines = 200;
  // All holds together: a hold that would pass it is let go.
  static constexpr std::size_t max_held_bytes = 2 << 20;
  static constexpr long long hold_seconds = 10;
  static constexpr long long max_hold_seconds = 60;

  // Where the history of the channel `key` (folded) is to start: after
  // the last message seen there ("msgid=...", else "timestamp=..."), or
  // "*" for the latest lines.
  std::string reference(const std::string& key) const;
  // A message of `key` with its msgid and time tags (either may be empty).
  void seen(const std::string& key, std::string_view msgid, std::string_view time);

  // The history of `key` was asked for: its live lines wait from now.
  void hold(const std::string& key, long long now);
  bool holding() const { return holding_.load(); }
  // Keeps `line` of `key` back while its hold lasts: true when kept (a
  // hold that fills up is released, `line` last).
  bool keep(const std::string& key, const std::string& line);
  void release(const std::string& key);
  void release_all();
  // `sending`: lines still wait in the send queue, the request perhaps
  // among them.
  void release_overdue(long long now, bool sending);
  // The lines released, in the order they came, to be handled now.
  std::vector<std::string> take_ready();

 private:
  struct Seen {
    std::string msgid, time;
  };
  struct Hold {
    long long until, at_the_latest;
    std::vector<std::string> lines;
  };
  void release_locked(std::map<std::string, Hold>::iterator it);

  mutable std::mutex m_;
  std::map<std::string, Seen> seen_;
  std::deque<std::string> seen_order_;
  std::map<std::string, Hold> holds_;
  std::vector<std::string> ready_;
  std::size_t held_bytes_ = 0;
  std::atomic<bool> holding_{false};
};
