#pragma once
// The process: what exists once however many networks the user is on (the
// settings, the scripts, the ident responder) and the sessions.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "config/logging.h"
#include "config/rexx.h"
#include "config/settings.h"
#include "core/front_end.h"
#include "core/session.h"
#include "windows/history.h"
#include "windows/remote_windows.h"

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The first network: the one the program starts with, and the one the
  // program's own lines go to when no network is named.
  Session& session() { return *first_session_.load(); }
  // Another network, with a general window of its own once the front end
  // has opened it. Sessions stay for the rest of the run.
  Session& add_session();
  // Every network, the first one first (a snapshot: a session added
  // meanwhile is not in it).
  std::vector<Session*> sessions() const;
  // The network whose general window or chat window is `window`; nullptr when
  // none is.
  Session* session_of_window(WindowId window) const;
  // The session whose id() is `id`; nullptr for one replaced by
  // renew_session, or none.
  Session* session_by_id(std::uint32_t id) const;
  // More than one network has its general window open: titles and messages
  // then name the network.
  bool several_networks_open() const;
  // One new, empty session in place of all of them (each ends its
  // connection, procedures and DCC workers first; the objects are kept).
  // Tests start each case this way.
  Session& renew_session();

  // The settings of the run. Tests start each case on fresh ones; a set
  // replaced is kept, as a front end is.
  Settings& settings() { return *settings_.load(); }
  void renew_settings();

  // The ident responder's thread number; 0 while none runs.
  std::atomic<unsigned> ident_thread_id{0};
  // How long a connection to the responder may take to ask its question
  // before it is closed unanswered, in milliseconds (connections are served
  // side by side, so a slow one delays no other).
  std::atomic<int> ident_question_ms{10'000};
  // How long a reader waits for the person to allow a SASL password over a
  // connection without TLS, in milliseconds; no answer by then is No.
  std::atomic<int> sasl_question_ms{60'000};
  // Listening DCC sockets bind to every address; tests and benchmarks keep
  // them on the loopback interface.
  std::atomic<bool> dcc_loopback_only{false};
  // Set by the fuzz targets: every DCC worker ends at once, opening
  // nothing, whatever an input asks for.
  std::atomic<bool> dcc_sockets_off{false};

  // How lines go out to servers: a burst of `send_burst`, then one every
  // `send_interval_ms` (a burst of 0: unpaced, as tests that are not
  // about the pace run). Read when a connection opens.
  std::atomic<int> send_burst{5};
  std::atomic<int> send_interval_ms{2000};
  SendQueue::Pace server_pace() const {
    return {send_burst.load(), std::chrono::milliseconds(send_interval_ms.load())};
  }

  // The script triggers and aliases, and the typed-line history.
  ScriptLists script_lists;
  History history;
  // New windows something remote opens, counted over all networks.
  RemoteWindowGate remote_windows;
  // The numbers reader threads take (never 0, never reused soon).
  std::atomic<unsigned> last_thread_number{0};
  // The ident responder's listening socket (-1: none) and the number of a
  // responder asked to stop (0: none).
  std::mutex ident_mutex;
  int ident_listener = -1;
  unsigned ident_stop_id = 0;
  // Where DCC workers' offers go instead of the command interpreter (a
  // test or benchmark takes them); nullptr: the interpreter.
  std::atomic<void (*)(const std::string&)> dcc_command_sink{nullptr};
  // The chat font's average character width in pixels, as the windows
  // measured it.
  std::atomic<int> char_width{6};
  // The conversation logs: one line written whole at a time, and the files
  // and folders already told as failing.
  LogState logs;
  // A sound player started by the program is still running: requests
  // that come meanwhile are skipped, so a flood of sounds starts one
  // player, not one each.
  std::atomic<bool> sound_playing{false};

  // The screen the engine reports to: until one is set, nothing is shown.
  FrontEnd& front_end() { return *front_end_; }
  // Installs the front end before any session starts its threads (the Qt
  // one at start-up, a recording one in tests). One replaced is kept, so a
  // thread still holding it never meets a freed object.
  void set_front_end(std::unique_ptr<FrontEnd> front_end);

 private:
  mutable std::mutex sessions_mutex_;
  std::vector<std::unique_ptr<Session>> sessions_;
  std::atomic<Session*> first_session_{nullptr};
  std::vector<std::unique_ptr<Session>> retired_sessions_;  // tests replace sessions
  std::atomic<Settings*> settings_;
  std::vector<std::unique_ptr<Settings>> all_settings_;
  std::unique_ptr<FrontEnd> front_end_;
  std::vector<std::unique_ptr<FrontEnd>> replaced_front_ends_;
};

// The one client of the process.
Client& client();
// Whether more than one network is connected (or connecting) now: the
// windows then name their network.
bool several_networks_connected();
// Names `session` after the NETWORK its server gave: the name as
// text::visible_name keeps it, with " (2)", " (3)" ... after it while
// another network already shows that name (compared ignoring case, and
// "." and "/" as the "_" they become in file names), so no two networks
// share a title or a log folder. Answers the name set; empty (and nothing
// set) when nothing visible is left of `given`.
std::string name_network(Session& session, std::string_view given);
// Shorthand for client().session().
inline Session& session() { return client().session(); }
