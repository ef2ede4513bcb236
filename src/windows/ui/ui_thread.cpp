// Calls for the user-interface thread: one queue, delivered in order in
// bounded slices, with a bound on what may wait.
#include "windows/ui/ui_thread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "windows/ui/frame_clock.h"
#include "windows/ui/window_ids.h"

namespace ui {
namespace {

struct Posted {
  WindowId window = 0;
  Call call;
  std::size_t bytes = 0;
};

// The queue's calls in a ring that grows as a flood needs and gives its
// room back once it is empty: queueing a call allocates nothing while
// there is room.
class CallRing {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  void push(Posted&& p) {
    if (size_ == slots_.size()) grow();
    slots_[(head_ + size_) % slots_.size()] = std::move(p);
    ++size_;
  }
  Posted take() {
    Posted p = std::move(slots_[head_]);
    head_ = (head_ + 1) % slots_.size();
    if (--size_ == 0) {
      head_ = 0;
      if (slots_.size() > kept_slots) std::vector<Posted>(kept_slots).swap(slots_);
    }
    return p;
  }

 private:
  static constexpr std::size_t kept_slots = 1024;
  void grow() {
    std::vector<Posted> bigger(std::max(kept_slots, slots_.size() * 2));
    for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_.swap(bigger);
    head_ = 0;
  }
  std::vector<Posted> slots_;
  std::size_t head_ = 0, size_ = 0;
};

// A producer waits while this much is queued; the user-interface thread
// never waits.
constexpr std::size_t max_queued_bytes = 16u << 20;
constexpr std::size_t per_call_overhead = sizeof(Posted) + 32;
// The user-interface thread delivers for at most this long before it lets
// the toolkit paint and handle input.
constexpr qint64 slice_ms = 8;
// Calls that trickle in (a busy channel, line by line) wait for the next
// screen frame, so that one wake-up delivers them all and the views show
// them in the same turn: each wake-up costs a round through the toolkit's
// event loop, and the screen shows nothing sooner anyway. While they keep
// coming the frame clock delivers them, and posting wakes no one.

std::mutex queue_mutex;
std::condition_variable queue_space;
int space_waiters = 0;
CallRing queue;
std::size_t queued_bytes = 0;
// A wake-up is on its way: a posted event, or the frame clock's next tick.
// Producers wake the thread only when none is.
bool wake_pending = false;

class Dispatcher : public QObject, public FrameClient {
 public:
  bool event(QEvent* e) override;
  // The frame clock's tick: delivers what came since the last one.
  void frame() override;

