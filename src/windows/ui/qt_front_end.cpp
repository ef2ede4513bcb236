#include "windows/ui/qt_front_end.h"
#include "windows/ui/message_boxes.h"

#include "windows/ui/notifier.h"

#include <QAbstractItemView>

#include <map>
#include <mutex>
#include <vector>

#include "common/text.h"
#include "core/client.h"
#include "dcc/ui/dcc_dialogs.h"
#include "lists/ui/channel_list_window.h"
#include "lists/ui/channel_options.h"
#include "resources/ids.h"
#include "windows/pm.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/nick_follow.h"
#include "windows/ui/ui_thread.h"
#include "windows/remote_windows.h"
#include "protocol/connection.h"
#include "windows/ui/line_model.h"
#include "windows/ui/pm_internal.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/typing_strip.h"
#include "config/ui/general_window.h"

namespace {

// Lines waiting for their window, kept under a lock while the message that
// shows them carries only their number.
struct ConversationRef {
  std::uint32_t session = 0;
  std::uint32_t number = 0;
};

class WaitingLines {
 public:
  // Keeps `line` for `rec`; answers the number the message carries.
  std::uint64_t keep(const Conversation& rec, DeferredLine line) {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = ++last_;
    lines_.emplace(number, std::make_pair(ConversationRef{rec.session.id(), rec.number}, std::move(line)));
    return number;
  }
  // The line kept as `number` with its record's param; false when there is none.
  bool take(std::uint64_t number, ConversationRef& rec, DeferredLine& line) {
    std::lock_guard lock(mutex_);
    auto it = lines_.find(number);
    if (it == lines_.end()) return false;
    rec = it->second.first;
    line = std::move(it->second.second);
    lines_.erase(it);
    return true;
  }

 private:
  std::mutex mutex_;
  std::uint64_t last_ = 0;
  // The record by its network's id and its number there, never its address.
  std::map<std::uint64_t, std::pair<ConversationRef, DeferredLine>> lines_;
};

// What concerns a network runs later on the user-interface thread for the
// network by its id, never its address: a call that outlives its network
// (replaced since) does nothing rather than touch a freed object.
void for_network(Session& session, std::function<void(Session&)> call, std::size_t bytes = 0) {
  ui::post([id = session.id(), call = std::move(call)] {
    if (Session* network = client().session_by_id(id)) call(*network);
  }, bytes);
}

int nick_action(NickChange change) {
  switch (change) {
    case NickChange::add:
      return ids::nick_add;
    case NickChange::rename:
      return ids::nick_rename;
    case NickChange::remove:
      break;
  }
  return ids::nick_remove;
}

class QtFrontEnd final : public FrontEnd {
 public:
  bool on_ui_thread() const override { return pm::on_ui_thread(); }

  // Made at its first use, on the user-interface thread, once the
  // application exists.
  Notifier& notifier() {
    if (!notifier_) use_notifier(std::make_unique<Notifier>());
    return *notifier_;
  }
  void use_notifier(std::unique_ptr<Notifier> notifier) {
    notifier_ = std::move(notifier);
    notifier_->on_chosen([this](WindowId window) {
      if (pm::is_window(window)) raise_window(window);
    });
  }

  // The line goes to the scrollback of the conversation's window, which
  // keeps its own number of lines and decides whether to scroll; a line
  // the window marks (unread, a highlight) goes to the window too.
  void show_line(const Conversation& conversation, ShownLine line, bool at_once) override {
    const WindowId window = conversation.window.load();
    const pm::HWND list = pm::window_from_id(window, ids::ctl_scrollback);
    if (list == 0) return;
    // The messages of one line go as one step, or are sent one by one.
    thread_local std::vector<pm::Post> posts;
    auto add = [&](pm::HWND to, std::uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2 = 0,
                   std::string t = {}) {
      posts.push_back(pm::Post{to, pm::Msg{msg, mp1, mp2, std::move(t)}});
    };
    // A line for the person goes to the window with its text too, for a
    // desktop notification.
    const bool for_person = line.mark_window && (line.emphasis || line.to_me);
    std::string told = for_person ? line.text.substr(line.stamp_bytes) : std::string();
    add(list, pm::LM_APPENDLINE, 0,
        pm::lif_stamp(line.stamp_bytes) | (line.emphasis ? pm::LIF_EMPHASIS : 0) |
            pm::lif_speaker(line.speaker_at, line.speaker_bytes),
        std::move(line.text));
    if (line.mark_window)
      add(window, ids::msg_line_shown, (line.emphasis ? 1 : 0) | (line.to_me ? 2 : 0), 0,
          std::move(told));
    if (!at_once) {
      pm::post_all(posts);
      return;
    }
    for (pm::Post& p : posts) pm::send(p.window, p.msg);
    posts.clear();
  }

