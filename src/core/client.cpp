#include "core/client.h"

#include <algorithm>

#include "common/text.h"
#include "protocol/connection.h"

namespace {

// The screen of a client that has none: every call is dropped.
class NoFrontEnd final : public FrontEnd {
 public:
  bool on_ui_thread() const override { return true; }
  void show_line(const Conversation&, ShownLine, bool) override {}
  void show_when_open(const Conversation&, DeferredLine) override {}
  void clear_window(const Conversation&) override {}
  void request_window(Session&, std::string, Opener) override {}
  void quit_window(const Conversation&) override {}
  void close_window(const Conversation&, bool) override {}
  void set_title_suffix(const Conversation&, std::string) override {}
  void nick_list_changed(const Conversation&, NickChange, std::string) override {}
  void nick_list_changed_everywhere(Session&, NickChange, std::string) override {}
  void nick_changed(Session&, std::string, std::string) override {}
  void connection_lost(Session&) override {}
  void server_named(Session&, std::string) override {}
  void channel_list_line(Session&, std::string) override {}
  void dcc_offer(Session&, bool, std::string) override {}
  void dcc_status(WindowId, int, std::string) override {}
  bool url_list_open() const override { return false; }
  void url_found(std::string) override {}
  bool channel_list_open(const Session&) const override { return false; }
  void who_entry(const Conversation&, std::string) override {}
  void channel_modes(const Conversation&, std::string) override {}
  void channel_topic(const Conversation&, std::string) override {}
  void ban_entry(const Conversation&, std::string) override {}
  void replay_debug_log(Session&) override {}
  void message_box(std::string) override {}
  void ask_yes_no(Session&, std::string, std::function<void(bool)>) override {}
  void beep(int, int) override {}
  WindowId focused_window() const override { return 0; }
  bool window_exists(WindowId) const override { return false; }
  WindowId create_chat_window(Conversation&, Opener) override { return 0; }
  void raise_window(WindowId) override {}
  void chat_window_closed(Conversation&) override {}
  void window_list_changed() override {}
  WindowId open_general_window(Session&) override { return 0; }
  void networks_changed() override {}
  void preferred_channel(std::string) override {}
};

}  // namespace

Client::Client() : front_end_(std::make_unique<NoFrontEnd>()) {
  sessions_.push_back(std::make_unique<Session>());
  first_session_.store(sessions_.front().get());
  renew_settings();
}

Session& Client::add_session() {
  std::lock_guard lock(sessions_mutex_);
  sessions_.push_back(std::make_unique<Session>());
  return *sessions_.back();
}

std::vector<Session*> Client::sessions() const {
  std::lock_guard lock(sessions_mutex_);
  std::vector<Session*> all;
  all.reserve(sessions_.size());
  for (const auto& s : sessions_) all.push_back(s.get());
  return all;
}

Session* Client::session_by_id(std::uint32_t id) const {
  std::lock_guard lock(sessions_mutex_);
  for (const auto& s : sessions_)
    if (s->id() == id) return s.get();
  return nullptr;
}

bool Client::several_networks_open() const {
  std::lock_guard lock(sessions_mutex_);
  int open = 0;
  for (const auto& s : sessions_)
    if (s->conversations.head() && s->conversations.head()->window.load() != 0) ++open;
  return open > 1;
}

Session* Client::session_of_window(WindowId window) const {
  if (window == 0) return nullptr;
  for (Session* s : sessions())
    if (s->conversations.of_window(window)) return s;
  return nullptr;
}

void Client::renew_settings() {
  all_settings_.push_back(std::make_unique<Settings>());
  settings_.store(all_settings_.back().get());
}

void Client::set_front_end(std::unique_ptr<FrontEnd> front_end) {
  replaced_front_ends_.push_back(std::move(front_end_));
  front_end_ = std::move(front_end);
}

Client::~Client() = default;

Session& Client::renew_session() {
  // The old sessions end their connections, procedures and DCC workers
  // while they are still the ones they reach, then step aside for the new
  // one. They are kept, as replaced front ends are: a window, a dialog or a
  // queued message may still name one.
  for (Session* old : sessions()) {
    disconnect_from_server(*old);
    old->join_readers();
    old->scripts.wait_idle();
    old->stop_workers();
  }
  auto fresh = std::make_unique<Session>();
  Session& made = *fresh;
  std::lock_guard lock(sessions_mutex_);
  for (auto& old : sessions_) retired_sessions_.push_back(std::move(old));
  sessions_.clear();
  sessions_.push_back(std::move(fresh));
  first_session_.store(&made);
  return made;
}

Client& client() {
  // Built on first use and never destroyed: a reader still running while
  // the process exits (the display went away) must not meet a freed
  // session. Readers are joined on disconnect and by renew_session.
  static Client* const the_client = new Client;
  return *the_client;
}

FrontEnd& front_end() { return client().front_end(); }

bool several_networks_connected() {
  int connected = 0;
  for (Session* s : client().sessions())
    if (s->reader_id.load() != 0) ++connected;
  return connected > 1;
}

Settings& settings() { return client().settings(); }

namespace {

// Two names that would show alike or share a file name.
std::string name_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = (c == '.' || c == '/') ? '_' : text::lower(c);
  return key;
}

}  // namespace

std::string name_network(Session& session, std::string_view given) {
  const std::string base = text::visible_name(given, text::name_cap);
  if (base.empty()) return {};
  // Two readers naming their networks at once take turns.
  static std::mutex naming;
  std::lock_guard lock(naming);
  std::vector<std::string> taken;
  for (Session* other : client().sessions())
    if (other != &session) taken.push_back(name_key(network_name(*other)));
  std::string name = base;
  for (int n = 2; std::find(taken.begin(), taken.end(), name_key(name)) != taken.end(); ++n)
    name = base + " (" + std::to_string(n) + ")";
  session.network.set(name);
  session.named_by_server.store(true);
  return name;
}
