/*
 * Callers push jobs under one mutex, and a single thread, started on demand, takes them out and
 * runs each with the mutex released.
 */
#include "core/script_queue.h"

ScriptQueue::~ScriptQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // Joined outside the lock, since run() needs the mutex again to see stopping_ and end.
  if (thread_.joinable()) thread_.join();
}

ScriptQueue::Pushed ScriptQueue::push(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // The running job has already left jobs_, so 1000 more can wait behind it.
    if (jobs_.size() >= max_waiting) {
      const bool first = !overflowing_;
      overflowing_ = true;
      return first ? Pushed::dropped_first : Pushed::dropped;
    }
    overflowing_ = false;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
  return Pushed::queued;
}

void ScriptQueue::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void ScriptQueue::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // Set before unlocking, or wait_idle() could find jobs_ empty and return mid-job.
    busy_ = true;
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}