  void show_when_open(const Conversation& conversation, DeferredLine line) override {
    const std::uint64_t number = waiting_.keep(conversation, std::move(line));
    ui::post([number] {
      if (auto* qt = dynamic_cast<QtFrontEnd*>(&client().front_end())) qt->show_waiting_line(number);
    });
  }

  // The main frame shows a line that waited for its window.
  void show_waiting_line(std::uint64_t number) {
    ConversationRef ref;
    DeferredLine line;
    if (!waiting_.take(number, ref, line)) return;
    // A line of a network replaced since it waited is dropped with it.
    Session* network = client().session_by_id(ref.session);
    if (Conversation* rec = network ? network->conversations.at(ref.number) : nullptr)
      show_deferred_line(rec, std::move(line));
  }

  void clear_window(const Conversation& conversation) override {
    pm::post(scrollback_of(conversation), pm::LM_DELETEALL);
  }

  // Asked by the reader thread or a script (a rejoin, a remote request):
  // the window opens behind the one the person types in. One the server's
  // own event asks for counts against the remote limit.
  void request_window(Session& session, std::string name, Opener by) override {
    const std::size_t bytes = name.size();
    for_network(session, [name = std::move(name), by](Session& network) {
      if (by == Opener::remote)
        open_requested_window(network, name);
      else
        open_chat_window(network, name, Opener::remote);
    }, bytes);
  }

  void quit_window(const Conversation& conversation) override {
    pm::post(conversation.window.load(), pm::WM_COMMAND, ids::cmd_quit);
  }

  void close_window(const Conversation& conversation, bool at_once) override {
    const WindowId window = conversation.window.load();
    if (at_once)
      pm::send(window, pm::WM_CLOSE);
    else
      pm::post(window, pm::WM_CLOSE);
  }

  void set_title_suffix(const Conversation& conversation, std::string suffix) override {
    pm::post(conversation.window.load(), ids::msg_title_suffix, 0, 0, std::move(suffix));
  }

  void nick_list_changed(const Conversation& channel, NickChange change, std::string text) override {
    pm::post(channel.window.load(), ids::msg_nick_list, nick_action(change), 0, std::move(text));
  }

  void nick_list_changed_everywhere(Session& session, NickChange, std::string) override {
    for_network(session, [](Session& network) { refresh_who_is_here(network, nullptr); });
  }

  void channel_members_changed(Session& session, std::string channel) override {
    const std::size_t bytes = channel.size();
    for_network(session, [channel = std::move(channel)](Session& network) {
      if (Conversation* rec = network.conversations.find(channel)) refresh_who_is_here(network, rec);
    }, bytes);
  }

  void nick_changed(Session& session, std::string old_nick, std::string new_nick) override {
    std::string old_new = old_nick + " " + new_nick;
    const std::size_t bytes = old_new.size();
    for_network(session, [old_new = std::move(old_new)](Session& network) {
      apply_nick_change(network, old_new);
    }, bytes);
  }

  void typing_changed(const Conversation& conversation, std::vector<std::string> typists) override {
    // By the network's id and the record's number: the call may outlive
    // the network.
    const std::uint32_t id = conversation.session.id(), number = conversation.number;
    auto show = [id, number, typists = std::move(typists)] {
      Session* s = client().session_by_id(id);
      if (const Conversation* rec = s ? s->conversations.at(number) : nullptr) show_typing(*rec, typists);
    };
    if (pm::on_ui_thread())
      show();
    else
      pm::detail::call_on_ui_thread(std::move(show));
  }

  void connection_lost(Session& session) override {
    for_network(session, [](Session& network) {
      retitle_windows();
      after_connection_lost(network);
    });
  }

  void server_named(Session& session, std::string host) override {
    // Named on connecting (user-interface thread): the general window's
    // title follows at once; a name the server gives later follows through
    // the main frame.
    Conversation* head = session.conversations.head();
    if (on_ui_thread() && head && !client().several_networks_open())
      pm::set_window_text(head->window.load(), host);
    for_network(session, [](Session&) { retitle_windows(); });
  }

  void channel_list_line(Session& session, std::string line) override {
    const std::size_t bytes = line.size();
    for_network(session, [line = std::move(line)](Session& network) mutable {
      // The answer to a LIST typed in a window opens the Channel List,
      // rather than going nowhere; once closed, the list stays closed.
      if (network.list_typed.exchange(false) && !front_end().channel_list_open(network))
        show_channel_list(network);
      print_chan(network, std::move(line));
    }, bytes);
  }

  void dcc_offer(Session& session, bool is_send, std::string encoded) override {
    const std::size_t bytes = encoded.size();
    for_network(session, [is_send, encoded = std::move(encoded)](Session& network) {
      dcc_offer_arrived(network, is_send, encoded);
    }, bytes);
  }

