/*
 * Acts as a front end that draws nothing: requests are noted as call records, and those about
 * windows also change an in-memory model of open windows and their lines, which can be read back.
 * One mutex guards the shared state; record() locks it itself, so other methods release it before
 * calling record(). Work for the owner's thread runs at once when requested there, and otherwise
 * waits in a queue until deliver() is called. That work runs without the mutex, because it may
 * come back into this object.
 */
#include "headless/recording_front_end.h"

#include <algorithm>

#include "config/settings.h"
#include "core/client.h"
#include "core/session.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/remote_windows.h"

namespace {

// The trailing space lets the caller append the text directly: an add with "bob" is recorded as
// "add bob".
const char* change_name(NickChange change) {
  switch (change) {
    case NickChange::add:
      return "add ";
    case NickChange::rename:
      return "rename ";
    case NickChange::remove:
      break;
  }
  return "remove ";
}

}  // namespace

// The constructing thread counts as the user-interface thread from here on, so it matters where
// the object is made.
RecordingFrontEnd::RecordingFrontEnd() : own_thread_(std::this_thread::get_id()) {}

// Adds a conversation with an empty name and gives it a window at once, without going through the
// queue.
WindowId RecordingFrontEnd::open_general_window(Session& session) {
  Conversation* head = session.conversations.add("");
  const WindowId id = create_chat_window(*head, Opener::person);
  head->window.store(id);
  return id;
}

void RecordingFrontEnd::deliver() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the queue under the lock and lets the work run without it. Work queued by
    // other threads meanwhile waits for the next deliver().
    work.swap(queued_);
  }
  for (auto& w : work) w();
}

void RecordingFrontEnd::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Switching off stops new records only: earlier ones stay until clear_calls(), and windows and
// their lines are still kept up to date.
void RecordingFrontEnd::keep_calls(bool on) {
  std::lock_guard lock(mutex_);
  keep_calls_ = on;
}

// Returns a copy, so the caller can go through it while other threads add records.
std::vector<RecordingFrontEnd::Call> RecordingFrontEnd::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Matches the whole name of the call and keeps the order in which the calls were made.
std::vector<RecordingFrontEnd::Call> RecordingFrontEnd::calls(const std::string& what) const {
  std::lock_guard lock(mutex_);
  std::vector<Call> found;
  for (const Call& c : calls_)
    if (c.what == what) found.push_back(c);
  return found;
}

std::vector<std::string> RecordingFrontEnd::lines(WindowId window) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  // A closed or unknown window looks the same as one without lines; is_open() tells them apart.
  if (it == windows_.end()) return {};
  std::vector<std::string> shown;
  // Cuts the time stamp off the front: "[12:00] hi" with a stamp of 8 bytes gives "hi".
  for (const Line& l : it->second) shown.push_back(l.text.substr(l.stamp_bytes));
  return shown;
}

std::vector<std::string> RecordingFrontEnd::stamped_lines(WindowId window) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return {};
  std::vector<std::string> shown;
  for (const Line& l : it->second) shown.push_back(l.text);
  return shown;
}

std::vector<std::string> RecordingFrontEnd::speakers(WindowId window) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) return {};
  std::vector<std::string> named;
  // The offset counts from the start of the stored text, stamp included, so it must not be applied
  // to what lines() returns. Each line adds one entry, empty if it has no speaker, so positions
  // match those in lines().
  for (const Line& l : it->second) named.push_back(l.text.substr(l.speaker_at, l.speaker_bytes));
  return named;
}

// While this is on, request_window() records the request and stops there. Requests made in that
// time are not carried out later.
void RecordingFrontEnd::hold_requests(bool on) {
  std::lock_guard lock(mutex_);
  hold_requests_ = on;
}

// This alone decides what focused_window() answers; raising or opening a window does not change
// it.
void RecordingFrontEnd::set_focused(WindowId window) {
  std::lock_guard lock(mutex_);
  focused_ = window;
}

void RecordingFrontEnd::set_channel_list_open(bool open) {
  std::lock_guard lock(mutex_);
  channel_list_open_ = open;
}

// One flag answers for every session; the argument is not looked at.
bool RecordingFrontEnd::channel_list_open(const Session&) const {
  std::lock_guard lock(mutex_);
  return channel_list_open_;
}

WindowId RecordingFrontEnd::focused_window() const {
  std::lock_guard lock(mutex_);
  return focused_;
}

bool RecordingFrontEnd::is_open(WindowId window) const {
  std::lock_guard lock(mutex_);
  return windows_.count(window) != 0;
}

// Reads own_thread_ without the mutex, as nothing here changes it after construction.
bool RecordingFrontEnd::on_ui_thread() const { return std::this_thread::get_id() == own_thread_; }

void RecordingFrontEnd::record(const char* what, WindowId window, std::string text) {
  std::lock_guard lock(mutex_);
  if (keep_calls_) calls_.push_back({what, window, std::move(text)});
}

