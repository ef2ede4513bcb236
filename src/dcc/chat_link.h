#pragma once
// The connection of one DCC chat: its socket and the lines waiting to go
// out on it. The link owns the socket and closes it once; a send is taken
// only while the link is open and happens under the queue's lock, which
// the close takes first, so the window never writes to a closed (or
// reused) descriptor. The window holds the link while the chat is open
// (Conversation::dcc_chat), the chat worker for as long as it runs.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/send_queue.h"

class DccChatLink {
 public:
  // Lines a chat keeps waiting for a peer that does not read, in bytes.
  static constexpr std::size_t cap = 64 * 1024;

  // Takes `fd` (connecting or connected); lines are taken once start()
  // has run.
  explicit DccChatLink(int fd);
  ~DccChatLink();
  DccChatLink(const DccChatLink&) = delete;
  DccChatLink& operator=(const DccChatLink&) = delete;

  int fd() const { return fd_; }
  SendQueue& queue() { return queue_; }
  // Connected: typed lines go out from now on (the chat worker drains
  // them, unpaced).
  void start();
  // Any thread: wakes the worker waiting on the socket (a connect, a
  // receive); no more lines are taken. The socket stays open until close().
  void shut_down();
  // The worker, once the chat has ended: closes the socket and answers the
  // lines that never went out.
  std::vector<UnsentNote> close();

 private:
  SendQueue queue_{cap};
  std::mutex mutex_;  // the socket's shutdown and close
  const int fd_;
  bool closed_ = false;
};

// Where a window keeps its chat's link: taken and replaced whole under a
// lock, so the window's thread and the worker never see half a change.
class DccChatSlot {
 public:
  std::shared_ptr<DccChatLink> get() const {
    std::lock_guard lock(mutex_);
    return link_;
  }
  bool has() const { return get() != nullptr; }
  void set(std::shared_ptr<DccChatLink> link) {
    std::lock_guard lock(mutex_);
    link_ = std::move(link);
  }
  std::shared_ptr<DccChatLink> take() {
    std::lock_guard lock(mutex_);
    return std::move(link_);
  }
  // Empties the slot when it still holds `link`.
  void clear_if(const DccChatLink* link) {
    std::lock_guard lock(mutex_);
    if (link_.get() == link) link_.reset();
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<DccChatLink> link_;
};
