#pragma once
// The longest time the user-interface thread takes to answer. A watchdog
// thread asks it a question every `every` (2 ms unless given) and keeps the
// longest wait, while `counting` says the wait counts. The question is a posted event whose only
// data is its type; the answer is a counter the watchdog reads, so nothing
// else the watchdog owns crosses Qt's event queue, which ThreadSanitizer
// cannot see into. The event itself does: the watchdog counts each question
// (a release) after making it and before posting it, and the answerer reads
// that count (an acquire) before it looks at the event, so the event is
// seen made before it is read however busy the user-interface thread is
// (a thread that sleeps in the event loop is ordered by its wake-up, one
// that is already awake by nothing else ThreadSanitizer sees).
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

class StallWatch {
 public:
  explicit StallWatch(std::function<bool()> counting = [] { return true; },
                      std::chrono::milliseconds every = std::chrono::milliseconds(2))
      : counting_(std::move(counting)), every_(every), thread_([this] { watch(); }) {}
  ~StallWatch() { stop(); }
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;

  void stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  double worst_ms() const { return worst_us_.load() / 1000.0; }

 private:
  // Counts the questions as the user-interface thread reaches them.
  class Answerer : public QObject {
   public:
    std::atomic<long long> answers{0};
    std::atomic<long long> asked{0};
    bool event(QEvent* e) override {
      asked.load(std::memory_order_acquire);
      if (e->type() != QEvent::User) return QObject::event(e);
      answers.fetch_add(1);
      return true;
    }
  };

  void watch() {
    using Clock = std::chrono::steady_clock;
    while (!stop_.load()) {
      const auto asked = Clock::now();
      const long long question = answerer_.answers.load() + 1;
      auto* ask = new QEvent(QEvent::User);
      answerer_.asked.fetch_add(1, std::memory_order_release);
      QCoreApplication::postEvent(&answerer_, ask);
      while (answerer_.answers.load() < question && !stop_.load())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      const long long us =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count();
      if (counting_() && us > worst_us_.load()) worst_us_.store(us);
      std::this_thread::sleep_for(every_);
    }
  }

  Answerer answerer_;
  std::function<bool()> counting_;
  std::chrono::milliseconds every_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> worst_us_{0};
  std::thread thread_;  // last: starts once everything it reads is there
};
