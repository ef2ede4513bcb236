#pragma once
// How bytes move on the server connection: plainly on the socket, or
// through a TLS session over it. The reader receives through the
// connection's transport; every sender goes through the session's
// transport under its send lock, so lines still leave whole and one after
// another.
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
  // Whether a receive has something to take (bytes, the peer's close, a
  // failure) within `timeout_ms`; false when the time passed quietly.
  virtual bool readable_within(int timeout_ms);
  // Sends the whole buffer; negative on failure.
  virtual int send_all(const char* data, std::size_t n);
  // Sends what the socket takes now, never waiting: the byte count (more
  // than 0), or why nothing went. After a `wait_*` the same bytes are
  // offered again once the socket is ready (TLS must see them again).
  static constexpr int failed = -1, wait_writable = -2, wait_readable = -3;
  virtual int send_some(const char* data, std::size_t n);
  // The socket underneath; the transport never closes it.
  int fd() const { return fd_; }

 private:
  int fd_;
};
