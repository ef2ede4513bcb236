#include "core/send_pace.h"

#include <algorithm>

#include "common/clock.h"

bool SendPace::take_turn(const std::function<bool()>& stop) {
  std::unique_lock lock(mutex_);
  while (true) {
    const std::int64_t now = zclock::now();
    // Time unused earlier is no credit: after a quiet spell the burst is
    // whole again, never larger.
    busy_until_ = std::max(busy_until_, now);
    if (busy_until_ - now <= allowance_) {
      busy_until_ += seconds_per_line_;
      return true;
    }
    const std::int64_t turn = busy_until_ - allowance_;
    // Only the script thread takes turns; the lock is let go while it
    // waits all the same.
    lock.unlock();
    if (!zclock::wait_until(turn, stop)) return false;
    lock.lock();
  }
}

namespace {
thread_local SendPace* pace_of_thread = nullptr;
}  // namespace

PacedSends::PacedSends(SendPace& pace) : outer_(pace_of_thread) { pace_of_thread = &pace; }
PacedSends::~PacedSends() { pace_of_thread = outer_; }
SendPace* PacedSends::current() { return pace_of_thread; }
