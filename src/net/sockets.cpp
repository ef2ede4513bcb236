/*
 * Wraps the system's TCP calls for a blocking caller. A client passes the list from resolve_all to
 * connect_first, which makes a new socket for each address and connects it through connect_to. A
 * server goes through socket, bind and listen in that order, as listen_on does in one call. IPv4
 * addresses travel in network byte order and ports in host order until an address structure is
 * filled. Connect, send, receive and accept carry on after a signal instead of reporting EINTR.
 */
#include "net/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

namespace net {

namespace {

sockaddr_in ipv4_address(std::uint32_t addr_net, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = addr_net;
  sa.sin_port = htons(port);
  return sa;
}

}  // namespace

// Takes the first IPv4 result only. addr is written on success alone, so a failed lookup leaves
// the caller's value as it was.
bool resolve(const std::string& host, std::uint32_t& addr) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return false;
  addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return true;
}

std::uint32_t dotted_to_addr(const std::string& text) { return ::inet_addr(text.c_str()); }

std::string addr_to_dotted(std::uint32_t addr_net) {
  in_addr a{};
  a.s_addr = addr_net;
  char out[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, out, sizeof out);
  return out;
}

// The port goes in as the service text, so getaddrinfo writes it into each address it returns.
// Asking for SOCK_STREAM keeps one host address from coming back once per socket type.
std::vector<Address> resolve_all(const std::string& host, std::uint16_t port) {
  std::vector<Address> out;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
    return out;
  for (addrinfo* ai = found; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    Address a;
    std::memcpy(&a.sa, ai->ai_addr, ai->ai_addrlen);
    a.len = ai->ai_addrlen;
    a.family = ai->ai_family;
    out.push_back(a);
  }
  ::freeaddrinfo(found);
  return out;
}

Address ipv4_endpoint(std::uint32_t addr_net, std::uint16_t port) {
  Address a;
  sockaddr_in sa = ipv4_address(addr_net, port);
  std::memcpy(&a.sa, &sa, sizeof sa);
  a.len = sizeof sa;
  a.family = AF_INET;
  return a;
}

std::string address_text(const Address& a) {
  char out[INET6_ADDRSTRLEN] = {};
  if (a.family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&a.sa)->sin6_addr, out,
                sizeof out);
  else
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&a.sa)->sin_addr, out, sizeof out);
  return out;
}

std::uint16_t port_number(std::string_view port) {
  if (!port.empty() && port[0] == '+') port.remove_prefix(1);
  // Five digits at most keep value at 99999 or below, so the sum cannot overflow before the range
  // check. "+6697" gives 6697, "70000" passes here but ends as 0, and "++1" fails on its second
  // plus.
  if (port.empty() || port.size() > 5) return 0;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + unsigned(c - '0');
  }
  return value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
}

// One socket made is enough to turn the final result from no_socket into no_answer. An empty list
// returns no_socket with errno 0.
int connect_first(const std::vector<Address>& addresses) {
  bool got_socket = false;
  int last_error = 0;
  for (const Address& a : addresses) {
    const int sock = make_stream_socket(a.family);
    if (sock < 0) {
      last_error = errno;
      continue;
    }
    got_socket = true;
    if (connect_to(sock, a) == 0) return sock;
    // Saved before the close, which may change errno itself.
    last_error = errno;
    close_socket(sock);
  }
  // The caller names the reason of the last attempt.
  errno = last_error;
  return got_socket ? no_answer : no_socket;
}

int make_stream_socket() { return make_stream_socket(AF_INET); }

int make_stream_socket(int family) { return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0); }

int connect_ipv4(int sock, std::uint32_t addr_net, std::uint16_t port) {
  return connect_to(sock, ipv4_endpoint(addr_net, port));
}

