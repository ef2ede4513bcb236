#pragma once
// The REXX procedures a session's lines trigger run here: one at a time, in
// the order their lines arrived, on a thread of their own, so a slow
// procedure never holds up the reader (a server that gets no answer to its
// PING drops the user). A flood of triggering lines cannot queue without
// bound: past `max_waiting` waiting jobs, new ones are dropped.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class ScriptQueue {
 public:
  static constexpr std::size_t max_waiting = 1000;

  ScriptQueue() = default;
  // Lets the running job finish, drops those still waiting.
  ~ScriptQueue();
  ScriptQueue(const ScriptQueue&) = delete;
  ScriptQueue& operator=(const ScriptQueue&) = delete;

  enum class Pushed { queued, dropped_first, dropped };
  // Queues a job; `dropped_first` for the first job dropped since the
  // queue was last below its bound, so that the user is told once.
  Pushed push(std::function<void()> job);
  // Waits until no job waits or runs (tests, and an orderly end).
  void wait_idle();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  bool overflowing_ = false;
  std::thread thread_;  // started by the first job
};
