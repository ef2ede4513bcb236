/*
 * Keeps two records under one mutex: the last message of each channel, written by seen() and read
 * by reference(), and the live lines held back per channel. A held line goes from keep() into its
 * hold, moves to ready_ when the hold is released for whatever reason, and leaves through
 * take_ready(). holding_ mirrors whether holds exist, so it can be read without the lock.
 */
#include "protocol/chat_history.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// A reference goes out as one word of a command line: nothing that would
// split it or end the line.
bool fits_a_word(std::string_view v) {
  return !v.empty() && v.size() <= 128 &&
         std::none_of(v.begin(), v.end(), [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\0'; });
}

bool is_time_tag(std::string_view v) {
  // Checks the characters only, not that they form a real date.
  return !v.empty() && v.size() <= 40 &&
         v.find_first_not_of("0123456789-:.TZ+") == std::string_view::npos;
}

}  // namespace

std::string ChatHistory::reference(const std::string& key) const {
  std::lock_guard lock(m_);
  auto it = seen_.find(key);
  if (it == seen_.end()) return "*";
  if (!it->second.msgid.empty()) return "msgid=" + it->second.msgid;
  if (!it->second.time.empty()) return "timestamp=" + it->second.time;
  return "*";
}

void ChatHistory::seen(const std::string& key, std::string_view msgid, std::string_view time) {
  const bool id_ok = fits_a_word(msgid), time_ok = is_time_tag(time);
  // With neither tag usable the earlier record stays.
  if (!id_ok && !time_ok) return;
  std::lock_guard lock(m_);
  auto it = seen_.find(key);
  if (it == seen_.end()) {
    // Drops the channel first recorded longest ago; later messages do not move a channel back in
    // this order.
    if (seen_order_.size() >= max_channels) {
      seen_.erase(seen_order_.front());
      seen_order_.pop_front();
    }
    seen_order_.push_back(key);
    it = seen_.emplace(key, Seen{}).first;
  } else if (time_ok && !it->second.time.empty() && std::string_view(it->second.time) > time) {
    // An older line (of a history that overlaps) does not move it back.
    return;
  }
  // Both are replaced together: a msgid left from an older message would win over the new time in
  // reference().
  it->second.msgid = id_ok ? std::string(msgid) : std::string();
  it->second.time = time_ok ? std::string(time) : std::string();
}

void ChatHistory::hold(const std::string& key, long long now) {
  std::lock_guard lock(m_);
  // The limit stops only new channels; one already held gets new deadlines and keeps its lines.
  if (holds_.size() >= max_held_channels && !holds_.count(key)) return;
  Hold& h = holds_[key];
  h.until = now + hold_seconds;
  h.at_the_latest = now + max_hold_seconds;
  holding_.store(true);
}

bool ChatHistory::keep(const std::string& key, const std::string& line) {
  std::lock_guard lock(m_);
  auto it = holds_.find(key);
  if (it == holds_.end()) return false;
  it->second.lines.push_back(line);
  held_bytes_ += line.size();
  // The byte count covers all holds, but only this channel's is released.
  if (it->second.lines.size() >= max_held_lines || held_bytes_ >= max_held_bytes) release_locked(it);
  return true;
}

// The caller holds m_, which cannot be locked twice; `it` is invalid afterwards.
void ChatHistory::release_locked(std::map<std::string, Hold>::iterator it) {
  for (std::string& line : it->second.lines) {
    held_bytes_ -= std::min(held_bytes_, line.size());
    ready_.push_back(std::move(line));
  }
  holds_.erase(it);
  holding_.store(!holds_.empty());
}

void ChatHistory::release(const std::string& key) {
  std::lock_guard lock(m_);
  if (auto it = holds_.find(key); it != holds_.end()) release_locked(it);
}

void ChatHistory::release_all() {
  std::lock_guard lock(m_);
  while (!holds_.empty()) release_locked(holds_.begin());
}

void ChatHistory::release_overdue(long long now, bool sending) {
  std::lock_guard lock(m_);
  for (auto it = holds_.begin(); it != holds_.end();) {
    // Taken first, since a release erases `it`.
    auto next = std::next(it);
    Hold& h = it->second;
    // Moves only the first deadline: a hold from 100 can be extended past 110, but ends by 160.
    if (sending) h.until = std::max(h.until, now + hold_seconds);
    if (h.until <= now || h.at_the_latest <= now) release_locked(it);
    it = next;
  }
}

std::vector<std::string> ChatHistory::take_ready() {
  std::lock_guard lock(m_);
  return std::exchange(ready_, {});
}
