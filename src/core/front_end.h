#pragma once
// What the engine asks of the screen, in the engine's own terms: show this
// line in that window, open a window for this name, the connection is
// lost. The engine calls nothing else that draws. The Qt front end
// (windows/ui/qt_front_end.*) turns each call into the window messages of
// the platform layer; the recording front end (headless/) keeps them for
// tests, fuzzing and benchmarks, with no toolkit and no display.
//
// Calls under "any thread" may come from the reader, a DCC worker or the
// script thread and never wait for the user interface; those under
// "user-interface thread" come only from there (or, headless, from the
// thread that drives the session).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Session;
struct Conversation;

// A window as the engine knows it: the handle the front end gave it
// (0 = none).
using WindowId = std::uint32_t;

// Who asks for a window: windows the person opens come to the front with
// the keyboard focus; windows opened by something remote (a private
// message, a rejoin) open behind the window the person types in, marked
// unseen until they are first activated.
enum class Opener { person, remote };

// One line for a window's scrollback.
struct ShownLine {
  std::string text;             // the timestamp first when there is one
  std::size_t stamp_bytes = 0;  // leading bytes that are the timestamp
  bool emphasis = false;        // names the user or a highlight word
  bool mark_window = false;     // tell the window (unread mark, highlight beep)
  // Someone's words in a private conversation: like a highlight, worth a
  // desktop notification while the person looks elsewhere.
  bool to_me = false;
  int drop_oldest = 0;          // lines to remove from the top first
  int scroll_to = -1;           // show the line at this index (the newest); -1: do not scroll
};

// A line that waits for its window to open: shown through
// show_deferred_line once it is, stamped with the time it arrived, and with
// who said it when it is someone's words.
struct DeferredLine {
  int flag = 0;
  std::int64_t arrived = 0;
  std::string text;
  std::string speaker, said;
};

// A line as a window's scrollback holds it.
struct HeldLine {
  std::string text;             // the timestamp first when there is one
  std::size_t stamp_bytes = 0;  // leading bytes that are the timestamp
};

// Channel membership as a window's "Who is here" list and nick completion
// follow it.
enum class NickChange { add, remove, rename };

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // ---- any thread ----------------------------------------------------------
  virtual bool on_ui_thread() const = 0;
  // A line in an open window. `at_once` (user-interface thread only): shown
  // before the call returns; otherwise it queues behind earlier calls.
  virtual void show_line(WindowId window, ShownLine line, bool at_once) = 0;
  // A line for rec's window, which has been asked for and is not open yet.
  virtual void show_when_open(Conversation* rec, DeferredLine line) = 0;
  virtual void clear_window(WindowId window) = 0;
  // Asks the user interface to open the chat window of `name`.
  virtual void request_window(Session& session, std::string name, Opener by) = 0;
  // Closes a chat window as its Quit command does (kicked, join refused).
  virtual void quit_window(WindowId window) = 0;
  // Closes a window as its close button does; at once on the
  // user-interface thread when `at_once`.
  virtual void close_window(WindowId window, bool at_once) = 0;
  // The title of a chat window gets `suffix` (a topic, a DCC state).
  virtual void set_title_suffix(WindowId window, std::string suffix) = 0;
  // `text` is a nickname, or "old new" for a rename: in one channel's
  // window (none when `window` is 0), or in every channel (a rename, a quit).
  virtual void nick_list_changed(WindowId window, NickChange change, std::string text) = 0;
  virtual void nick_list_changed_everywhere(Session& session, NickChange change,
                                           std::string text) = 0;
  // The marks or details of people in `channel` changed (a mode, the end
  // of a names reply): what shows its people reads them again.
  virtual void channel_members_changed(Session& session, std::string channel) {
    (void)session;
    (void)channel;
  }
  // Someone's nickname changed; a private window follows it.
  virtual void nick_changed(Session& session, std::string old_nick, std::string new_nick) = 0;
  virtual void connection_lost(Session& session) = 0;
  virtual void server_named(Session& session, std::string host) = 0;
  // One channel of a LIST reply that passed the search.
  virtual void channel_list_line(Session& session, std::string line) = 0;
  // A DCC offer, encoded by encode_offer(): a file (`is_send`) or a chat.
  virtual void dcc_offer(Session& session, bool is_send, std::string encoded) = 0;
  // A DCC worker's running text for one item of its status dialog.
  virtual void dcc_status(WindowId dialog, int item, std::string text) = 0;
  // The URL List is open / gets an address.
  virtual bool url_list_open() const = 0;
  virtual void url_found(std::string address) = 0;
  // The Channel List is open on `session`'s channels.
  virtual bool channel_list_open(const Session& session) const = 0;
  // Replies for a channel's "Who is here" and Channel Options windows.
  virtual void who_entry(WindowId who, std::string entry) = 0;
  virtual void channel_modes(WindowId options, std::string modes) = 0;
  virtual void channel_topic(WindowId options, std::string topic) = 0;
  virtual void ban_entry(WindowId options, std::string entry) = 0;
  virtual void replay_debug_log() = 0;
  virtual void message_box(std::string text) = 0;
  // Asks the person a Yes/No question about `session`'s network, No being
  // the default answer; `answered` is called on the user-interface thread
  // with the answer, or never when there is none. The caller must not wait
  // for it without a bound.
  virtual void ask_yes_no(Session& session, std::string question,
                          std::function<void(bool)> answered) = 0;
  virtual void beep(int frequency_hz, int duration_ms) = 0;
  // The window holding the keyboard focus.
  virtual WindowId focused_window() const = 0;
  virtual bool window_exists(WindowId window) const = 0;

  // ---- user-interface thread -----------------------------------------------
  // Makes rec's chat window (rec->window is 0) and answers its handle.
  virtual WindowId create_chat_window(Conversation& rec, Opener by) = 0;
  // Brings an open chat window to the front.
  virtual void raise_window(WindowId window) = 0;
  // A chat window closed: its list windows go with it.
  virtual void chat_window_closed(Conversation& rec) = 0;
  virtual void window_list_changed() = 0;
  // A network added while the program runs gets its general window.
  virtual WindowId open_general_window(Session& session) = 0;
  // The windows' titles follow a change in how many networks are
  // connected, or in a network's name.
  virtual void networks_changed() = 0;
  // The saved channel names the Channel List starts with.
  virtual void preferred_channel(std::string name) = 0;
  // The lines a window's scrollback holds now, oldest first (/LASTLOG
  // searches them).
  virtual std::vector<HeldLine> window_lines(WindowId window) const {
    (void)window;
    return {};
  }
};

// The front end of the process (client().front_end()).
FrontEnd& front_end();
