#pragma once
// One IRC network: who the user is there, the connection and its reader
// thread, and the lock every line sent on it takes. The parser's handlers
// and the command interpreter work on the Session the line belongs to.
//
// Fields that the reader, the user-interface thread and the DCC workers
// share are atomics or SharedText (read as copies).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/shared_text.h"
#include "core/script_queue.h"
#include "core/send_pace.h"
#include "core/send_queue.h"
#include "dcc/offer.h"
#include "dcc/registry.h"
#include "dcc/resume.h"
#include "lists/channel_list.h"
#include "model/network.h"
#include "protocol/ignore.h"
#include "protocol/chat_history.h"
#include "protocol/ircv3.h"
#include "protocol/typing.h"
#include "windows/registry.h"

class Transport;
class Session;
class DccCancel;
struct NetworkEntry;

// What the windows call the network: its own name, else the server's host.
std::string network_name(const Session& session);

class Session {
 public:
  Session();
  // Ends the connection and waits for its reader.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The network's number: never 0 and never another session's, so a
  // message or a queued line names its network by it, not by address
  // (client().session_by_id finds it while it serves).
  std::uint32_t id() const { return id_; }

  // Where to connect: the chosen server entry's parts.
  SharedText server_host{text::host_cap}, server_port{31}, server_password{text::password_cap};
  // Who the user is: the real name of USER, the user id, the nickname in
  // use and the one asked for by the last NICK.
  SharedText real_name{515}, user_id{31};
  SharedText nick{31}, wanted_nick{31};

  std::atomic<int> socket{-1};             // the server socket, -1 when none
  std::atomic<unsigned> reader_id{0};      // the current reader's number; 0: not connected
  std::atomic<long long> last_connect_time{0};  // when the last attempt began
  std::atomic<long long> reader_start_time{0};  // when the current reader started
  std::atomic<long long> last_ison_time{0};     // when the notify list was last asked for
  std::atomic<long long> notify_looked_at{-1};  // when the notify setting was last read
  std::atomic<int> registered{0};          // 1 once the server welcomed the user
  std::atomic<int> next_server_index{0};   // the server entry the next connect takes (1-based)
  // The person chose the server (the connection dialog), so it is not
  // swapped for the list's next; the person asked to quit it.
  std::atomic<bool> server_chosen{false}, quit_requested{false};
  // Coming back after a loss: the attempts that failed since the
  // connection last worked (0: none under way), when the next reader
  // connects (0: as soon as the spacing allows), whether the network has
  // ever had a connection, and whether the person disconnected, which
  // stops the attempts until the next connect.
  std::atomic<int> reconnect_attempt{0};
  std::atomic<long long> reconnect_due{0};
  std::atomic<bool> had_connection{false}, kept_down{false};
  // This connection's server has named the network (NETWORK in 005). The
  // name of the connection before stays meanwhile, so titles and logs keep
  // it while the network is down or coming back.
  std::atomic<bool> named_by_server{false};

  // CTCP flood control: requests within the interval, when the last came,
  // and when answering stopped.
  std::atomic<long long> ctcp_count{0}, last_ctcp_time{0}, ctcp_stopped_at{0};
  std::atomic<long long> ping_sent_at{0};  // the user's last CTCP PING
  // The local IPv4 address outgoing DCC offers advertise, as this network
  // sees the user (network byte order); 0 while unknown.
  std::atomic<std::uint32_t> dcc_local_addr{0};
  SharedText notify_list{515};  // the notify setting as last asked for
  // The network's name as its server gives it (NETWORK in the 005 reply);
  // empty until then.
  SharedText network{63};
  // The server entry this network always connects to (a network started
  // from auto_connect_servers or added by the person); empty: the server
  // list is taken in turn.
  SharedText own_entry{text::server_text_cap};
  // The network of the network list this session connects as
  // (config/networks.h): its servers in turn, its nickname and alternates,
  // its SASL login and its channels. It holds while own_entry is empty: a
  // server chosen apart from the list (the connection dialog, /SERVER, an
  // irc:// address) leaves it aside, login included. nullptr: none.
  std::shared_ptr<const NetworkEntry> listed_network() const;
  void set_listed_network(std::shared_ptr<const NetworkEntry> network);
  std::shared_ptr<const NetworkEntry> listed_network_in_use() const;
  // The listed network's alternates tried since registration began, and
  // its servers tried since its connection last worked.
  std::atomic<int> alternates_tried{0}, listed_servers_tried{0};

