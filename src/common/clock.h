#pragma once
// One clock for the whole program, so that spacing, flood control, expiry and
// notify timing can be tested without sleeping.
#include <cstdint>
#include <functional>

namespace zclock {

// Current time in whole seconds.
std::int64_t now();

// Tests: freeze the clock at t (seconds); advance() moves it.
void set_fake(std::int64_t t);
void advance(std::int64_t seconds);
void use_real();
bool is_fake();

// Waits up to `seconds` unless woken by wake_sleepers() with stop() true.
// On a fake clock it advances the clock instead of waiting.
void sleep_seconds(int seconds, const std::function<bool()>& stop);
// Waits until the clock reads `t` or later: true; false as soon as stop()
// holds (checked now and on wake_sleepers()). On a fake clock it moves the
// clock on to `t` instead of waiting, as sleep_seconds() does.
bool sleep_until(std::int64_t t, const std::function<bool()>& stop);
void wake_sleepers();

// Waits until the clock reads `t` or later: true; false as soon as stop()
// holds (checked now, on wake_sleepers() and as the clock moves). On a
// fake clock it waits for set_fake() or advance() to get there, so a test
// decides when the time has come.
bool wait_until(std::int64_t t, const std::function<bool()>& stop);

}  // namespace zclock
