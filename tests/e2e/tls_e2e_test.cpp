// The real client against a real TLS server (InspIRCd) with certificates
// the test makes: refused unless it checks out, taken with
// tls_accept_invalid, and a conversation over the encrypted connection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "protocol/commands.h"
#include "support/client_fixture.h"
#include "support/irc_peer.h"
#include "support/irc_server.h"
#include "support/ui_fixture.h"
#include "windows/registry.h"

namespace {

constexpr const char* welcome = "Welcome to the Zolvo TLS test server";

class TlsE2eTest : public ClientFixture {
 protected:
  void TearDown() override {
    ClientFixture::TearDown();
    ::unsetenv("SSL_CERT_FILE");
  }
  std::string entry() const { return "localhost:+" + std::to_string(irc_.port()); }
  // The trust store is the test authority alone.
  void trust_test_authority() { ::setenv("SSL_CERT_FILE", irc_.ca_file().c_str(), 1); }

  IrcServer irc_{IrcServer::Kind::inspircd, welcome};
};

TEST_F(TlsE2eTest, SelfSignedCertificateIsRefusedWithTheReason) {
  ASSERT_TRUE(irc_.make_self_signed("localhost")) << irc_.log();
  ASSERT_TRUE(irc_.start()) << irc_.log();
  start_client(entry());
  ASSERT_TRUE(wait_shown(general_, "Certificate of localhost refused: self-signed certificate"))
      << scrollback();
  EXPECT_FALSE(shows(general_, welcome)) << scrollback();
  EXPECT_FALSE(shows(general_, "TLS connection established")) << scrollback();
}

TEST_F(TlsE2eTest, CertificateForAnotherHostIsRefused) {
  ASSERT_TRUE(irc_.make_issued("other.example")) << irc_.log();
  ASSERT_TRUE(irc_.start()) << irc_.log();
  trust_test_authority();
  start_client(entry());
  ASSERT_TRUE(wait_shown(general_, "Certificate of localhost refused: hostname mismatch"))
      << scrollback();
  EXPECT_FALSE(shows(general_, welcome)) << scrollback();
}

// Taken all the same, and said so; then an ordinary session: the
// registration, the server's answers and a typed JOIN all cross TLS.
TEST_F(TlsE2eTest, AcceptInvalidTakesTheCertificateAndSaysSo) {
  ASSERT_TRUE(irc_.make_self_signed("localhost")) << irc_.log();
  ASSERT_TRUE(irc_.start()) << irc_.log();
  start_client(entry(), "tls_accept_invalid=yes\n");
  ASSERT_TRUE(wait_shown(general_, welcome)) << scrollback() << irc_.log();
  // (The line wraps in the window.)
  EXPECT_TRUE(
      shows(general_, "Certificate of localhost is not valid (self-signed certificate); accepted"))
      << scrollback();
  EXPECT_TRUE(shows(general_, "because tls_accept_invalid is")) << scrollback();
  EXPECT_TRUE(shows(general_, "TLS connection established (TLSv1.")) << scrollback();

  write_to_server(0, *general_, "/JOIN #secure");
  ASSERT_TRUE(wait_until([] { return session().conversations.find("#secure") != nullptr; }, 20)) << scrollback();
  EXPECT_TRUE(wait_shown(session().conversations.find("#secure"), "zolvotest"))
      << scrollback(session().conversations.find("#secure"));
}

TEST_F(TlsE2eTest, CertificateFromATrustedAuthorityIsTakenWithoutComment) {
  ASSERT_TRUE(irc_.make_issued("localhost")) << irc_.log();
  ASSERT_TRUE(irc_.start()) << irc_.log();
  trust_test_authority();
  start_client(entry());
  ASSERT_TRUE(wait_shown(general_, welcome)) << scrollback() << irc_.log();
  EXPECT_FALSE(shows(general_, "not valid")) << scrollback();
  EXPECT_FALSE(shows(general_, "refused")) << scrollback();
}

// An IPv6 address in brackets with a TLS port; the certificate is checked
// against the address itself.
TEST_F(TlsE2eTest, Ipv6AddressWithTlsPortIsCheckedAgainstTheAddress) {
  ASSERT_TRUE(irc_.make_issued("::1")) << irc_.log();
  irc_.set_listen_address("::1");
  ASSERT_TRUE(irc_.start()) << irc_.log();
  trust_test_authority();
  start_client("[::1]:+" + std::to_string(irc_.port()));
  ASSERT_TRUE(wait_shown(general_, welcome)) << scrollback() << irc_.log();
  EXPECT_TRUE(shows(general_, "Connecting to server ::1 +" + std::to_string(irc_.port())));
  EXPECT_FALSE(shows(general_, "not valid")) << scrollback();
}

}  // namespace
