#pragma once
// Blocking TCP sockets, as the protocol engine uses them. The server
// connection speaks IPv4 and IPv6; DCC and the local address stay IPv4.
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// IPv4 address of host in network byte order; false when it does not resolve.
bool resolve(const std::string& host, std::uint32_t& addr);
// inet_addr: dotted text to an address in network byte order (INADDR_NONE
// when it is no address).
std::uint32_t dotted_to_addr(const std::string& text);
std::string addr_to_dotted(std::uint32_t addr_net);

// A server's port as typed: 1 to 65535, with a "+" in front for TLS. The
// number, or 0 when the text is no port.
std::uint16_t port_number(std::string_view port);
// The longest port text: "+65535".
inline constexpr int port_text_cap = 6;

// One address to connect to, of either family.
struct Address {
  sockaddr_storage sa{};
  socklen_t len = 0;
  int family = 0;
};
// Every address of host (a name, a dotted IPv4 or an IPv6 address) with
// port, in the order the system prefers; empty when it does not resolve.
std::vector<Address> resolve_all(const std::string& host, std::uint16_t port);
Address ipv4_endpoint(std::uint32_t addr_net, std::uint16_t port);
std::string address_text(const Address& a);

// Connects to each address in turn, in the order given (the system's
// preference: IPv6 first where it has a route), until one answers. The
// socket, or no_socket when none could be made, no_answer when none
// answered; errno then holds the last attempt's reason.
inline constexpr int no_socket = -2;
inline constexpr int no_answer = -3;
int connect_first(const std::vector<Address>& addresses);

int make_stream_socket();  // IPv4; negative on failure
int make_stream_socket(int family);
int connect_to(int sock, const Address& a);  // 0 ok
int connect_ipv4(int sock, std::uint32_t addr_net, std::uint16_t port);  // 0 ok
// Sends the whole buffer; negative on failure.
int send_all(int sock, const char* data, std::size_t n);
int recv_some(int sock, char* buf, std::size_t n);  // as recv(2)
void close_socket(int sock);
// Wakes a thread blocked in recv or accept on sock, without closing it.
void shutdown_socket(int sock);
// Bounds each blocking receive, send and connect on sock: one that waits
// longer than `limit` fails with EAGAIN (EINPROGRESS for a connect).
// 0 is no bound. 0 ok, -1 on failure.
int set_deadline(int sock, std::chrono::milliseconds limit);
// Bytes sent on sock that have not left the machine yet (0 on error).
int unsent_bytes(int sock);
// The two steps of listen_on, for callers that report each failure on
// its own. Both return 0, or -1 on failure.
int bind_port(int sock, std::uint16_t port, bool loopback_only);
int start_listening(int sock, int backlog);
// bind_port for an IPv6 socket on every address, IPv4 ones included (dual
// stack), so peers of either family reach the port.
int bind_port_dual_stack(int sock, std::uint16_t port);
// Listening socket on the loopback or any address; port 0 picks one.
int listen_on(std::uint16_t port, bool loopback_only, int backlog);
int accept_one(int listen_sock);
std::uint16_t local_port(int sock);
// The port of the other end of a connected socket (0 when none).
std::uint16_t peer_port(int sock);
// Writes prefix and the text of the last socket error to the error output.
void psock_errno(const char* prefix);

}  // namespace net
