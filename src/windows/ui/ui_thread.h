#pragma once
// The user-interface thread and what other threads hand it: calls
// delivered in the order they were posted, in bounded slices between
// which Qt paints and takes input, with a bound on what may wait.
#include <cstddef>
#include <functional>

#include "core/front_end.h"

namespace ui {

// Creates the delivery path; call once the application object exists.
void start();

// True on the thread that owns the windows.
bool on_ui_thread();

// Queues `call` for the user-interface thread, from any thread, after
// everything posted before it. With a window, the call is dropped when
// that window is gone by the time it would run. `bytes` is what the call
// holds (a line's text): a producer waits while a large fixed amount is
// queued, so nothing is lost and memory stays bounded; the user-interface
// thread never waits.
void post(WindowId window, std::function<void()> call, std::size_t bytes = 0);
inline void post(std::function<void()> call, std::size_t bytes = 0) {
  post(0, std::move(call), bytes);
}

// Runs `call` on the user-interface thread after the calls being delivered
// now, outside the posted queue's slices (a modal box may open there).
// Any thread, the user-interface thread too: it never runs at once.
void call_later(std::function<void()> call);

// While a slice delivers, `flush` waits to run once at its end (one
// repaint for many lines); outside a slice it runs at once. A view whose
// flush is already waiting is not added twice. User-interface thread.
void at_slice_end(const void* key, std::function<void()> flush);

// Delivers everything posted so far (tests, start-up).
void process_posted();
// Calls still waiting (benchmarks).
std::size_t queued_calls();

// Runs the event loop until quit().
int run();
// Ends run() without asking any window to close; nothing while it does
// not run.
void quit();
// How often quit() was called in this run (tests).
std::size_t quit_count();

}  // namespace ui