// On the owner's thread the work runs immediately, even ahead of work still queued by others. Any
// other thread queues it and returns without waiting for the result.
void RecordingFrontEnd::on_own_thread(std::function<void()> work) {
  if (on_ui_thread()) {
    work();
    return;
  }
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(work));
}

// As a scrollback: the newest line at the end, and at most
// scrollback_lines kept (a limit lowered meanwhile trims at the next line).
void RecordingFrontEnd::show_line(const Conversation& conversation, ShownLine line, bool) {
  const WindowId window = conversation.window.load();
  // Raised to at least 1 before the cast, since a negative setting would turn into a huge unsigned
  // limit. A setting of 0 therefore keeps one line.
  const std::size_t kept = std::size_t(std::max(1, settings().scrollback_lines.load()));
  std::lock_guard lock(mutex_);
  auto it = windows_.find(window);
  // A line for a window that is not open is dropped, and no call is recorded for it.
  if (it == windows_.end()) return;
  std::deque<Line>& shown = it->second;
  // Copied out before the next statement moves the text away.
  std::string plain = line.text.substr(line.stamp_bytes);
  shown.push_back({std::move(line.text), line.stamp_bytes, line.speaker_at, line.speaker_bytes});
  while (shown.size() > kept) shown.pop_front();
  // Pushed directly and not through record(), because the mutex is already held here. The recorded
  // text lacks the stamp, while the stored line keeps it.
  if (keep_calls_) calls_.push_back({line.emphasis ? "highlight" : "line", window, std::move(plain)});
}

// The closure is mutable so that it can move the line out when it runs, which each piece of work
// does only once.
void RecordingFrontEnd::show_when_open(const Conversation& conversation, DeferredLine line) {
  // Named by ids until then, as the Qt front end does: a network replaced
  // meanwhile drops the line.
  on_own_thread([session = conversation.session.id(), number = conversation.number,
                 line = std::move(line)]() mutable {
    if (Session* owner = client().session_by_id(session))
      if (Conversation* rec = owner->conversations.at(number))
        show_deferred_line(rec, std::move(line));
  });
}

void RecordingFrontEnd::clear_window(const Conversation& conversation) {
  const WindowId window = conversation.window.load();
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    // Only the lines go. The entry itself stays, as its presence is what marks the window as open.
    if (it != windows_.end()) it->second.clear();
  }
  record("clear", window, {});
}

void RecordingFrontEnd::request_window(Session& session, std::string name, Opener by) {
  // Recorded ahead of the hold test, so a held request still shows up in calls(). The name is
  // copied here because it is moved into the closure further down.
  record(by == Opener::person ? "request" : "request_behind", 0, name);
  {
    std::lock_guard lock(mutex_);
    if (hold_requests_) return;
  }
  on_own_thread([&session, name = std::move(name), by] {
    if (by == Opener::remote)
      open_requested_window(session, name);
    else
      open_chat_window(session, name, Opener::remote);
  });
}

// Carries out a close on the owner's thread, for both quit_window and close_window.
void RecordingFrontEnd::dismiss(WindowId window) {
  Conversation* rec = conversation_of_window(window);
  // The window of the head conversation stays open: the request ends here, with its entry
  // untouched. A window without a conversation goes on and is erased.
  if (rec && rec == rec->session.conversations.head()) return;
  // Called before the lock is taken, while the window still has its entry.
  win_dismissed(window);
  std::lock_guard lock(mutex_);
  windows_.erase(window);
}

void RecordingFrontEnd::quit_window(const Conversation& conversation) {
  // The id is read now, so the queued work does not need the conversation, which may be gone by
  // the time it runs.
  const WindowId window = conversation.window.load();
  record("quit", window, {});
  on_own_thread([this, window] { dismiss(window); });
}

void RecordingFrontEnd::close_window(const Conversation& conversation, bool) {
  const WindowId window = conversation.window.load();
  record("close", window, {});
  on_own_thread([this, window] { dismiss(window); });
}

void RecordingFrontEnd::set_title_suffix(const Conversation& conversation, std::string suffix) {
  record("title", conversation.window.load(), std::move(suffix));
}

void RecordingFrontEnd::nick_list_changed(const Conversation& channel, NickChange change,
                                          std::string text) {
  // A channel whose window id is 0 leaves no record.
  if (WindowId window = channel.window.load()) record("nick", window, change_name(change) + text);
}

void RecordingFrontEnd::nick_list_changed_everywhere(Session&, NickChange change,
                                                     std::string text) {
  record("nick_everywhere", 0, change_name(change) + text);
}

void RecordingFrontEnd::nick_changed(Session&, std::string old_nick, std::string new_nick) {
  record("nick_changed", 0, old_nick + " " + new_nick);
}

void RecordingFrontEnd::typing_changed(const Conversation& conversation,
                                       std::vector<std::string> typists) {
  const WindowId window = conversation.window.load();
  std::string names;
  // Built before the list is moved into the map below; "ann" and "bob" become "ann bob".
  for (const std::string& n : typists) names += (names.empty() ? "" : " ") + n;
  {
    std::lock_guard lock(mutex_);
    // An empty list removes the entry, so only windows with somebody typing are held in the map.
    if (typists.empty())
      typing_.erase(window);
    else
      typing_[window] = std::move(typists);
  }
  record("typing", window, std::move(names));
}

