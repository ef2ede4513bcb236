/*
 * Keeps who is typing in each conversation and decides when the user's own typing is announced.
 * The TypingNotices methods work on two maps under one mutex and only return what changed or what
 * to send; the free functions after them find the conversation, fold names into keys, read the
 * clock, and tell the front end or send a line once the lock is released. Other people's typing
 * comes in through typing_heard and typing_ended, the user's own through typing_input_changed and
 * typing_line_sent. typing_timed_work has to run regularly, because typists expire only there and
 * a waiting "done" would otherwise depend on another change of the input.
 */
#include "protocol/typing.h"

#include <algorithm>

#include "common/clock.h"
#include "config/settings.h"
#include "core/front_end.h"
#include "core/session.h"
#include "protocol/commands.h"
#include "windows/registry.h"

// ---- the state ---------------------------------------------------------------------

std::vector<std::string> TypingNotices::names_of(const Typing& t) {
  std::vector<std::string> names;
  names.reserve(t.typists.size());
  for (const Typist& p : t.typists) names.push_back(p.nick);
  return names;
}

bool TypingNotices::heard(const std::string& key, const std::string& conversation,
                          const std::string& who_key, const std::string& who, Heard heard,
                          long long now) {
  std::lock_guard lock(m_);
  auto it = typing_.find(key);
  // A "done" from someone who is not listed changes nothing on show, so the result is false. When
  // the last typist goes the entry goes too, so an idle conversation does not use up one of the
  // max_conversations places.
  if (heard == Heard::done) {
    if (it == typing_.end()) return false;
    auto& list = it->second.typists;
    const auto gone = std::remove_if(list.begin(), list.end(),
                                     [&](const Typist& p) { return p.key == who_key; });
    if (gone == list.end()) return false;
    list.erase(gone, list.end());
    if (list.empty()) typing_.erase(it);
    return true;
  }
  // Every "active" or "paused" sets the deadline afresh from now, replacing the old one: at now =
  // 100, "active" gives 106 and "paused" gives 130.
  const long long until = now + (heard == Heard::active ? active_seconds : paused_seconds);
  if (it == typing_.end()) {
    // The limit stops new conversations only; those already in the map go on being updated when it
    // is full.
    if (typing_.size() >= max_conversations) return false;
    it = typing_.emplace(key, Typing{conversation, {}}).first;
  }
  auto& list = it->second.typists;
  // The search comes before the max_typists check, so someone already listed can renew their
  // deadline even when the list is full.
  for (Typist& p : list)
    if (p.key == who_key) {
      // The deadline is renewed before the spelling is compared, since the usual repeat returns
      // false and must still keep the person listed.
      p.until = until;
      // A new spelling of the same nickname is a change of what shows.
      if (p.nick == who) return false;
      p.nick = who;
      return true;
    }
  if (list.size() >= max_typists) return false;
  list.push_back(Typist{who_key, who, until});
  return true;
}

bool TypingNotices::stopped(const std::string& key, const std::string& who_key) {
  std::lock_guard lock(m_);
  auto it = typing_.find(key);
  if (it == typing_.end()) return false;
  auto& list = it->second.typists;
  const auto gone =
      std::remove_if(list.begin(), list.end(), [&](const Typist& p) { return p.key == who_key; });
  if (gone == list.end()) return false;
  list.erase(gone, list.end());
  if (list.empty()) typing_.erase(it);
  return true;
}

// The caller must already hold m_, which cannot be locked twice by one thread. A conversation
// where nobody is picked yields no change, so its window is left alone.
template <class Drop>
std::vector<TypingNotices::Change> TypingNotices::drop_everywhere(Drop drop) {
  std::vector<Change> changes;
  for (auto it = typing_.begin(); it != typing_.end();) {
    auto& list = it->second.typists;
    const auto gone = std::remove_if(list.begin(), list.end(), drop);
    if (gone == list.end()) {
      ++it;
      continue;
    }
    list.erase(gone, list.end());
    // The change is built while the entry still exists, since the erase below destroys the name
    // and list it is copied from. Its list of typists is empty when the last one went.
    changes.push_back(Change{it->second.name, names_of(it->second)});
    it = list.empty() ? typing_.erase(it) : std::next(it);
  }
  return changes;
}

std::vector<TypingNotices::Change> TypingNotices::stopped_everywhere(const std::string& who_key) {
  std::lock_guard lock(m_);
  return drop_everywhere([&](const Typist& p) { return p.key == who_key; });
}

// The deadline itself counts as run out: someone whose `until` is 106 is dropped at now = 106.
std::vector<TypingNotices::Change> TypingNotices::expire(long long now) {
  std::lock_guard lock(m_);
  return drop_everywhere([&](const Typist& p) { return p.until <= now; });
}

std::vector<std::string> TypingNotices::typists(const std::string& key) const {
  std::lock_guard lock(m_);
  auto it = typing_.find(key);
  return it == typing_.end() ? std::vector<std::string>() : names_of(it->second);
}

