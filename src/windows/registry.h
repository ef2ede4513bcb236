#pragma once
// A network's conversations: one per name (a channel, a nickname, or the
// empty name of the server's, shown in the general window), each with the
// window that shows it when one is open. Conversations are appended one at a
// time (mostly on the user-interface thread; the reader adds a channel the
// server joined the user to), fully built before they are linked, and kept
// while their session lives (a closed window's record serves its name
// again), so any thread may walk the list and keep a record pointer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/front_end.h"
#include "dcc/chat_link.h"
#include "model/casemapping.h"

class Session;

// The user's place in a channel: not yet confirmed (the window was opened
// for a /JOIN), joined, or put out by the server (kicked, a join refused).
enum class Membership { unknown, joined, put_out };


struct Conversation {
  Conversation(Session& owner, std::string_view n, std::uint32_t place = 0);

  Session& session;                       // the network the window belongs to
  // Its place among its session's records (Conversations::at): with the
  // session's id, what a message names it by instead of its address.
  const std::uint32_t number;
  const std::string name;                 // at most 31 characters
  std::atomic<WindowId> window{0};        // the chat window; 0 when closed
  std::atomic<WindowId> who_window{0};    // "Who is here" window
  std::atomic<WindowId> options_window{0};  // its Channel Options window
  std::atomic<int> width{80};             // characters per scrollback line
  DccChatSlot dcc_chat;                   // the open DCC chat; empty when none
  // 1 while the user interface has been asked to open this window and has
  // not yet answered: lines for it wait in the queue behind that request.
  std::atomic<int> window_pending{0};
  std::atomic<int> unseen{0};             // 1: opened behind, not yet activated
  // Whether the user is in this channel, as the server last said: its
  // window stays open after a kick, and closing it then sends no PART.
  std::atomic<Membership> membership{Membership::unknown};
  std::atomic<Conversation*> next{nullptr};
  // What the title shows after the name (a topic, a DCC state).
  // User-interface thread only.
  std::string title_suffix;

  bool is_channel() const { return !name.empty() && name[0] == '#'; }
};

// The records of one session: a list in the order they were made (the
// general window's first), found by name through an index of the names
// folded to lower case, so a server that joins the user to thousands of
// channels costs no search through all of them for every line.
class Conversations {
 public:
  explicit Conversations(Session& owner) : owner_(owner) {}
  Conversations(const Conversations&) = delete;
  Conversations& operator=(const Conversations&) = delete;

  // The network's own conversation, shown in its general window: made with
  // the session and always first, so never nullptr.
  Conversation* head() const { return head_.load(); }
  Conversation& general() const { return *head_.load(); }
  Conversation* find(std::string_view name) const;
  // The record whose chat window is `window`.
  Conversation* of_window(WindowId window) const;
  // The record whose number is `number`; nullptr when there is none.
  Conversation* at(std::uint32_t number) const;
  // The record of `name`, appended when there is none.
  Conversation* add(std::string_view name);
  std::size_t size() const;
  // Names are found as the network compares them ("#Chan[1]" is
  // "#chan{1}" under the RFC's rule): the index follows the server's
  // CASEMAPPING. Two records that now fold alike keep the older one found.
  void use_casemapping(model::CaseMapping mapping);

 private:
  std::string key(std::string_view name) const;  // under mutex_
  Session& owner_;
  mutable std::shared_mutex mutex_;  // the index and appends
  model::CaseMapping mapping_ = model::CaseMapping::rfc1459;
  std::unordered_map<std::string, Conversation*> by_name_;
  std::vector<std::unique_ptr<Conversation>> owned_;
  std::atomic<Conversation*> head_{nullptr};
  Conversation* tail_ = nullptr;
};

// Any thread: the record whose chat window (or whose "Who is here" or
// Channel Options window) is `window`, in whichever network it belongs to.
Conversation* conversation_of_window(WindowId window);
Conversation* conversation_of_who_window(WindowId window);

// Any thread: asks the user interface to open the window of `name` for
// something remote (the server joined the user to a channel). Lines shown
// for it meanwhile follow the request and land in the window.
void request_remote_window(Session& session, std::string_view name);

// User-interface thread: opens the chat window of `name` (see Opener);
// 1 when it was made, 0 when it was open already. Until it is first
// activated, a window opened behind carries unseen_marker in its title.
int open_chat_window(Session& session, std::string_view name, Opener by = Opener::person);
inline constexpr const char* unseen_marker = "* ";
// The title of rec's window: "#chan", "bob - Private Chat", or the name and
// `suffix` (a topic); with the marker while the window is unseen, and with
// the network's name while more than one network is connected.
std::string chat_title(const Conversation* rec, std::string_view suffix = {});
void win_dismissed(WindowId window);

// Refills the Window List when it is open.
void refresh_window_list();
// Any thread: someone's nickname changed from old_nick to new_nick; the
// user interface lets a private window follow it (apply_nick_change).
void follow_nick_change(Session& session, std::string_view old_nick, std::string_view new_nick);
