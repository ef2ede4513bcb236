#pragma once
// TLS for the server connection (OpenSSL): a port written with a leading
// "+" ("6697" plain, "+6697" TLS) asks for it.
#include <memory>
#include <string>
#include <vector>

#include "net/transport.h"

// True when the port text asks for TLS.
bool port_wants_tls(const std::string& port);

struct TlsOutcome {
  std::shared_ptr<Transport> transport;  // nullptr: refused or failed
  std::vector<std::string> messages;     // lines for the general window
};

// Runs the client handshake on the connected socket fd: TLS 1.2 or later,
// the certificate checked against the system's trust store and host (the
// name is also sent as SNI). With accept_invalid a certificate that fails
// the check is taken all the same, and a message says so. The socket is
// left open either way; the caller closes it on failure.
TlsOutcome start_tls(int fd, const std::string& host, bool accept_invalid);