std::vector<TypingNotices::Change> TypingNotices::clear() {
  std::lock_guard lock(m_);
  std::vector<Change> changes;
  // Each conversation is reported with an empty list of typists, which is how its window learns to
  // take the indicator away.
  for (const auto& [key, t] : typing_) changes.push_back(Change{t.name, {}});
  typing_.clear();
  // This forgets refusals and the time of the last notice as well, so the first notice afterwards
  // goes without waiting.
  own_.clear();
  return changes;
}

// Example: "active" goes at 100, a key at 101 sends nothing, and one at 103 sends "active" again.
// If the input is emptied at 104, only 1 second has passed, so the "done" waits and due_done
// releases it at 106.
TypingNotices::Send TypingNotices::input_changed(const std::string& key,
                                                 const std::string& conversation, bool composing,
                                                 long long now) {
  std::lock_guard lock(m_);
  auto it = own_.find(key);
  if (it == own_.end()) {
    // Nothing to end, and nothing begun.
    if (!composing) return Send::nothing;
    // One per window the user types in; a stale set is dropped whole.
    if (own_.size() >= max_conversations) own_.clear();
    it = own_.emplace(key, Own{conversation}).first;
  }
  Own& own = it->second;
  if (own.refused_here) return Send::nothing;
  // ever_sent lets the first notice go whatever the clock reads, because last_sent starts at 0 and
  // says nothing by itself.
  const bool spaced = !own.ever_sent || now - own.last_sent >= send_spacing_seconds;
  if (composing) {
    // Typing again cancels a waiting "done" even when it is too early for another "active";
    // otherwise due_done would announce an end while the user is still writing.
    own.done_waits = false;
    if (!spaced) return Send::nothing;
    own.last_sent = now;
    own.ever_sent = own.announced = own.notice_since_message = true;
    return Send::active;
  }
  // Without an "active" still standing there is nothing to end. This also keeps the input emptied
  // by sending a message from causing a "done".
  if (!own.announced) return Send::nothing;
  if (!spaced) {
    own.done_waits = true;
    return Send::nothing;
  }
  own.announced = own.done_waits = false;
  own.notice_since_message = true;
  own.last_sent = now;
  return Send::done;
}

void TypingNotices::message_sent(const std::string& key) {
  std::lock_guard lock(m_);
  auto it = own_.find(key);
  if (it == own_.end()) return;
  Own& own = it->second;
  // last_sent and ever_sent stay as they are, so the spacing holds across a message: after
  // "active" at 100 and a message at 101, the next "active" can go at 103 at the earliest.
  own.announced = own.done_waits = own.notice_since_message = own.refused_here = false;
}

bool TypingNotices::refused(const std::string& key, long long now) {
  std::lock_guard lock(m_);
  auto it = own_.find(key);
  if (it == own_.end()) return false;
  Own& own = it->second;
  // Once a message has gone out, a refusal may be answering that message and must be shown, so it
  // is not claimed here. The time limit is inclusive: for a notice sent at 100, a refusal at 110
  // still counts and one at 111 does not.
  if (!own.notice_since_message || now - own.last_sent > refusal_seconds) return false;
  own.notice_since_message = own.announced = own.done_waits = false;
  own.refused_here = true;
  return true;
}

std::vector<std::string> TypingNotices::due_done(long long now) {
  std::lock_guard lock(m_);
  std::vector<std::string> due;
  for (auto& [key, own] : own_)
    if (own.done_waits && now - own.last_sent >= send_spacing_seconds) {
      // The notice is booked as sent before the caller sends it, so the same "done" is not handed
      // out twice.
      own.done_waits = own.announced = false;
      own.notice_since_message = true;
      own.last_sent = now;
      due.push_back(own.name);
    }
  return due;
}

// ---- what the parser hears ------------------------------------------------------------

namespace {

// A notice of the user's own. One that would wait behind other lines
// would tell of typing long past, and hold those lines up further: it is
// left out.
void send_notice(Session& session, const char* state, const std::string& to) {
  if (session.send_queue.queued_bytes() > 0) return;
  send_server_line(session, std::string("@+typing=") + state + " TAGMSG " + to);
}

// The conversation is looked up by name at this point, and the change is dropped when it has no
// record.
void tell(Session& session, const std::string& conversation, std::vector<std::string> typists) {
  if (const Conversation* rec = session.conversations.find(conversation))
    front_end().typing_changed(*rec, std::move(typists));
}

void tell(Session& session, std::vector<TypingNotices::Change> changes) {
  for (TypingNotices::Change& c : changes) tell(session, c.conversation, std::move(c.typists));
}

// The open conversation a line from `nick` to `target` belongs to: the
// channel, or the private window with them; nullptr when it has no window.
Conversation* conversation_of(Session& session, std::string_view nick, std::string_view target) {
  if (nick.empty() || target.empty()) return nullptr;
  // A line addressed to the user's own nickname belongs to the window with its sender. From "anna"
  // to "#zoo" the name is "#zoo"; from "anna" to the user it is "anna".
  const std::string_view name = session.model.same_name(target, session.nick.get()) ? nick : target;
  Conversation* rec = session.conversations.find(name);
  return rec && rec->window.load() != 0 ? rec : nullptr;
}

}  // namespace

