#pragma once
// DCC file transfers: the send worker (listens, offers, streams the file
// and reads acknowledgements) and the receive worker (connects, writes and
// acknowledges). Each runs on a thread of its own and reports through
// status texts for its status dialog (FrontEnd::dcc_status) and lines
// in the general window. No toolkit here.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/front_end.h"

// Status dialog items.
namespace dcc_item {
enum : int {
  button = 2,
  nick = 303,
  file = 390,
  size = 904,
  count = 905,
};
}

// A connected transfer whose peer sends nothing (a receive) or
// acknowledges nothing (a send) for this long ends as failed, so a silent
// peer never holds a worker for good.
constexpr std::chrono::milliseconds dcc_idle_timeout{std::chrono::seconds(120)};
// An offer nobody takes up ends after this long (irssi and WeeChat wait as
// long), so a listening port is never left open for good.
constexpr std::chrono::milliseconds dcc_offer_timeout{std::chrono::minutes(5)};
// How long a receive that asked to resume waits for the sender's ACCEPT.
constexpr std::chrono::milliseconds dcc_accept_timeout{std::chrono::seconds(60)};

// Stops a running transfer from another thread (the status dialog's
// Cancel). The worker names the socket it blocks on; a cancel shuts that
// socket down, so a waiting accept, connect, send or receive returns at
// once, and the worker, finding the flag set, reports a cancel instead of
// a failure.
class DccCancel {
 public:
  void cancel();
  bool cancelled() const { return cancelled_.load(); }
  // The socket a cancel wakes (-1: none). A socket is unwatched before it
  // closes, so a cancel never reaches a descriptor reused by someone else.
  // Watching after a cancel shuts the socket down at once.
  void watch(int sock);

 private:
  std::mutex mutex_;
  std::atomic<bool> cancelled_{false};
  int sock_ = -1;  // under mutex_
};

class Session;

struct DccSendJob {
  WindowId stat = 0;   // status dialog; 0 for a send without one
  std::string path;    // file to send, 127 characters
  std::string nick;    // peer, 31 characters
  // Bytes of the file the peer already holds: the send starts there and
  // counts from there (a resumed send; acknowledgements count the whole
  // file, modulo 2^32). A peer's accepted DCC RESUME sets it too.
  std::uint64_t resume_at = 0;
  std::shared_ptr<DccCancel> cancel = std::make_shared<DccCancel>();
  std::chrono::milliseconds idle_timeout = dcc_idle_timeout;
  std::chrono::milliseconds offer_timeout = dcc_offer_timeout;
  // The network the offer goes out on; a job without one is not run.
  Session* session = nullptr;
};

struct DccRecvJob {
  WindowId stat = 0;
  std::string path;    // target file, 127 characters
  std::string nick;
  std::uint32_t addr = 0;  // peer address, host byte order
  int port = 0;
  // Offered size: the receive writes no more than this. An offer without
  // a size (0) has nothing to receive.
  long long size = 0;
  std::shared_ptr<DccCancel> cancel = std::make_shared<DccCancel>();
  std::chrono::milliseconds idle_timeout = dcc_idle_timeout;
  Session* session = nullptr;  // the network the offer came on; required
  // Resuming: the target holds exactly this many bytes, fewer than the
  // offered size; the sender is asked (DCC RESUME, naming the file as it
  // was offered) to start there, and the file is written on from its end.
  // 0: the target is written afresh.
  std::uint64_t resume_from = 0;
  std::string offered_name{};
  std::chrono::milliseconds accept_timeout = dcc_accept_timeout;
};

// Runs a whole transfer on the calling thread.
void dcc_send_thread(DccSendJob job);
void dcc_recv_thread(DccRecvJob job);
// The same on a new detached thread.
void start_dcc_send(DccSendJob job);
void start_dcc_recv(DccRecvJob job);

// Starts a send with no dialog ("DCCSEND nick file").
void auto_dcc_send(Session& session, const std::string& nick, const std::string& file);

// Block size of a send: "dcc_send_size", 1024 when absent, kept within
// 256..2048.
int dcc_block_size();
// "dcc_send_ahead" is "yes": keep sending while fewer than
// dcc_send_window bytes are unacknowledged, and complete only when the
// last byte is acknowledged. Otherwise one block is in flight at a time.
bool dcc_send_ahead();
constexpr std::uint64_t dcc_send_window = 256 * 1024;

// The last component of a path (after its last slash or backslash).
std::string dcc_file_name(const std::string& path);

// The full count the peer acknowledges with a 4-byte value (the count
// modulo 2^32), given that `sent` bytes have gone out: the largest count
// not above `sent` that matches the value.
std::uint64_t dcc_acked_count(std::uint32_t ack, std::uint64_t sent);

// Where the offers a worker makes go: the command interpreter on behalf of
// the general window unless a test or benchmark takes them.
using DccCommandSink = void (*)(const std::string& command);
void set_dcc_command_sink(DccCommandSink sink);
void dcc_command(Session& session, const std::string& command);

