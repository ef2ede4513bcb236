#pragma once
// The user-interface thread and what other threads hand it: calls
// delivered in the order they were posted, in bounded slices between
// which Qt paints and takes input, with a bound on what may wait.
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "core/front_end.h"

namespace ui {

// A call waiting in the queue: any callable, moved in. One of the size of
// a line with its look and marks is held in place, so that queueing the
// lines of a flood allocates nothing for them; a bigger one goes to the
// heap.
class Call {
 public:
  static constexpr std::size_t held_bytes = 128;

  Call() = default;
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Call>>>
  Call(F&& f) {  // NOLINT: a callable becomes a Call where one is asked for
    using T = std::decay_t<F>;
    if constexpr (sizeof(T) <= held_bytes && alignof(T) <= alignof(std::max_align_t) &&
                  std::is_nothrow_move_constructible_v<T>) {
      new (store_) T(std::forward<F>(f));
      ops_ = &held_ops<T>;
    } else {
      *reinterpret_cast<T**>(store_) = new T(std::forward<F>(f));
      ops_ = &heap_ops<T>;
    }
  }
  Call(Call&& other) noexcept { take(other); }
  Call& operator=(Call&& other) noexcept {
    if (this != &other) {
      reset();
      take(other);
    }
    return *this;
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call() { reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  void operator()() { ops_->call(store_); }

 private:
  struct Ops {
    void (*call)(void*);
    void (*move)(void* from, void* to);  // and ends `from`
    void (*destroy)(void*);
  };
  template <class T>
  static constexpr Ops held_ops{
      [](void* p) { (*static_cast<T*>(p))(); },
      [](void* from, void* to) {
        new (to) T(std::move(*static_cast<T*>(from)));
        static_cast<T*>(from)->~T();
      },
      [](void* p) { static_cast<T*>(p)->~T(); }};
  template <class T>
  static constexpr Ops heap_ops{
      [](void* p) { (**static_cast<T**>(p))(); },
      [](void* from, void* to) { *static_cast<T**>(to) = *static_cast<T**>(from); },
      [](void* p) { delete *static_cast<T**>(p); }};

  void take(Call& other) {
    if (!other.ops_) return;
    other.ops_->move(other.store_, store_);
    ops_ = other.ops_;
    other.ops_ = nullptr;
  }
  void reset() {
    if (ops_) ops_->destroy(store_);
    ops_ = nullptr;
  }

  alignas(std::max_align_t) unsigned char store_[held_bytes];
  const Ops* ops_ = nullptr;
};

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
void post(WindowId window, Call call, std::size_t bytes = 0);
inline void post(Call call, std::size_t bytes = 0) { post(0, std::move(call), bytes); }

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
