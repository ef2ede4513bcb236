#include "windows/ui/qt_front_end.h"
#include "windows/ui/message_boxes.h"

#include "windows/ui/notifier.h"

#include <QAbstractItemView>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "common/text.h"
#include "core/client.h"
#include "dcc/ui/dcc_dialogs.h"
#include "lists/ui/channel_list_window.h"
#include "lists/ui/channel_options.h"
#include "windows/ui/command_ids.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/chat_commands.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/nick_follow.h"
#include "windows/ui/ui_thread.h"
#include "windows/remote_windows.h"
#include "protocol/connection.h"
#include "windows/ui/line_model.h"
#include "windows/ui/one_window.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/text_codec.h"
#include "windows/ui/typing_strip.h"
#include "windows/ui/ui_windows.h"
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
// The call is held in the queued call itself, so a LIST line or a rename
// on its way allocates nothing more.
template <class Call>
void for_network(Session& session, Call call, std::size_t bytes = 0) {
  ui::post([id = session.id(), call = std::move(call)]() mutable {
    if (Session* network = client().session_by_id(id)) call(*network);
  }, bytes);
}

class QtFrontEnd final : public FrontEnd {
 public:
  bool on_ui_thread() const override { return ui::on_ui_thread(); }

  UiWindows& windows() { return windows_; }

  // Made at its first use, on the user-interface thread, once the
  // application exists.
  Notifier& notifier() {
    if (!notifier_) use_notifier(std::make_unique<Notifier>());
    return *notifier_;
  }
  void use_notifier(std::unique_ptr<Notifier> notifier) {
    notifier_ = std::move(notifier);
    notifier_->on_chosen([this](WindowId window) {
      if (ui::exists(window)) raise_window(window);
    });
  }

  // The line goes to the scrollback of the conversation's window, which
  // keeps its own number of lines and decides whether to scroll; a line
  // the window marks (unread, a highlight) is marked there in the same
  // call, so nothing posted comes between them.
  void show_line(const Conversation& conversation, ShownLine line, bool at_once) override {
    const WindowId window = conversation.window.load();
    // A window gone by the time the call would run drops it there.
    if (window == 0) return;
    const LineLook look{line.emphasis, line.stamp_bytes, line.speaker_at, line.speaker_bytes};
    const bool mark = line.mark_window, highlight = line.emphasis, to_me = line.to_me;
    // A line for the person goes to the window with its text too, for a
    // desktop notification.
    std::string told = mark && (highlight || to_me) ? line.text.substr(line.stamp_bytes) : std::string();
    const std::size_t bytes = line.text.size() + told.size();
    auto show = [window, text = std::move(line.text), look, mark, highlight, to_me,
                 told = std::move(told)]() mutable {
      ChatWindow* chat = ChatWindow::of(window);
      if (!chat) return;
      chat->append_line(std::move(text), look);
      if (mark) chat->line_shown(highlight, to_me, told);
    };
    if (at_once)
      show();
    else
      ui::post(window, std::move(show), bytes);
  }

  void show_when_open(const Conversation& conversation, DeferredLine line) override {
    const std::uint64_t number = waiting_.keep(conversation, std::move(line));
    ui::post([number] {
      if (auto* qt = dynamic_cast<QtFrontEnd*>(&client().front_end())) qt->show_waiting_line(number);
    });
  }