int connect_to(int sock, const Address& a) {
  // The length must be that of the address's own family, not of sockaddr_storage, which is why
  // Address carries it.
  if (::connect(sock, reinterpret_cast<const sockaddr*>(&a.sa), a.len) == 0) return 0;
  if (errno != EINTR) return -1;
  // Interrupted: the attempt goes on by itself; wait for its outcome.
  pollfd p{sock, POLLOUT, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, -1);
  } while (rc < 0 && errno == EINTR);
  // POLLOUT only says that the attempt is over. SO_ERROR tells whether it succeeded, with 0 for a
  // connection that stands.
  int err = 0;
  socklen_t len = sizeof err;
  if (rc < 0 || ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) < 0 || err != 0) return -1;
  return 0;
}

// The kernel may take only part of the buffer, so the loop goes on from what was sent.
// MSG_NOSIGNAL makes a closed peer an error return; without it SIGPIPE would by default end the
// process.
int send_all(int sock, const char* data, std::size_t n) {
  std::size_t sent = 0;
  while (sent < n) {
    ssize_t k = ::send(sock, data + sent, n - sent, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return -1;
    sent += static_cast<std::size_t>(k);
  }
  return static_cast<int>(sent);
}

int recv_some(int sock, char* buf, std::size_t n) {
  ssize_t k;
  do {
    k = ::recv(sock, buf, n, 0);
  } while (k < 0 && errno == EINTR);
  return static_cast<int>(k);
}

void close_socket(int sock) { if (sock > 0) ::close(sock); }

void shutdown_socket(int sock) {
  if (sock >= 0) ::shutdown(sock, SHUT_RDWR);
}

int set_deadline(int sock, std::chrono::milliseconds limit) {
  // A negative limit becomes 0, which means no bound. Otherwise the time is split for timeval:
  // 1500 ms gives 1 s and 500000 µs.
  const long long ms = limit.count() < 0 ? 0 : static_cast<long long>(limit.count());
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>(ms % 1000 * 1000);
  if (::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) < 0) return -1;
  return ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) < 0 ? -1 : 0;
}

int unsent_bytes(int sock) {
  int n = 0;
  if (::ioctl(sock, TIOCOUTQ, &n) < 0) return 0;
  return n;
}

int bind_port(int sock, std::uint16_t port, bool loopback_only) {
  // A responder restarted right after the previous one must get its port back.
  int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa = ipv4_address(htonl(loopback_only ? INADDR_LOOPBACK : INADDR_ANY), port);
  return ::bind(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0 ? -1 : 0;
}

// The socket must be an AF_INET6 one, and IPV6_V6ONLY has to be turned off before the bind to take
// effect. IPv4 peers then show up with IPv4-mapped addresses.
int bind_port_dual_stack(int sock, std::uint16_t port) {
  int on = 1, off = 0;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  sockaddr_in6 sa{};
  sa.sin6_family = AF_INET6;
  sa.sin6_addr = in6addr_any;
  sa.sin6_port = htons(port);
  return ::bind(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0 ? -1 : 0;
}

int start_listening(int sock, int backlog) { return ::listen(sock, backlog) < 0 ? -1 : 0; }

// With port 0 the system picks the port at bind; local_port on the returned socket tells which.
// The caller owns that socket, while a failure leaves none open.
int listen_on(std::uint16_t port, bool loopback_only, int backlog) {
  int sock = make_stream_socket();
  if (sock < 0) return -1;
  if (bind_port(sock, port, loopback_only) < 0 || start_listening(sock, backlog) < 0) {
    ::close(sock);
    return -1;
  }
  return sock;
}

int accept_one(int listen_sock) {
  int c;
  do {
    c = ::accept4(listen_sock, nullptr, nullptr, SOCK_CLOEXEC);
  } while (c < 0 && errno == EINTR);
  return c;
}

// Fits an IPv6 socket as well: the address is cut to the size of sockaddr_in, but the port lies at
// the same offset in both families.
std::uint16_t local_port(int sock) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(sock, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return 0;
  return ntohs(sa.sin_port);
}

std::uint16_t peer_port(int sock) {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return 0;
  if (sa.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port);
  if (sa.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
  return 0;
}

void psock_errno(const char* prefix) { std::perror(prefix); }

}  // namespace net
