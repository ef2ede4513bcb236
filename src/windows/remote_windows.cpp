/*
 * Applies a rate limit and an open-window limit to chat windows that remote events ask for.
 * open_remote_window consults the gate, opens the window and then reports it back through
 * opened(), which is what makes it count. When the gate refuses, a notice goes to the general
 * window, at most once a minute.
 */
#include "windows/remote_windows.h"

#include <algorithm>
#include <string>

#include "common/clock.h"
#include "config/settings.h"
#include "core/client.h"
#include "windows/output.h"
#include "windows/registry.h"

namespace {
constexpr std::int64_t minute = 60;
}

// The two numbers are judged separately: "0 5" keeps the default 10 per minute and sets 5 open at
// once.
RemoteWindowLimits parse_remote_window_limits(std::string_view setting) {
  RemoteWindowLimits limits;
  int n[2] = {0, 0};
  const int read = scan_ints(setting, n, 2);
  if (read >= 1 && n[0] > 0) limits.per_minute = n[0];
  if (read >= 2 && n[1] > 0) limits.open_at_once = n[1];
  return limits;
}

// Times are appended as windows open, so the oldest is in front and the loop can stop at the first
// recent one. An opening exactly 60 seconds old no longer counts.
void RemoteWindowGate::forget_closed() {
  std::erase_if(open_, [](WindowId h) { return !front_end().window_exists(h); });
  const std::int64_t now = zclock::now();
  while (!recent_.empty() && now - recent_.front() >= minute) recent_.pop_front();
}

bool RemoteWindowGate::may_open() {
  forget_closed();
  return int(recent_.size()) < limits_.per_minute && int(open_.size()) < limits_.open_at_once;
}

// A window id of 0 still uses up a place in the minute, but not in the open total.
void RemoteWindowGate::opened(WindowId window) {
  recent_.push_back(zclock::now());
  if (window != 0) open_.push_back(window);
}

bool RemoteWindowGate::tell_now() {
  const std::int64_t now = zclock::now();
  // The INT64_MIN test must come first, because subtracting that value from the time would
  // overflow.
  if (told_at_ != INT64_MIN && now - told_at_ < minute) return false;
  told_at_ = now;
  return true;
}

void RemoteWindowGate::reset() {
  recent_.clear();
  open_.clear();
  told_at_ = INT64_MIN;
}

RemoteWindowGate& remote_window_gate() { return client().remote_windows; }

void init_remote_window_limits() {
  const std::optional<std::string> v = settings_file()->find("auto_window_limit");
  remote_window_gate().set_limits(v ? parse_remote_window_limits(*v) : RemoteWindowLimits{});
}

Conversation* open_remote_window(Session& session, std::string_view name) {
  Conversation* rec = session.conversations.find(name);
  if (rec && rec->window.load() != 0) return rec;
  if (!admit_remote_window(session)) return nullptr;
  open_chat_window(session, name, Opener::remote);
  // Looked up again because the first search may have found no record; open_chat_window adds one.
  rec = session.conversations.find(name);
  remote_window_gate().opened(rec->window.load());
  return rec;
}

void open_requested_window(Session& session, const std::string& name) {
  Conversation* rec = session.conversations.add(name);
  open_remote_window(session, name);
  // Cleared even when the gate refused, so a later request for this name can ask again.
  rec->window_pending.store(0);
}

bool admit_remote_window(Session& session) {
  RemoteWindowGate& gate = remote_window_gate();
  if (gate.may_open()) return true;
  if (gate.tell_now())
    print_user_msg(1, session.conversations.head(),
                   "Too many new windows from the server: showing in the general window\n");
  return false;
}