  // Shows a line that waited for its window.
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
    const WindowId window = conversation.window.load();
    ui::post(window, [window] {
      if (ChatWindow* chat = ChatWindow::of(window)) chat->clear_lines();
    });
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
    const WindowId window = conversation.window.load();
    ui::post(window, [window] { chat_command(window, ids::cmd_quit); });
  }

  // Closing a chat window is quitting it, as its close button does.
  void close_window(const Conversation& conversation, bool at_once) override {
    const WindowId window = conversation.window.load();
    if (at_once) {
      if (ui::exists(window)) chat_command(window, ids::cmd_quit);
      return;
    }
    quit_window(conversation);
  }

  void set_title_suffix(const Conversation& conversation, std::string suffix) override {
    const WindowId window = conversation.window.load();
    const std::size_t bytes = suffix.size();
    ui::post(window, [window, suffix = std::move(suffix)] {
      if (ChatWindow* chat = ChatWindow::of(window)) chat->set_title_suffix(suffix);
    }, bytes);
  }

  void nick_list_changed(const Conversation& channel, NickChange, std::string) override {
    const WindowId window = channel.window.load();
    ui::post(window, [window] {
      if (ChatWindow* chat = ChatWindow::of(window)) chat->members_changed();
    });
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
    if (ui::on_ui_thread())
      show();
    else
      ui::call_later(std::move(show));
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
    // a queued call.
    Conversation* head = session.conversations.head();
    if (on_ui_thread() && head && !client().several_networks_open())
      if (QWidget* general = ui::window(head->window.load()))
        general->setWindowTitle(decode_for_display(host));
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
    const Session* listed = windows_.listed_network.load();
    return windows_.channel_list.load() != 0 && &session == (listed ? listed : &client().session());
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
    const WindowId general = session.conversations.general().window.load();
    ui::post(general, [general] { chat_command(general, ids::cmd_debug_replay); });
  }

  void message_box(std::string text) override { ui::display_message(text); }

  void ask_yes_no(Session&, std::string question, std::function<void(bool)> answered) override {
    // Asked after the messages being delivered now, as a chat offer is: a
    // question's own loop would deliver later messages ahead of them. The
    // reader asks it, and what it built (the question, the answer's
    // callback) reaches the user-interface thread under the platform
    // layer's lock, not through Qt's queue alone.
    ui::call_later([question = std::move(question), answered = std::move(answered)] {
      answered(ui::ask(nullptr, question, "Zolvo", /*no_by_default=*/true));
    });
  }

  // The desktop's own bell: it has no pitch or length to set.
  void beep(int, int) override {
    ui::call_later([] { QApplication::beep(); });
  }

  WindowId focused_window() const override { return ui::focused_window(); }

  bool window_exists(WindowId window) const override { return ui::exists(window); }

  WindowId create_chat_window(Conversation& rec, Opener by) override {
    return make_chat_window(rec, by);
  }

  // Restored, raised and given the keyboard where it is (a page of the
  // one window becomes the one shown); a hidden window stays hidden.
  void raise_window(WindowId window) override {
    QWidget* w = ui::window(window);
    if (!w) return;
    if (one_window::docks(w)) {
      one_window::place(w, one_window::Bring::forward);
      return;
    }
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->raise();
    w->activateWindow();
  }

  void chat_window_closed(Conversation& rec) override {
    if (WindowId who = rec.who_window.load()) ui::discard(who);
    if (WindowId opt = rec.options_window.load()) ui::discard(opt);
  }

  void window_list_changed() override { refresh_open_window_list(); }

  WindowId open_general_window(Session& session) override { return make_general_window(session); }

  void networks_changed() override { ui::post([] { retitle_windows(); }); }

  void preferred_channel(std::string name) override {
    add_preferred_channel(windows_.channel_list.load(), std::move(name));
  }

  std::vector<HeldLine> window_lines(const Conversation& conversation) const override {
    std::vector<HeldLine> held;
    const ChatWindow* chat = ChatWindow::of(conversation.window.load());
    if (!chat) return held;
    const LineModel* lines = chat->lines();
    held.reserve(std::size_t(lines->count()));
    for (int i = 0; i < lines->count(); ++i)
      if (const LineModel::Item* item = lines->item(i))
        held.push_back({item->text, item->stamp, item->speaker_at, item->speaker_bytes});
    return held;
  }


 private:
  UiWindows windows_;
  std::unique_ptr<Notifier> notifier_;
  WaitingLines waiting_;
};

}  // namespace

std::unique_ptr<FrontEnd> make_qt_front_end() { return std::make_unique<QtFrontEnd>(); }

Notifier* desktop_notifier() {
  auto* qt = dynamic_cast<QtFrontEnd*>(&client().front_end());
  return qt ? &qt->notifier() : nullptr;
}

UiWindows& ui_windows() {
  auto* qt = dynamic_cast<QtFrontEnd*>(&client().front_end());
  if (!qt) {
    std::fputs("zolvo: the user interface's windows are asked for before its front end is installed\n", stderr);
    std::abort();
  }
  return qt->windows();
}

void use_desktop_notifier(std::unique_ptr<Notifier> notifier) {
  if (auto* qt = dynamic_cast<QtFrontEnd*>(&client().front_end())) qt->use_notifier(std::move(notifier));
}

void use_qt_front_end() {
  if (dynamic_cast<QtFrontEnd*>(&client().front_end())) return;
  client().set_front_end(make_qt_front_end());
}