  // The chat windows of this network, the general window's first.
  Conversations conversations{*this};
  // The channels the last LIST reply named (the Channel List shows them),
  // and which of them the channel search lets through: any name and topic
  // (empty), 0 to 9999 users.
  ChannelList channel_list;
  struct ChannelSearch {
    SharedText name{31}, topic{31};
    std::atomic<int> min_users{0}, max_users{9999};
  } channel_search;
  // A LIST typed in a window waits for its answer, which opens the Channel
  // List (the menu opens it first); the first line of the answer clears it.
  std::atomic<bool> list_typed{false};
  // The DCC dialogs opened for this network (user-interface thread), and
  // the last offer its server brought.
  DccDialogs dcc_dialogs;
  std::mutex last_offer_mutex;
  DccOffer last_offer;
  // The offers this network's sends wait on and the resumes its receives
  // asked for (DCC RESUME and ACCEPT).
  dcc::DccResumes dcc_resumes;
  // The network as the engine knows it: its server's features, the
  // channels the user is in and who is in them. The reader feeds it.
  model::NetworkModel model;
  // Echoes, labels and batches of the IRCv3 capabilities in effect.
  Ircv3State ircv3;
  TypingNotices typing;  // who types where, and the user's own notices
  ChatHistory history;   // the last message seen per channel, live lines held for a history
  IgnoreList ignore_list;

  // The reader adopts and drops its socket under this lock, and a
  // disconnect shuts it down under it, so neither meets a socket closed.
  std::mutex send_mutex;
  // The lines waiting to go out on the connection, written by the
  // connection's writer thread through its transport (plain or TLS):
  // senders never wait for the server. Open while a connection is.
  SendQueue send_queue;

  // The lines those procedures send wait for their turn here, on the
  // script thread: five at once, then one every two seconds.
  SendPace trigger_replies{5, 2};
  // The procedures this network's lines trigger, run in order off the
  // reader. Declared after the records and the pace its jobs use, so it
  // ends first.
  ScriptQueue scripts;

  // The replies to a command the person typed (WHOIS, WHO, a mode query,
  // AWAY) go to the window it was typed in while that is open and the
  // command recent: note_asked says where, reply_window answers it
  // (nullptr: none).
  // `about` is the nickname, mask or channel a WHO or WHOIS asked about:
  // reply_window_about answers only for replies about what was asked,
  // so the client's own lookups never show in the person's window.
  void note_asked(std::string_view conversation, std::string_view about = {});
  Conversation* reply_window() const;
  Conversation* reply_window_about(std::string_view subject) const;
  // A plain error reply to any command the person typed ("No such nick",
  // "Unknown command") goes to the window it was typed in on the same
  // terms: note_typed says where, refusal_window answers it.
  void note_typed(std::string_view conversation);
  Conversation* refusal_window() const;
  // The last text sent to each conversation, so that a refusal of it can
  // name it once.
  void note_sent(std::string_view conversation, std::string text);
  std::string take_last_sent(std::string_view conversation);

  // Reader threads: started here, joined when they have ended (reap) or
  // when the session goes (join_readers).
  void add_reader(std::thread thread, std::shared_ptr<std::atomic<bool>> done);
  void reap_readers();
  void join_readers();

  // DCC workers (transfers and chats) of this network, each with the
  // cancel that wakes it: those that have ended are joined as new ones
  // start; the rest are cancelled and joined when the session goes, so no
  // worker outlives the windows it writes to.
  void add_worker(std::thread thread, std::shared_ptr<std::atomic<bool>> done,
                  std::shared_ptr<DccCancel> cancel);
  void stop_workers();

 private:
  struct Thread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
    std::shared_ptr<DccCancel> cancel;  // nullptr for a reader
  };
  static void reap(std::vector<Thread>& threads);
  const std::uint32_t id_;
  static void join_all(std::mutex& mutex, std::vector<Thread>& threads);
  std::mutex readers_mutex_;
  std::vector<Thread> readers_;
  std::mutex workers_mutex_;
  std::vector<Thread> workers_;
  mutable std::mutex listed_mutex_;
  std::shared_ptr<const NetworkEntry> listed_;
  Conversation* recent_window(std::string Session::*noted_in, long long Session::*noted_at) const;
  mutable std::mutex asked_mutex_;
  std::string asked_in_;
  std::string asked_about_;  // folded; empty when the question named none
  long long asked_at_ = 0;
  std::string typed_in_;
  long long typed_at_ = 0;
  std::unordered_map<std::string, std::string> last_sent_;  // by folded name
};
