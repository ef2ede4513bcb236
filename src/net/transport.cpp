/*
 * Moves bytes directly on the connected socket: receiving and whole-buffer sends go to the net
 * helpers, while the timed wait and the non-waiting send call the system themselves and repeat a
 * call that a signal interrupted.
 */
#include "net/transport.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "net/sockets.h"

int Transport::receive(char* buf, std::size_t cap) { return net::recv_some(fd_, buf, cap); }

bool Transport::readable_within(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  int rc;
  do rc = ::poll(&p, 1, timeout_ms);
  while (rc < 0 && errno == EINTR);
  // A failed poll is left for the receive to report.
  return rc != 0;
}

int Transport::send_all(const char* data, std::size_t n) { return net::send_all(fd_, data, n); }

int Transport::send_some(const char* data, std::size_t n) {
  while (true) {
    const ssize_t k = ::send(fd_, data, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (k > 0) return static_cast<int>(k);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return wait_writable;
    // Also reached when send returns 0, as it does for n == 0: a count handed back is above 0.
    return failed;
  }
}
