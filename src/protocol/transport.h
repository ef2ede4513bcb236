#pragma once
// How bytes move on the server connection: plainly on the socket, or
// through a TLS session over it. The reader receives through the
// connection's transport; every sender goes through send_on_server under
// server_send_mutex(), so lines still leave whole and one after another.
#include <cstddef>
#include <memory>

class Transport {
 public:
  explicit Transport(int fd) : fd_(fd) {}
  virtual ~Transport() = default;
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // As recv(2): the byte count, 0 when the peer closed, negative on failure.
  virtual int receive(char* buf, std::size_t cap);
  // Sends the whole buffer; negative on failure.
  virtual int send_all(const char* data, std::size_t n);
  // The socket underneath; the transport never closes it.
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The transport of the current server connection (nullptr: none). Called
// with server_send_mutex() held.
void set_server_transport(std::shared_ptr<Transport> t);
// Sends on the current server transport when it runs over fd, otherwise
// plainly on fd. Called with server_send_mutex() held.
int send_on_server(int fd, const char* data, std::size_t n);
