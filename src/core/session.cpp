#include "core/session.h"

#include "common/clock.h"
#include "dcc/transfer.h"
#include "protocol/connection.h"

namespace {
std::atomic<std::uint32_t> last_session_id{0};
}  // namespace

// The network's own conversation (the server's, shown in its general
// window) is there from the start and always first, so a line of the
// network always has a place of its own.
Session::Session() : id_(last_session_id.fetch_add(1) + 1) { conversations.add(""); }

// The connection is ended before join_readers waits for its reader. Both lists must be empty
// before the members go, since destroying a joinable std::thread terminates the program.
Session::~Session() {
  disconnect_from_server(*this);
  join_readers();
  stop_workers();
}

// The caller holds the list's mutex. A set done flag means the thread's work is over, so the join
// hardly waits.
void Session::reap(std::vector<Thread>& threads) {
  for (auto it = threads.begin(); it != threads.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = threads.erase(it);
    } else {
      ++it;
    }
  }
}

void Session::join_all(std::mutex& mutex, std::vector<Thread>& threads) {
  while (true) {
    std::vector<Thread> ending;
    {
      std::lock_guard lock(mutex);
      // Swapped out so that the joins run without the mutex, which an ending thread may itself
      // want; the loop repeats until a pass finds no thread added meanwhile.
      ending.swap(threads);
    }
    if (ending.empty()) return;
    for (Thread& t : ending) {
      if (t.cancel) t.cancel->cancel();
      t.thread.join();
    }
  }
}

std::shared_ptr<const NetworkEntry> Session::listed_network() const {
  std::lock_guard lock(listed_mutex_);
  return listed_;
}

void Session::set_listed_network(std::shared_ptr<const NetworkEntry> network) {
  std::lock_guard lock(listed_mutex_);
  listed_ = std::move(network);
}

std::shared_ptr<const NetworkEntry> Session::listed_network_in_use() const {
  if (!own_entry.get().empty()) return nullptr;
  return listed_network();
}

void Session::add_reader(std::thread thread, std::shared_ptr<std::atomic<bool>> done) {
  std::lock_guard lock(readers_mutex_);
  readers_.push_back({std::move(thread), std::move(done), nullptr});
}

void Session::reap_readers() {
  std::lock_guard lock(readers_mutex_);
  reap(readers_);
}

void Session::join_readers() { join_all(readers_mutex_, readers_); }

void Session::add_worker(std::thread thread, std::shared_ptr<std::atomic<bool>> done,
                         std::shared_ptr<DccCancel> cancel) {
  std::lock_guard lock(workers_mutex_);
  reap(workers_);
  workers_.push_back({std::move(thread), std::move(done), std::move(cancel)});
}

void Session::stop_workers() { join_all(workers_mutex_, workers_); }

std::string network_name(const Session& session) {
  std::string name = session.network.get();
  return name.empty() ? session.server_host.get() : name;
}

namespace {
// Replies come back within seconds; a command typed long ago no longer
// holds its window.
constexpr long long reply_seconds = 60;
// Conversations remembered for refusals; past this the oldest notes are
// dropped wholesale, which costs nothing but a refusal's quoted text.
constexpr std::size_t sent_notes_limit = 256;
}  // namespace

void Session::note_asked(std::string_view conversation, std::string_view about) {
  std::string folded = model.fold(about);
  std::lock_guard lock(asked_mutex_);
  asked_in_.assign(conversation);
  asked_about_ = std::move(folded);
  asked_at_ = zclock::now();
}

Conversation* Session::reply_window_about(std::string_view subject) const {
  {
    const std::string folded = model.fold(subject);
    std::lock_guard lock(asked_mutex_);
    // A question about a mask ("WHO *.example") or a list may be
    // answered about anyone; one about a name only about that name.
    const bool about_it = asked_about_.empty() ||
                          asked_about_.find_first_of("*?,") != std::string::npos ||
                          asked_about_ == folded;
    if (!about_it) return nullptr;
  }
  return reply_window();
}

// The open window of the conversation noted in `noted_in` at `noted_at`
// (both under asked_mutex_), while that is recent.
Conversation* Session::recent_window(std::string Session::*noted_in,
                                     long long Session::*noted_at) const {
  std::string name;
  long long at;
  {
    std::lock_guard lock(asked_mutex_);
    name = this->*noted_in;
    at = this->*noted_at;
  }
  if (at == 0 || zclock::now() - at > reply_seconds) return nullptr;
  Conversation* rec = name.empty() ? conversations.head() : conversations.find(name);
  return rec && rec->window.load() != 0 ? rec : nullptr;
}

Conversation* Session::reply_window() const {
  return recent_window(&Session::asked_in_, &Session::asked_at_);
}

void Session::note_typed(std::string_view conversation) {
  std::lock_guard lock(asked_mutex_);
  typed_in_.assign(conversation);
  typed_at_ = zclock::now();
}

Conversation* Session::refusal_window() const {
  return recent_window(&Session::typed_in_, &Session::typed_at_);
}

void Session::note_sent(std::string_view conversation, std::string text) {
  std::lock_guard lock(asked_mutex_);
  // With 256 notes held, the next call empties the map and leaves 1.
  if (last_sent_.size() >= sent_notes_limit) last_sent_.clear();
  last_sent_[model.fold(conversation)] = std::move(text);
}

std::string Session::take_last_sent(std::string_view conversation) {
  std::lock_guard lock(asked_mutex_);
  auto it = last_sent_.find(model.fold(conversation));
  if (it == last_sent_.end()) return {};
  std::string text = std::move(it->second);
  last_sent_.erase(it);
  return text;
}
