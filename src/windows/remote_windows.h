#pragma once
// Windows and dialogs that something remote makes the client open: a
// private message from a new nickname, a DCC offer, a server joining the
// user to a channel. A spam wave of such events must not open thousands of
// windows, so they are limited: at most `per_minute` opened within any
// sliding minute and at most `open_at_once` of them open together. Windows
// the user opens are never counted or limited.
//
// User-interface thread only: every remote window is opened there.
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "core/front_end.h"
#include "windows/registry.h"

struct RemoteWindowLimits {
  int per_minute = 10;
  int open_at_once = 50;
};

// "per_minute open_at_once", as the "auto_window_limit" setting holds it.
// A missing or non-positive number keeps its default.
RemoteWindowLimits parse_remote_window_limits(std::string_view setting);

class RemoteWindowGate {
 public:
  void set_limits(RemoteWindowLimits limits) { limits_ = limits; }
  RemoteWindowLimits limits() const { return limits_; }

  // True when one more remote window may open now.
  bool may_open();
  // Counts a window just opened for a remote event; it stops counting
  // against the open total once it is closed.
  void opened(WindowId window);
  // True at most once a minute: whether to tell the user that windows are
  // being held back.
  bool tell_now();

  void reset();

 private:
  void forget_closed();

  RemoteWindowLimits limits_;
  std::deque<std::int64_t> recent_;  // when each of the last opens happened
  std::vector<WindowId> open_;
  std::int64_t told_at_ = INT64_MIN;
};

// The one gate of the run.
RemoteWindowGate& remote_window_gate();

// Reads "auto_window_limit" into the gate (start-up, and when the key
// changes).
void init_remote_window_limits();

// User-interface thread. The window of `name` for a remote event: the open
// one, or a new one behind the active window when the gate admits it;
// nullptr when it was held back.
Conversation* open_remote_window(Session& session, std::string_view name);

// User-interface thread: answers request_remote_window. The window opens
// when the gate admits it; either way the lines that waited for it follow.
void open_requested_window(Session& session, const std::string& name);

// Asks the gate for one more remote window. When it refuses, the general
// window says why (once a minute) and the caller shows its line there
// instead.
bool admit_remote_window(Session& session);