 private:
  void deliver();
};
Dispatcher* dispatcher = nullptr;
std::atomic<bool> started{false};

// Calls for after the current slice; each has a Qt event of its own that
// carries nothing but its type.
constexpr QEvent::Type call_event = QEvent::Type(QEvent::User + 1);
std::mutex calls_mutex;
std::deque<std::function<void()>> calls;

// When the last slice ended, and whether it left calls waiting (a backlog
// is delivered at once).
QElapsedTimer since_slice;
bool backlog = false;

// Views waiting to show what a slice changed (user-interface thread).
bool in_slice = false;
std::vector<std::pair<const void*, std::function<void()>>> slice_flushes;

// Each event for the dispatcher is made, counted here (a release), then
// posted; the dispatcher reads the count (an acquire) before it looks at an
// event. Qt's queue hands the event over under locks ThreadSanitizer cannot
// see, and a user-interface thread already awake takes it without the
// event loop's wake-up that would order it otherwise.
std::atomic<unsigned> events_made{0};

void post_to_dispatcher(QEvent::Type type) {
  auto* e = new QEvent(type);
  events_made.fetch_add(1, std::memory_order_release);
  QCoreApplication::postEvent(dispatcher, e);
}

void wake_dispatcher() { post_to_dispatcher(QEvent::User); }

// Whether the queue is empty; when it is, the next call posted wakes the
// user-interface thread.
bool quiet() {
  std::lock_guard lock(queue_mutex);
  if (queue.empty()) wake_pending = false;
  return !wake_pending;
}

// The next tick delivers: producers need not wake the thread meanwhile.
void deliver_at_next_tick(FrameClient* client) {
  {
    std::lock_guard lock(queue_mutex);
    wake_pending = true;
  }
  frame_clock::request_delivery(client);
}

void end_slice() {
  // Flushes add none while they run; take them out first.
  std::vector<std::pair<const void*, std::function<void()>>> flushes;
  flushes.swap(slice_flushes);
  in_slice = false;
  for (auto& [key, flush] : flushes) flush();
}

// Delivers queued calls for one slice; true when some remain.
bool deliver_slice() {
  QElapsedTimer clock;
  clock.start();
  in_slice = true;
  std::vector<Posted> batch;
  batch.reserve(256);
  bool more = true;
  while (clock.elapsed() < slice_ms) {
    bool wake_producers = false;
    {
      std::lock_guard lock(queue_mutex);
      if (queue.empty()) {
        wake_pending = false;
        more = false;
        break;
      }
      const std::size_t take = std::min<std::size_t>(queue.size(), 256);
      batch.clear();
      for (std::size_t i = 0; i < take; ++i) {
        batch.push_back(queue.take());
        queued_bytes -= batch.back().bytes + per_call_overhead;
      }
      wake_producers = space_waiters > 0;
    }
    if (wake_producers) queue_space.notify_all();
    for (Posted& p : batch)
      if (p.window == 0 || exists(p.window)) p.call();
  }
  end_slice();
  since_slice.start();
  backlog = more;
  return more;
}

bool Dispatcher::event(QEvent* e) {
  events_made.load(std::memory_order_acquire);
  if (e->type() == call_event) {
    std::function<void()> call;
    {
      std::lock_guard lock(calls_mutex);
      if (calls.empty()) return true;
      call = std::move(calls.front());
      calls.pop_front();
    }
    call();
    return true;
  }
  if (e->type() != QEvent::User) return QObject::event(e);
  // The first call after a quiet frame goes at once; those that follow it
  // wait for the frame clock.
  if (!backlog && since_slice.isValid() && since_slice.elapsed() < frame_clock::interval_ms()) {
    deliver_at_next_tick(this);
    return true;
  }
  deliver();
  return true;
}

void Dispatcher::frame() {
  // Nothing came for a whole frame: the next call wakes the thread.
  if (quiet()) return;
  deliver();
}

void Dispatcher::deliver() {
  if (deliver_slice())
    wake_dispatcher();  // a backlog: the next slice as soon as Qt has painted
  else
    deliver_at_next_tick(this);  // listen for a frame more
}

bool in_event_loop = false;
std::atomic<std::size_t> quits{0};

}  // namespace

void start() {
  if (started.load()) return;
  dispatcher = new Dispatcher();
  detail::track_focus();
  started.store(true);
}

bool on_ui_thread() {
  // A thread's answer never changes once the application object exists.
  thread_local int answer = -1;
  if (answer < 0) {
    if (!QCoreApplication::instance()) return false;
    answer = QThread::currentThread() == QCoreApplication::instance()->thread() ? 1 : 0;
  }
  return answer == 1;
}

void post(WindowId window, Call call, std::size_t bytes) {
  if (!started.load() || !call) return;
  bool wake = false;
  {
    std::unique_lock lock(queue_mutex);
    if (queued_bytes >= max_queued_bytes && !on_ui_thread()) {
      ++space_waiters;
      queue_space.wait(lock, [] { return queued_bytes < max_queued_bytes; });
      --space_waiters;
    }
    queued_bytes += bytes + per_call_overhead;
    queue.push(Posted{window, std::move(call), bytes});
    if (!wake_pending) {
      wake_pending = true;
      wake = true;
    }
  }
  if (wake) wake_dispatcher();
}

void call_later(std::function<void()> call) {
  if (!started.load()) return;
  {
    std::lock_guard lock(calls_mutex);
    calls.push_back(std::move(call));
  }
  post_to_dispatcher(call_event);
}

void at_slice_end(const void* key, std::function<void()> flush) {
  if (!in_slice) {
    flush();
    return;
  }
  for (const auto& waiting : slice_flushes)
    if (waiting.first == key) return;
  slice_flushes.emplace_back(key, std::move(flush));
}

void process_posted() {
  while (deliver_slice()) {
  }
}

std::size_t queued_calls() {
  std::lock_guard lock(queue_mutex);
  return queue.size();
}

int run() {
  in_event_loop = true;
  const int code = QApplication::exec();
  in_event_loop = false;
  return code;
}

void quit() {
  quits.fetch_add(1);
  // exit(), not quit(): quit() first asks every window to close, and a
  // closing chat window parts its channel and the general window asks again
  // whether to end; the program ends without any of that. Outside the loop
  // exit() would make every later modal loop end at once.
  if (in_event_loop) QCoreApplication::exit(0);
}

std::size_t quit_count() { return quits.load(); }

}  // namespace ui