  void dcc_status(WindowId dialog, int item, std::string text) override {
    post_dcc_status(dialog, item, std::move(text));
  }

  // Addresses are collected all the time: the URL List opened later shows
  // the last ones of the run.
  bool url_list_open() const override { return true; }

  void url_found(std::string address) override { collect_address(std::move(address)); }

  bool channel_list_open(const Session& session) const override {
    const Session* listed = listed_network.load();
    return hwndListDlg.load() != 0 && &session == (listed ? listed : &client().session());
  }

  // A WHO reply has reached the model: the list shows the person's
  // details from there, never the reply's raw line.
  void who_entry(const Conversation& channel, std::string) override {
    if (channel.who_window.load() != 0) channel_members_changed(channel.session, channel.name);
  }

  void channel_modes(const Conversation& channel, std::string modes) override {
    post_channel_modes(channel.options_window.load(), std::move(modes));
  }

  void channel_topic(const Conversation& channel, std::string topic) override {
    post_channel_topic(channel.options_window.load(), std::move(topic));
  }

  void ban_entry(const Conversation& channel, std::string entry) override {
    post_ban_entry(channel.options_window.load(), std::move(entry));
  }

  // The command reaches the network's general window, which starts the
  // replay for its network.
  void replay_debug_log(Session& session) override {
    pm::post(session.conversations.general().window.load(), pm::WM_COMMAND, ids::cmd_debug_replay);
  }

  void message_box(std::string text) override { ui::display_message(text); }

  void ask_yes_no(Session&, std::string question, std::function<void(bool)> answered) override {
    // Asked after the messages being delivered now, as a chat offer is: a
    // question's own loop would deliver later messages ahead of them. The
    // reader asks it, and what it built (the question, the answer's
    // callback) reaches the user-interface thread under the platform
    // layer's lock, not through Qt's queue alone.
    pm::call_later([question = std::move(question), answered = std::move(answered)] {
      answered(ui::ask(nullptr, question, "Zolvo", /*no_by_default=*/true));
    });
  }

  void beep(int frequency_hz, int duration_ms) override { pm::beep(frequency_hz, duration_ms); }

  WindowId focused_window() const override { return pm::focus_window(); }

  bool window_exists(WindowId window) const override { return pm::is_window(window); }

  WindowId create_chat_window(Conversation& rec, Opener by) override {
    return make_chat_window(rec, by);
  }

  void raise_window(WindowId window) override {
    pm::set_window_pos(window, {}, pm::SWP_RESTORE | pm::SWP_ZORDER | pm::SWP_ACTIVATE);
  }

  void chat_window_closed(Conversation& rec) override {
    if (pm::HWND who = rec.who_window.load()) pm::destroy_window(who);
    if (pm::HWND opt = rec.options_window.load()) pm::destroy_window(opt);
  }

  void window_list_changed() override {
    if (TaskLstDlg != 0 && hwndChatDlg != 0)
      pm::send(hwndChatDlg, ids::msg_refresh_window_list, ids::nick_remove, 0);
  }

  WindowId open_general_window(Session& session) override { return make_general_window(session); }

  void networks_changed() override { ui::post([] { retitle_windows(); }); }

  void preferred_channel(std::string name) override {
    add_preferred_channel(hwndListDlg.load(), std::move(name));
  }

  std::vector<HeldLine> window_lines(const Conversation& conversation) const override {
    std::vector<HeldLine> held;
    auto* view = qobject_cast<QAbstractItemView*>(pm::widget_of(scrollback_of(conversation)));
    const auto* lines = view ? qobject_cast<const LineModel*>(view->model()) : nullptr;
    if (!lines) return held;
    held.reserve(std::size_t(lines->count()));
    for (int i = 0; i < lines->count(); ++i)
      if (const LineModel::Item* item = lines->item(i))
        held.push_back({item->text, item->stamp, item->speaker_at, item->speaker_bytes});
    return held;
  }


 private:
  static pm::HWND scrollback_of(const Conversation& conversation) {
    return pm::window_from_id(conversation.window.load(), ids::ctl_scrollback);
  }

  std::unique_ptr<Notifier> notifier_;
  WaitingLines waiting_;
};

}  // namespace

std::unique_ptr<FrontEnd> make_qt_front_end() { return std::make_unique<QtFrontEnd>(); }

Notifier* desktop_notifier() {
  auto* qt = dynamic_cast<QtFrontEnd*>(&client().front_end());
  return qt ? &qt->notifier() : nullptr;
}

void use_desktop_notifier(std::unique_ptr<Notifier> notifier) {
  if (auto* qt = dynamic_cast<QtFrontEnd*>(&client().front_end())) qt->use_notifier(std::move(notifier));
}

void use_qt_front_end() {
  if (dynamic_cast<QtFrontEnd*>(&client().front_end())) return;
  client().set_front_end(make_qt_front_end());
}