std::vector<std::string> RecordingFrontEnd::typing(WindowId window) const {
  std::lock_guard lock(mutex_);
  auto it = typing_.find(window);
  return it == typing_.end() ? std::vector<std::string>() : it->second;
}

void RecordingFrontEnd::connection_lost(Session&) { record("connection_lost", 0, {}); }

void RecordingFrontEnd::server_named(Session&, std::string host) {
  record("server", 0, std::move(host));
}

void RecordingFrontEnd::channel_list_line(Session&, std::string line) {
  record("channel_list", 0, std::move(line));
}

void RecordingFrontEnd::dcc_offer(Session&, bool is_send, std::string encoded) {
  record(is_send ? "dcc_send" : "dcc_chat", 0, std::move(encoded));
}

// The item number comes first: item 3 with "Complete" is recorded as "3 Complete".
void RecordingFrontEnd::dcc_status(WindowId dialog, int item, std::string text) {
  record("dcc_status", dialog, std::to_string(item) + " " + text);
}

void RecordingFrontEnd::url_found(std::string address) { record("url", 0, std::move(address)); }

void RecordingFrontEnd::who_entry(const Conversation& channel, std::string entry) {
  record("who", channel.who_window.load(), std::move(entry));
}

// Modes, topics and bans are recorded under the id of the channel's options window, not that of
// its chat window.
void RecordingFrontEnd::channel_modes(const Conversation& channel, std::string modes) {
  record("modes", channel.options_window.load(), std::move(modes));
}

void RecordingFrontEnd::channel_topic(const Conversation& channel, std::string topic) {
  record("topic", channel.options_window.load(), std::move(topic));
}

void RecordingFrontEnd::ban_entry(const Conversation& channel, std::string entry) {
  record("ban", channel.options_window.load(), std::move(entry));
}

void RecordingFrontEnd::replay_debug_log(Session&) { record("replay", 0, {}); }

void RecordingFrontEnd::message_box(std::string text) { record("message_box", 0, std::move(text)); }

// Sets the reply for questions asked from now on; one already answered keeps its answer.
void RecordingFrontEnd::answer_questions(Answer answer) {
  std::lock_guard lock(mutex_);
  answer_ = answer;
}

void RecordingFrontEnd::ask_yes_no(Session&, std::string question,
                                   std::function<void(bool)> answered) {
  record("ask", 0, std::move(question));
  Answer answer;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock, so a change from another thread cannot alter the reply halfway
    // through.
    answer = answer_;
  }
  // The question has been recorded, but its callback is dropped and never called.
  if (answer == Answer::never) return;
  // On the owner's thread the callback runs before ask_yes_no returns; from another thread it
  // waits for deliver().
  on_own_thread([answered = std::move(answered), yes = answer == Answer::yes] { answered(yes); });
}

void RecordingFrontEnd::beep(int frequency_hz, int duration_ms) {
  record("beep", 0, std::to_string(frequency_hz) + " " + std::to_string(duration_ms));
}

WindowId RecordingFrontEnd::create_chat_window(Conversation& rec, Opener by) {
  WindowId id = 0;
  {
    std::lock_guard lock(mutex_);
    // The counter only goes up, so an id kept from a closed window never names a newer one.
    id = next_window_++;
    // Looking the id up creates an empty list of lines, and that alone makes the window count as
    // open.
    windows_[id];
  }
  // show_line() finds the window through this id, so lines shown before the store would miss it.
  rec.window.store(id);
  record(by == Opener::person ? "open" : "open_behind", id, rec.name);
  return id;
}

void RecordingFrontEnd::raise_window(WindowId window) { record("raise", window, {}); }

void RecordingFrontEnd::chat_window_closed(Conversation& rec) {
  {
    std::lock_guard lock(mutex_);
    // rec.window keeps its value, so the record below can still name the closed window, and later
    // lines for it are dropped.
    windows_.erase(rec.window.load());
  }
  record("closed", rec.window.load(), rec.name);
}

// Leaves no trace in the recorded calls.
void RecordingFrontEnd::window_list_changed() {}

void RecordingFrontEnd::preferred_channel(std::string name) {
  record("preferred", 0, std::move(name));
}

// Copies each line with its stamp and speaker positions, which fit only the full text, so the text
// is not shortened here. A closed window gives an empty list.
std::vector<HeldLine> RecordingFrontEnd::window_lines(const Conversation& conversation) const {
  std::lock_guard lock(mutex_);
  std::vector<HeldLine> held;
  auto it = windows_.find(conversation.window.load());
  if (it == windows_.end()) return held;
  for (const Line& line : it->second)
    held.push_back({line.text, line.stamp_bytes, line.speaker_at, line.speaker_bytes});
  return held;
}
