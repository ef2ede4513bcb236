#include "net/tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "common/text.h"

namespace {

// A handshake that gets no answer ends after this; the receives that follow
// wait as long as a plain connection does.
constexpr int handshake_limit_ms = 30000;
// Waits for the socket in slices, so a TLS record that another call took
// into the session's buffer is read soon even without new bytes.
constexpr int wait_slice_ms = 1000;

std::string last_error_text() {
  unsigned long e = ERR_peek_last_error();
  if (e == 0) return errno ? std::string(std::strerror(errno)) : "the server closed the connection";
  const char* reason = ERR_reason_error_string(e);
  std::string text = reason ? reason : "unknown TLS error";
  // What a plain-text port answers to a TLS greeting.
  if (ERR_GET_LIB(e) == ERR_LIB_SSL && ERR_GET_REASON(e) == SSL_R_WRONG_VERSION_NUMBER)
    text += " (does this port speak TLS?)";
  return text;
}

bool is_address_literal(const std::string& host) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET, host.c_str(), buf) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Waits until fd is ready for what OpenSSL asked; false on a poll failure.
bool wait_ready(int fd, int ssl_error, int timeout_ms) {
  pollfd p{fd, static_cast<short>(ssl_error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
  int rc;
  do rc = ::poll(&p, 1, timeout_ms);
  while (rc < 0 && errno == EINTR);
  return rc >= 0;
}

class TlsTransport : public Transport {
 public:
  TlsTransport(int fd, SSL_CTX* ctx, SSL* ssl) : Transport(fd), ctx_(ctx), ssl_(ssl) {}
  ~TlsTransport() override {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
  }

  // The session may not be used by two threads at once, so each call into
  // it is short and under io_; the waits for the socket happen outside.
  int receive(char* buf, std::size_t cap) override {
    while (true) {
      int n, err;
      {
        std::lock_guard lock(io_);
        ERR_clear_error();
        n = SSL_read(ssl_, buf, static_cast<int>(cap));
        err = n > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, n);
      }
      if (n > 0) return n;
      if (err == SSL_ERROR_ZERO_RETURN) return 0;
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return -1;
      if (!wait_ready(fd(), err, wait_slice_ms)) return -1;
    }
  }

  // Bytes OpenSSL holds already are never seen by a poll of the socket.
  bool readable_within(int timeout_ms) override {
    {
      std::lock_guard lock(io_);
      if (SSL_pending(ssl_) > 0) return true;
    }
    return Transport::readable_within(timeout_ms);
  }

  int send_all(const char* data, std::size_t n) override {
    std::size_t sent = 0;
    while (sent < n) {
      int k, err;
      {
        std::lock_guard lock(io_);
        ERR_clear_error();
        k = SSL_write(ssl_, data + sent, static_cast<int>(n - sent));
        err = k > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, k);
      }
      if (k > 0) {
        sent += static_cast<std::size_t>(k);
        continue;
      }
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return -1;
      if (!wait_ready(fd(), err, wait_slice_ms)) return -1;
    }
    return static_cast<int>(sent);
  }

  // The socket is non-blocking, so one SSL_write never waits. With partial
  // writes on, a record that went out counts; a write that wants the
  // socket is offered the same bytes again later.
  int send_some(const char* data, std::size_t n) override {
    std::lock_guard lock(io_);
    ERR_clear_error();
    const int k = SSL_write(ssl_, data, static_cast<int>(n));
    if (k > 0) return k;
    switch (SSL_get_error(ssl_, k)) {
      case SSL_ERROR_WANT_WRITE:
        return wait_writable;
      case SSL_ERROR_WANT_READ:
        return wait_readable;
      default:
        return failed;
    }
  }

 private:
  SSL_CTX* ctx_;
  SSL* ssl_;
  std::mutex io_;
};

// A fresh context per connection: the trust store is read as it stands at
// each connect (SSL_CERT_FILE and SSL_CERT_DIR are honoured).
SSL_CTX* client_context() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // Many servers close without a TLS goodbye: that is an ordinary end.
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
  SSL_CTX_set_default_verify_paths(ctx);
  return ctx;
}

std::string verify_problem(SSL* ssl) {
  if (!SSL_get0_peer_certificate(ssl)) return "no certificate";
  long v = SSL_get_verify_result(ssl);
  return v == X509_V_OK ? std::string() : X509_verify_cert_error_string(v);
}

}  // namespace

bool port_wants_tls(const std::string& port) { return !port.empty() && port[0] == '+'; }

TlsOutcome start_tls(int fd, const std::string& host, bool accept_invalid) {
  TlsOutcome out;
  const char* name = host.c_str();
  SSL_CTX* ctx = client_context();
  SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
  if (!ssl) {
    out.messages.push_back(text::format("TLS is not available: %s\n", last_error_text().c_str()));
    SSL_CTX_free(ctx);
    return out;
  }
  SSL_set_fd(ssl, fd);
  SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (is_address_literal(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name);
  } else {
    SSL_set_tlsext_host_name(ssl, name);
    SSL_set1_host(ssl, name);
  }
  SSL_set_verify(ssl, accept_invalid ? SSL_VERIFY_NONE : SSL_VERIFY_PEER, nullptr);

  // The session runs on a non-blocking socket, so the reader and the
  // senders can take turns on it; the handshake waits here with a limit.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(handshake_limit_ms);
  int rc;
  while (true) {
    ERR_clear_error();
    errno = 0;
    rc = SSL_connect(ssl);
    if (rc == 1) break;
    const int err = SSL_get_error(ssl, rc);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if ((err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) || left <= 0 ||
        !wait_ready(fd, err, static_cast<int>(left))) {
      const long verified = SSL_get_verify_result(ssl);
      if (err == SSL_ERROR_SSL && verified != X509_V_OK)
        out.messages.push_back(text::format("Certificate of %s refused: %s\n", name,
                                            X509_verify_cert_error_string(verified)));
      else
        out.messages.push_back(
            text::format("TLS handshake with %s failed: %s\n", name,
                         left <= 0 ? "no answer from the server" : last_error_text().c_str()));
      SSL_free(ssl);
      SSL_CTX_free(ctx);
      return out;
    }
  }
  if (accept_invalid) {
    const std::string problem = verify_problem(ssl);
    if (!problem.empty())
      out.messages.push_back(text::format(
          "Certificate of %s is not valid (%s); accepted because tls_accept_invalid is yes\n", name,
          problem.c_str()));
  }
  out.messages.push_back(text::format("TLS connection established (%s, %s)\n", SSL_get_version(ssl),
                                      SSL_get_cipher_name(ssl)));
  out.transport = std::make_shared<TlsTransport>(fd, ctx, ssl);
  return out;
}
