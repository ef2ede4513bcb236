/*
 * Tells the time from the system clock or from a settable counter, as an atomic flag decides. Each
 * switch or move of the clock notifies one shared condition variable, so that wait_until() callers
 * test again. On a fake clock sleep_seconds() and sleep_until() move the time themselves, while
 * wait_until() blocks until another thread moves it or wakes it with stop() true.
 */
#include "common/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zclock {
namespace {
std::atomic<bool> fake_on{false};
std::atomic<std::int64_t> fake_time{0};
std::mutex sleep_mutex;
std::condition_variable sleep_cv;

// Wakes wait_until() callers on a fake clock that moved.
void clock_moved() {
  { std::lock_guard lock(sleep_mutex); }
  // Taking and dropping the lock first holds this back while a waiter is between its test and its
  // sleep; a notification in that gap would be lost.
  sleep_cv.notify_all();
}
}  // namespace

std::int64_t now() {
  if (fake_on.load()) return fake_time.load();
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void set_fake(std::int64_t t) {
  // Stored before the flag, so a reader that sees fake_on set cannot meet an older time.
  fake_time.store(t);
  fake_on.store(true);
  clock_moved();
}

void advance(std::int64_t seconds) {
  fake_time.fetch_add(seconds);
  clock_moved();
}

void use_real() {
  fake_on.store(false);
  clock_moved();
}
bool is_fake() { return fake_on.load(); }

void sleep_seconds(int seconds, const std::function<bool()>& stop) {
  if (fake_on.load()) {
    advance(seconds);
    return;
  }
  std::unique_lock lock(sleep_mutex);
  sleep_cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return stop(); });
}

bool sleep_until(std::int64_t t, const std::function<bool()>& stop) {
  if (fake_on.load()) {
    if (stop()) return false;
    if (const std::int64_t left = t - now(); left > 0) advance(left);
    return true;
  }
  return wait_until(t, stop);
}

bool wait_until(std::int64_t t, const std::function<bool()>& stop) {
  std::unique_lock lock(sleep_mutex);
  while (true) {
    if (stop()) return false;
    const std::int64_t left = t - now();
    if (left <= 0) return true;
    // A fake clock is moved by the test; a real one needs at most `left`
    // more seconds (now() counts whole ones).
    if (fake_on.load())
      sleep_cv.wait(lock);
    else
      sleep_cv.wait_for(lock, std::chrono::seconds(left));
  }
}

void wake_sleepers() {
  { std::lock_guard lock(sleep_mutex); }
  sleep_cv.notify_all();
}

}  // namespace zclock
