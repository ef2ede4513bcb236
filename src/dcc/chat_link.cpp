/*
 * Pairs a chat's socket with its send queue, with shutdown and close taking one mutex so shutdown
 * never hits a released descriptor.
 */
#include "dcc/chat_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include "net/transport.h"

DccChatLink::DccChatLink(int fd) : fd_(fd) {}

DccChatLink::~DccChatLink() { close(); }

void DccChatLink::start() { queue_.open(std::make_shared<Transport>(fd_), {}, false); }

void DccChatLink::shut_down() {
  queue_.shut_down();
  std::lock_guard lock(mutex_);
  if (!closed_) ::shutdown(fd_, SHUT_RDWR);
}

std::vector<UnsentNote> DccChatLink::close() {
  // The queue first: once it is closed no send reaches the socket.
  std::vector<UnsentNote> unsent = queue_.close();
  std::lock_guard lock(mutex_);
  // The destructor calls close() again; closed_ keeps that from closing a reused descriptor
  // number.
  if (!closed_ && fd_ >= 0) ::close(fd_);
  closed_ = true;
  return unsent;
}
