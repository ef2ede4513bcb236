#include "core/client.h"
#include "net/tls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/clock.h"
#include "config/settings.h"
#include "core/send_queue.h"
#include "protocol/connection.h"
#include "reader_fixture.h"
#include "support/scripted_server.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

TEST(TlsPorts, APlusInFrontAsksForTls) {
  EXPECT_TRUE(port_wants_tls("+6697"));
  EXPECT_FALSE(port_wants_tls("6697"));
  EXPECT_FALSE(port_wants_tls(""));
  EXPECT_FALSE(port_wants_tls(" "));
}

class TlsToAPlainServer : public ReaderFixture {};

// A server that answers the TLS greeting in plain text: the handshake
// fails, the window says why, nothing of the registration leaves in the
// clear, and the connection counts as lost.
TEST_F(TlsToAPlainServer, HandshakeFailureIsShownAndNothingIsSentInTheClear) {
  ScriptedServer server;
  use_server(server, "", "+");
  start_reader_thread(session());
  ASSERT_TRUE(server.wait_for_connections(1));
  server.send(":srv NOTICE * :*** This is a plain text port\r\n");
  session().join_readers();
  EXPECT_EQ(session().reader_id.load(), 0u);
  const std::vector<std::string> shown = lines(general());
  EXPECT_THAT(shown, Contains(HasSubstr("TLS handshake with 127.0.0.1 failed: ")));
  EXPECT_THAT(shown, Contains(HasSubstr("(does this port speak TLS?)")));
  // The reason is given once; no receive error is made up after it.
  EXPECT_THAT(shown, ::testing::Not(Contains(HasSubstr("closed the connection"))));
  EXPECT_THAT(shown, ::testing::Not(Contains(HasSubstr("Connection lost:"))));
  EXPECT_THAT(server.received(), ::testing::Not(HasSubstr("NICK")));
}

// A TLS server on one end of a socket pair, with a certificate made here.
class TlsPeer {
 public:
  explicit TlsPeer(int fd) {
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    cert_ = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    X509_sign(cert_, key_, EVP_sha256());
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert_);
    SSL_CTX_use_PrivateKey(ctx_, key_);
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd);
  }
  ~TlsPeer() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  bool accept() { return SSL_accept(ssl_) == 1; }
  // Reads until `n` bytes arrived or the connection failed.
  std::string read(std::size_t n) {
    std::string got;
    char buf[16384];
    while (got.size() < n) {
      const int k = SSL_read(ssl_, buf, sizeof buf);
      if (k <= 0) break;
      got.append(buf, std::size_t(k));
    }
    return got;
  }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

// Over TLS, a server that stops reading: the lines are queued at once,
// written in pieces as the socket takes them (each write that wants the
// socket offered the same bytes again), and arrive whole and in order once
// the server reads.
TEST(TlsSends, AStalledServerGetsEveryQueuedLineWholeOnceItReads) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const int small = 4096;
  ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  TlsPeer server(fds[1]);
  std::thread handshake([&] { EXPECT_TRUE(server.accept()); });
  TlsOutcome tls = start_tls(fds[0], "localhost", true);
  handshake.join();
  ASSERT_NE(tls.transport, nullptr) << ::testing::PrintToString(tls.messages);

  SendQueue queue;
  queue.open(tls.transport, {}, true);
  std::string all;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 400; ++i) {
    std::string line = "PRIVMSG #c :" + std::to_string(i) + " " + std::string(480, 'z') + "\r\n";
    ASSERT_EQ(queue.push(line, {}), SendQueue::Push::queued);
    all += line;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_GT(queue.queued_bytes(), 100'000u);  // the socket took little of it

  EXPECT_EQ(server.read(all.size()), all);
  EXPECT_TRUE(queue.wait_empty(std::chrono::seconds(5)));
  queue.close();
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
