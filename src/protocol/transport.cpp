#include "protocol/transport.h"

#include <utility>

#include "protocol/sockets.h"

namespace {

// Guarded by server_send_mutex(): set and cleared by the reader, read by
// every sender.
std::shared_ptr<Transport> current;

}  // namespace

int Transport::receive(char* buf, std::size_t cap) { return net::recv_some(fd_, buf, cap); }

int Transport::send_all(const char* data, std::size_t n) { return net::send_all(fd_, data, n); }

void set_server_transport(std::shared_ptr<Transport> t) { current = std::move(t); }

int send_on_server(int fd, const char* data, std::size_t n) {
  if (current && current->fd() == fd) return current->send_all(data, n);
  return net::send_all(fd, data, n);
}
