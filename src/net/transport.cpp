#include "net/transport.h"

#include <utility>

#include "net/sockets.h"

int Transport::receive(char* buf, std::size_t cap) { return net::recv_some(fd_, buf, cap); }

int Transport::send_all(const char* data, std::size_t n) { return net::send_all(fd_, data, n); }