void typing_heard(Session& session, std::string_view nick, std::string_view target,
                  std::string_view value) {
  // The user's own typing is not to appear as somebody else's in their window.
  if (session.model.same_name(nick, session.nick.get())) return;
  Conversation* rec = conversation_of(session, nick, target);
  if (!rec) return;
  if (value != "active" && value != "paused" && value != "done") {
    // Any other TAGMSG is a message of theirs, which ends their typing.
    typing_ended(session, nick, target);
    return;
  }
  const TypingNotices::Heard heard = value == "active"   ? TypingNotices::Heard::active
                                     : value == "paused" ? TypingNotices::Heard::paused
                                                         : TypingNotices::Heard::done;
  // The key comes from the record's name, not from the target, so heard and stopped reach the same
  // entry however a line spells the conversation.
  const std::string key = session.model.fold(rec->name);
  // heard has released the lock when it returns, so the names are fetched by a second call, and
  // only when they changed.
  if (session.typing.heard(key, rec->name, session.model.fold(nick), std::string(nick), heard,
                           zclock::now()))
    tell(session, rec->name, session.typing.typists(key));
}

void typing_ended(Session& session, std::string_view nick, std::string_view target) {
  Conversation* rec = conversation_of(session, nick, target);
  if (!rec) return;
  const std::string key = session.model.fold(rec->name);
  if (session.typing.stopped(key, session.model.fold(nick)))
    tell(session, rec->name, session.typing.typists(key));
}

// No open window is needed here: the target is folded and looked up among the user's own notices,
// and an empty target is never claimed.
bool typing_refused(Session& session, std::string_view target) {
  return !target.empty() && session.typing.refused(session.model.fold(target), zclock::now());
}

void typing_ended_everywhere(Session& session, std::string_view nick) {
  if (nick.empty()) return;
  tell(session, session.typing.stopped_everywhere(session.model.fold(nick)));
}

// One clock reading serves both steps. The names come back from due_done as a copy, so the sending
// happens without the typing lock.
void typing_timed_work(Session& session) {
  const long long now = zclock::now();
  tell(session, session.typing.expire(now));
  for (const std::string& name : session.typing.due_done(now)) send_notice(session, "done", name);
}

void typing_forget_all(Session& session) { tell(session, session.typing.clear()); }

// ---- what the user types -------------------------------------------------------------------

namespace {

// Whether the user's typing in rec's window is told: only when asked for,
// where the server passes client tags on, and to a channel the user is in
// or a person.
bool tells_typing(const Conversation& rec) {
  const Session& session = rec.session;
  if (!settings_file()->yes("send_typing")) return false;
  // A DCC chat runs directly between the two clients, so a notice through the server would not
  // belong to it.
  if (rec.name.empty() || rec.dcc_chat.has()) return false;
  if (!session.model.has_capability("message-tags")) return false;
  // A channel has to pass both tests, the window's own membership state and the network model's
  // list; a private conversation needs neither.
  if (rec.is_channel()) return rec.membership.load() != Membership::put_out &&
                               session.model.in_channel(rec.name);
  return true;
}

// A slash command is no message being written ("/me" is one).
bool composing(std::string_view text) {
  // "hello" and "/me waves" count as messages; an empty line, "/join #zoo" and "/me" without the
  // blank do not.
  if (text.empty()) return false;
  if (text[0] != '/') return true;
  return text.size() >= 4 && (text.substr(0, 4) == "/me " || text.substr(0, 4) == "/ME ");
}

}  // namespace

void typing_input_changed(Conversation& rec, std::string_view text) {
  if (!tells_typing(rec)) return;
  Session& session = rec.session;
  // The folded name finds the state, while the name as spelled is stored with it and later used as
  // the target of a delayed "done".
  switch (session.typing.input_changed(session.model.fold(rec.name), rec.name, composing(text),
                                       zclock::now())) {
    case TypingNotices::Send::active:
      send_notice(session, "active", rec.name);
      return;
    case TypingNotices::Send::done:
      send_notice(session, "done", rec.name);
      return;
    case TypingNotices::Send::nothing:
      return;
  }
}

void typing_line_sent(Conversation& rec, std::string_view line) {
  if (!tells_typing(rec)) return;
  // The same test that judged the text while it was typed decides whether the line went out as a
  // message. If so, no "done" is sent, because the message itself ends the typing for those who
  // see it.
  if (composing(line))
    rec.session.typing.message_sent(rec.session.model.fold(rec.name));
  else
    // A command leaves the input empty without a message.
    typing_input_changed(rec, "");
}
