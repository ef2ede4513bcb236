#pragma once
// The screen's frames, one clock for every window. What changed since the
// last frame reaches the screen at a tick: the posted lines that trickled
// in are delivered first, then every scrollback that asked brings its
// screen up to date, all in one wake-up of the user-interface thread,
// however many windows are busy.

// Whatever wants a turn at a tick.
class FrameClient {
 public:
  FrameClient() = default;
  FrameClient(const FrameClient&) = delete;
  FrameClient& operator=(const FrameClient&) = delete;
  // Leaves the clock's list.
  virtual ~FrameClient();
  // The turn asked for with frame_clock::request or request_delivery.
  virtual void frame() = 0;

 private:
  friend class FrameClock;
  bool waiting_ = false;
  long long due_ms_ = 0;         // the earliest its turn may come
  long long last_turn_ms_ = -1;  // when it last had one; -1: never
};

namespace frame_clock {
// frame() runs at the first tick at least `gap_ms` after the client's
// last turn (the next tick for 0), once however often it was asked for.
void request(FrameClient* client, int gap_ms = 0);
// frame() runs at the next tick, before every view's turn: the views see
// what it delivered in the same tick.
void request_delivery(FrameClient* client);
// The time between ticks: the screen's refresh period.
int interval_ms();
}  // namespace frame_clock
