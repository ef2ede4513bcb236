// Posting from any thread: one queue, delivered in order to the
// user-interface thread in bounded slices, with a bound on what may wait.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimerEvent>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "windows/ui/frame_clock.h"
#include "windows/ui/pm_internal.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/ui_thread.h"

namespace pm {
namespace detail {
namespace {

// ---- posting ---------------------------------------------------------------
struct Posted {
  HWND window;
  Msg msg;
  std::function<void()> call;  // a call rather than a message
  std::size_t bytes = 0;       // what the call holds
};

// A producer waits while this much is queued; the user-interface thread
// never waits.
constexpr std::size_t max_queued_bytes = 16u << 20;
constexpr std::size_t per_message_overhead = sizeof(Posted);
// The user-interface thread delivers for at most this long before it lets
// the toolkit paint and handle input.
constexpr qint64 slice_ms = 8;
// Messages that trickle in (a busy channel, line by line) wait for the
// next screen frame, so that one wake-up delivers them all and the views
// show them in the same turn: each wake-up costs a round through the
// toolkit's event loop, and the screen shows nothing sooner anyway. While
// they keep coming the frame clock delivers them, and posting wakes no one.

std::mutex queue_mutex;
std::condition_variable queue_space;
int space_waiters = 0;
std::deque<Posted> queue;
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
std::atomic<bool> initialized{false};

// Calls waiting for the user-interface thread; each has a Qt event of its
// own that carries nothing but its type.
constexpr QEvent::Type call_event = QEvent::Type(QEvent::User + 1);
std::mutex calls_mutex;
std::deque<std::function<void()>> calls;

// When the last slice ended, and whether it left messages waiting (a
// backlog is delivered at once).
QElapsedTimer since_slice;
bool backlog = false;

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

// Whether the queue is empty; when it is, the next message posted wakes
// the user-interface thread.
bool quiet() {
  std::lock_guard lock(queue_mutex);
  if (queue.empty()) wake_pending = false;
  return !wake_pending;
}

// The next tick delivers: producers need not wake the thread meanwhile.
void deliver_at_next_tick(FrameClient* dispatcher) {
  {
    std::lock_guard lock(queue_mutex);
    wake_pending = true;
  }
  frame_clock::request_delivery(dispatcher);
}

}  // namespace

bool deliver_slice() {
  QElapsedTimer clock;
  clock.start();
  begin_slice();
  std::vector<Posted> batch;
  bool more = true;
  bool wake_producers = false;
  while (clock.elapsed() < slice_ms) {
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
        queued_bytes -= queue.front().msg.text.size() + queue.front().bytes + per_message_overhead;
        batch.push_back(std::move(queue.front()));
        queue.pop_front();
      }
      wake_producers = space_waiters > 0;
    }
    if (wake_producers) queue_space.notify_all();
    for (Posted& p : batch) {
      if (p.call) {
        if (p.window == 0 || is_window(p.window)) p.call();
        continue;
      }
      if (p.msg.id == WM_QUIT) {
        end_message_loop();
        continue;
      }
      deliver(p.window, p.msg);
    }
  }
  end_slice();
  since_slice.start();
  backlog = more;
  return more;
}

namespace {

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
  // The first message after a quiet frame goes at once; those that
  // follow it wait for the frame clock.
  if (!backlog && since_slice.isValid() && since_slice.elapsed() < frame_clock::interval_ms()) {
    deliver_at_next_tick(this);
    return true;
  }
  deliver();
  return true;
}

void Dispatcher::frame() {
  // Nothing came for a whole frame: the next message wakes the thread.
  if (quiet()) return;
  deliver();
}

void Dispatcher::deliver() {
  if (deliver_slice())
    wake_dispatcher();  // a backlog: the next slice as soon as Qt has painted
  else
    deliver_at_next_tick(this);  // listen for a frame more
}

}  // namespace

void create_dispatcher() {
  dispatcher = new Dispatcher();
  initialized.store(true);
}

void call_on_ui_thread(std::function<void()> call) {
  if (!initialized.load()) return;
  {
    std::lock_guard lock(calls_mutex);
    calls.push_back(std::move(call));
  }
  post_to_dispatcher(call_event);
}

}  // namespace detail

using namespace detail;

namespace {
// Adds to the queue (the lock held), waiting first while it is full unless
// this is the user-interface thread, which never waits.
void enqueue(std::unique_lock<std::mutex>& lock, HWND hwnd, Msg&& msg, bool& wake,
             std::function<void()> call = {}, std::size_t bytes = 0) {
  if (queued_bytes >= max_queued_bytes && !on_ui_thread()) {
    ++space_waiters;
    queue_space.wait(lock, [] { return queued_bytes < max_queued_bytes; });
    --space_waiters;
  }
  queued_bytes += msg.text.size() + bytes + per_message_overhead;
  queue.push_back(Posted{hwnd, std::move(msg), std::move(call), bytes});
  if (!wake_pending) {
    wake_pending = true;
    wake = true;
  }
}
}  // namespace

void post(HWND hwnd, std::uint32_t msg, MPARAM mp1, MPARAM mp2, std::string text) {
  if (hwnd == 0 || !initialized.load()) return;
  bool wake = false;
  {
    std::unique_lock lock(queue_mutex);
    enqueue(lock, hwnd, Msg{msg, mp1, mp2, std::move(text)}, wake);
  }
  if (wake) wake_dispatcher();
}

void post_all(std::vector<Post>& posts) {
  if (!initialized.load()) return;
  bool wake = false;
  {
    std::unique_lock lock(queue_mutex);
    for (Post& p : posts)
      if (p.window != 0) enqueue(lock, p.window, std::move(p.msg), wake);
  }
  posts.clear();
  if (wake) wake_dispatcher();
}

std::size_t queued_messages() { return ui::queued_calls(); }

}  // namespace pm

namespace ui {

void post(WindowId window, std::function<void()> call, std::size_t bytes) {
  if (!pm::detail::initialized.load() || !call) return;
  bool wake = false;
  {
    std::unique_lock lock(pm::detail::queue_mutex);
    pm::enqueue(lock, window, pm::Msg{}, wake, std::move(call), bytes);
  }
  if (wake) pm::detail::wake_dispatcher();
}

void call_later(std::function<void()> call) { pm::detail::call_on_ui_thread(std::move(call)); }

void process_posted() { pm::process_posted(); }

std::size_t queued_calls() {
  std::lock_guard lock(pm::detail::queue_mutex);
  return pm::detail::queue.size();
}

}  // namespace ui

namespace pm {

void process_posted() {
  while (deliver_slice()) {
  }
}

}  // namespace pm
