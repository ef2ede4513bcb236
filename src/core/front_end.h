#pragma once
// What the engine asks of the screen, in the engine's own terms: this line
// for that conversation, open a window for this name, the connection is
// lost. The engine calls nothing else that draws. The Qt front end
// (windows/ui/qt_front_end.*) turns each call into the window messages of
// the platform layer; the recording front end (headless/) keeps them for
// tests, fuzzing and benchmarks, with no toolkit and no display.
//
// A conversation is named by its record (`const Conversation&`): records
// live as long as their session, so the reference is good for the call;
// the front end reads what it needs from it then (the window that shows
// it) and keeps only ids (the session's id and the record's number) for
// anything it does later. How many lines a scrollback keeps, and whether
// it follows the newest, are the front end's.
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

// A window as the engine knows it: the id the front end gave it
// (0 = none).
using WindowId = std::uint32_t;

// Who asks for a window: windows the person opens come to the front with
// the keyboard focus; windows opened by something remote (a private
// message, a rejoin) open behind the window the person types in, marked
// unseen until they are first activated.
enum class Opener { person, remote };

// One line for a conversation's scrollback, formatted and styled.
struct ShownLine {
  std::string text;             // the timestamp first when there is one
  std::size_t stamp_bytes = 0;  // leading bytes that are the timestamp
  // Where the nickname of the person who spoke, or whom the line is
  // about, stands in `text` (bytes; speaker_bytes 0: nobody), so that a
  // command on the line's person never reads the text back.
  std::size_t speaker_at = 0, speaker_bytes = 0;
  bool emphasis = false;        // names the user or a highlight word
  bool mark_window = false;     // tell the window (unread mark, highlight beep)
  // Someone's words in a private conversation: like a highlight, worth a
  // desktop notification while the person looks elsewhere.
  bool to_me = false;
};

// A line that waits for its window to open: shown through
// show_deferred_line once it is, stamped with the time it arrived, and with
// who said it when it is someone's words.
struct DeferredLine {
  int flag = 0;
  std::int64_t arrived = 0;
  std::string text;
  std::string speaker, said;
  // Who the line is from or about, and where in `text` (see ShownLine).
  std::string person;
  std::size_t person_at = 0;
};

// A line as a window's scrollback holds it.
struct HeldLine {
  std::string text;             // the timestamp first when there is one
  std::size_t stamp_bytes = 0;  // leading bytes that are the timestamp
  std::size_t speaker_at = 0, speaker_bytes = 0;  // the line's person (see ShownLine)
};

// Channel membership as a window's "Who is here" list and nick completion
// follow it.
enum class NickChange { add, remove, rename };

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // ---- any thread ----------------------------------------------------------
  virtual bool on_ui_thread() const = 0;
  // A line for a conversation whose window is open. `at_once`
  // (user-interface thread only): shown before the call returns; otherwise
  // it queues behind earlier calls.
  virtual void show_line(const Conversation& conversation, ShownLine line, bool at_once) = 0;
  // A line for a conversation whose window has been asked for and is not
  // open yet: handed back to show_deferred_line once it is.
  virtual void show_when_open(const Conversation& conversation, DeferredLine line) = 0;
  // The conversation's scrollback is emptied.
  virtual void clear_window(const Conversation& conversation) = 0;
  // Asks the user interface to open the chat window of `name`.
  virtual void request_window(Session& session, std::string name, Opener by) = 0;
  // Closes a chat window as its Quit command does (kicked, join refused).
  virtual void quit_window(const Conversation& conversation) = 0;
  // Closes a window as its close button does; at once on the
  // user-interface thread when `at_once`.
  virtual void close_window(const Conversation& conversation, bool at_once) = 0;
  // The title of a chat window gets `suffix` (a topic, a DCC state).
  virtual void set_title_suffix(const Conversation& conversation, std::string suffix) = 0;
  // `text` is a nickname, or "old new" for a rename: in one channel's
  // window, or in every channel (a rename, a quit).
  virtual void nick_list_changed(const Conversation& channel, NickChange change,
                                 std::string text) = 0;
  virtual void nick_list_changed_everywhere(Session& session, NickChange change,
                                           std::string text) = 0;
  // The marks or details of people in `channel` changed (a mode, the end
  // of a names reply): what shows its people reads them again.
  virtual void channel_members_changed(Session& session, std::string channel) {
    (void)session;
    (void)channel;
  }
  // Who is typing in `conversation` (a channel, or the person of a
  // private window) changed: `typists` are their nicknames, none when
  // nobody types there any more. A passing indicator, never a line.
  virtual void typing_changed(const Conversation& conversation, std::vector<std::string> typists) {
    (void)conversation;
    (void)typists;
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
  // Replies for a channel's "Who is here" and Channel Options windows
  // (Conversation::who_window, options_window), while they are open.
  virtual void who_entry(const Conversation& channel, std::string entry) = 0;
  virtual void channel_modes(const Conversation& channel, std::string modes) = 0;
  virtual void channel_topic(const Conversation& channel, std::string topic) = 0;
  virtual void ban_entry(const Conversation& channel, std::string entry) = 0;
  // Replays the debug log as `session`'s lines.
  virtual void replay_debug_log(Session& session) = 0;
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
  // The lines the conversation's scrollback holds now, oldest first
  // (/LASTLOG searches them).
  virtual std::vector<HeldLine> window_lines(const Conversation& conversation) const {
    (void)conversation;
    return {};
  }
};

// The front end of the process (client().front_end()).
FrontEnd& front_end();
