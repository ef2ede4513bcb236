#include "windows/ui/frame_clock.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimerEvent>

#include <algorithm>
#include <vector>

namespace {
// A turn due this close to a tick is taken at that tick: timers are not
// exact, and a frame a little early is better than one a whole tick late.
constexpr long long early_ms = 2;
}  // namespace

class FrameClock : public QObject {
 public:
  static FrameClock& get() {
    static FrameClock* clock = new FrameClock;  // lives as long as the process
    return *clock;
  }

  void request(FrameClient* client, int gap_ms) {
    const long long now = time_.elapsed();
    const long long due = client->last_turn_ms_ < 0 ? now : std::max(now, client->last_turn_ms_ + gap_ms);
    if (client->waiting_) {
      client->due_ms_ = std::min(client->due_ms_, due);
    } else {
      client->waiting_ = true;
      client->due_ms_ = due;
      views_.push_back(client);
    }
    arm();
  }

  void request_delivery(FrameClient* client) {
    if (client->waiting_) return;
    client->waiting_ = true;
    client->due_ms_ = 0;
    delivery_.push_back(client);
    arm();
  }

  void forget(FrameClient* client) {
    for (auto* list : {&delivery_, &views_, &ticking_})
      std::replace(list->begin(), list->end(), client, static_cast<FrameClient*>(nullptr));
  }

 protected:
  void timerEvent(QTimerEvent* e) override {
    if (e->timerId() != timer_.timerId()) return;
    timer_.stop();
    last_tick_ms_ = time_.elapsed();
    // The delivery first: the views it touches take their turns in this
    // tick too.
    take_turns(delivery_, last_tick_ms_);
    take_turns(views_, last_tick_ms_ + early_ms);
    arm();
  }

 private:
  FrameClock() { time_.start(); }

  // The clients of `list` due by `until` take their turns; the others stay
  // in it, with those that ask during the turns.
  void take_turns(std::vector<FrameClient*>& list, long long until) {
    std::vector<FrameClient*> not_yet;
    for (FrameClient* client : list)
      if (client) (client->due_ms_ > until ? not_yet : ticking_).push_back(client);
    list.swap(not_yet);
    for (std::size_t i = 0; i < ticking_.size(); ++i) {
      FrameClient* client = ticking_[i];
      if (!client) continue;  // gone during an earlier turn
      client->waiting_ = false;
      client->last_turn_ms_ = last_tick_ms_;
      client->frame();
    }
    ticking_.clear();
  }

  // The timer for the next tick a waiting client needs: the tick grid
  // runs on from the last tick, so that windows share their ticks.
  void arm() {
    long long due = -1;
    if (!delivery_.empty()) due = 0;
    for (const FrameClient* c : views_)
      if (c && (due < 0 || c->due_ms_ < due)) due = c->due_ms_;
    if (due < 0) return;
    const long long now = time_.elapsed();
    const long long interval = frame_clock::interval_ms();
    long long at = last_tick_ms_ + interval;
    if (due - early_ms > at) at += (due - early_ms - at + interval - 1) / interval * interval;
    const int delay = int(std::max(0LL, at - now));
    if (timer_.isActive() && timer_start_ms_ + timer_delay_ <= now + delay) return;
    timer_.start(delay, this);
    timer_start_ms_ = now;
    timer_delay_ = delay;
  }

  std::vector<FrameClient*> delivery_, views_, ticking_;
  QElapsedTimer time_;
  long long last_tick_ms_ = -1000;
  QBasicTimer timer_;
  long long timer_start_ms_ = 0;
  int timer_delay_ = 0;
};

FrameClient::~FrameClient() {
  if (waiting_) FrameClock::get().forget(this);
}

namespace frame_clock {

void request(FrameClient* client, int gap_ms) { FrameClock::get().request(client, gap_ms); }

void request_delivery(FrameClient* client) { FrameClock::get().request_delivery(client); }

int interval_ms() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal rate = screen ? screen->refreshRate() : 60;
  return std::clamp(int(1000 / std::max<qreal>(rate, 1)), 8, 40);
}

}  // namespace frame_clock
