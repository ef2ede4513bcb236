#pragma once
// A front end without a screen, for tests, fuzzing and benchmarks: it keeps
// what the engine asked for, gives windows ids of its own, and keeps
// each window's lines as a scrollback would: at most scrollback_lines, the
// oldest going first. Work that belongs to the
// user-interface thread (opening a window someone asked for, a line that
// waits for it) is done at once on the thread that built the front end,
// and queued from any other thread until that thread calls deliver().
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/front_end.h"

class RecordingFrontEnd final : public FrontEnd {
 public:
  // One call as kept: its name ("line", "open", "nick_everywhere", ...),
  // the window it concerns and its text.
  struct Call {
    std::string what;
    WindowId window = 0;
    std::string text;
  };

  RecordingFrontEnd();

  // Makes the session's general window, as start-up does.
  WindowId open_general_window(Session& session) override;
  // Runs the work queued by other threads, in order.
  void deliver();
  // Forgets the calls kept so far (the windows and their lines stay).
  void clear_calls();
  // While off, only windows and their lines are kept (for fuzzing and
  // benchmarks).
  void keep_calls(bool on);

  std::vector<Call> calls() const;
  std::vector<Call> calls(const std::string& what) const;
  // The lines of a window, oldest first, without their timestamps.
  std::vector<std::string> lines(WindowId window) const;
  // The same lines as a scrollback holds them, timestamps included.
  std::vector<std::string> stamped_lines(WindowId window) const;
  // The nickname each line names as its person (ShownLine's speaker span;
  // empty for a line about nobody), oldest first.
  std::vector<std::string> speakers(WindowId window) const;
  // While on, windows asked for (request_window) are only recorded, as the
  // Qt front end's queued calls that have not run yet would leave them.
  void hold_requests(bool on);
  // The window that focused_window() answers (0: none).
  void set_focused(WindowId window);
  // Whether channel_list_open() says a Channel List is open.
  void set_channel_list_open(bool open);
  bool is_open(WindowId window) const;
  // How the person answers ask_yes_no (recorded as "ask" with the
  // question), where the user-interface thread would: No (the default
  // button) unless set, or never.
  enum class Answer { yes, no, never };
  void answer_questions(Answer answer);

  // ---- FrontEnd ----
  bool on_ui_thread() const override;
  void show_line(const Conversation& conversation, ShownLine line, bool at_once) override;
  void show_when_open(const Conversation& conversation, DeferredLine line) override;
  void clear_window(const Conversation& conversation) override;
  void request_window(Session& session, std::string name, Opener by) override;
  void quit_window(const Conversation& conversation) override;
  void close_window(const Conversation& conversation, bool at_once) override;
  void set_title_suffix(const Conversation& conversation, std::string suffix) override;
  void nick_list_changed(const Conversation& channel, NickChange change, std::string text) override;
  void nick_list_changed_everywhere(Session& session, NickChange change,
                                   std::string text) override;
  void nick_changed(Session& session, std::string old_nick, std::string new_nick) override;
  // Recorded as "typing" for the conversation's window, the names
  // blank-separated; typing() answers what the window shows now.
  void typing_changed(const Conversation& conversation, std::vector<std::string> typists) override;
  std::vector<std::string> typing(WindowId window) const;
  void connection_lost(Session& session) override;
  void server_named(Session& session, std::string host) override;
  void channel_list_line(Session& session, std::string line) override;
  void dcc_offer(Session& session, bool is_send, std::string encoded) override;
  void dcc_status(WindowId dialog, int item, std::string text) override;
  bool url_list_open() const override { return false; }
  void url_found(std::string address) override;
  bool channel_list_open(const Session&) const override;
  void who_entry(const Conversation& channel, std::string entry) override;
  void channel_modes(const Conversation& channel, std::string modes) override;
  void channel_topic(const Conversation& channel, std::string topic) override;
  void ban_entry(const Conversation& channel, std::string entry) override;
  void replay_debug_log(Session& session) override;
  void message_box(std::string text) override;
  void ask_yes_no(Session& session, std::string question,
                  std::function<void(bool)> answered) override;
  void beep(int frequency_hz, int duration_ms) override;
  WindowId focused_window() const override;
  bool window_exists(WindowId window) const override { return is_open(window); }
  WindowId create_chat_window(Conversation& rec, Opener by) override;
  void raise_window(WindowId window) override;
  void chat_window_closed(Conversation& rec) override;
  void window_list_changed() override;
  void networks_changed() override {}
  void preferred_channel(std::string name) override;
  std::vector<HeldLine> window_lines(const Conversation& conversation) const override;

 private:
  void record(const char* what, WindowId window, std::string text);
  // Runs `work` now on the front end's own thread, or queues it.
  void on_own_thread(std::function<void()> work);
  // Closes a chat window as its close button does; a general window
  // stays, as leaving a network is the person's to confirm.
  void dismiss(WindowId window);

  const std::thread::id own_thread_;
  mutable std::mutex mutex_;
  bool keep_calls_ = true;
  std::vector<Call> calls_;
  struct Line {
    std::string text;          // as shown, the timestamp first
    std::size_t stamp_bytes;   // leading bytes that are the timestamp
    std::size_t speaker_at, speaker_bytes;
  };
  std::map<WindowId, std::deque<Line>> windows_;  // open windows and their lines
  std::map<WindowId, std::vector<std::string>> typing_;  // who types in each window
  bool hold_requests_ = false;
  WindowId focused_ = 0;
  bool channel_list_open_ = false;
  Answer answer_ = Answer::no;
  WindowId next_window_ = 1;
  std::vector<std::function<void()>> queued_;
};
