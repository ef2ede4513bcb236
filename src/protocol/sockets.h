#pragma once
// Blocking TCP/IPv4 sockets, as the protocol engine uses them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

// IPv4 address of host in network byte order; false when it does not resolve.
bool resolve(const std::string& host, std::uint32_t& addr);
// inet_addr: dotted text to an address in network byte order (INADDR_NONE
// when it is no address).
std::uint32_t dotted_to_addr(const std::string& text);
std::string addr_to_dotted(std::uint32_t addr_net);

int make_stream_socket();  // negative on failure
int connect_ipv4(int sock, std::uint32_t addr_net, std::uint16_t port);  // 0 ok
// Sends the whole buffer; negative on failure.
int send_all(int sock, const char* data, std::size_t n);
int recv_some(int sock, char* buf, std::size_t n);  // as recv(2)
void close_socket(int sock);
// Wakes a thread blocked in recv or accept on sock, without closing it.
void shutdown_socket(int sock);
// Bytes sent on sock that have not left the machine yet (0 on error).
int unsent_bytes(int sock);
// The two steps of listen_on, for callers that report each failure on
// its own. Both return 0, or -1 on failure.
int bind_port(int sock, std::uint16_t port, bool loopback_only);
int start_listening(int sock, int backlog);
// Listening socket on the loopback or any address; port 0 picks one.
int listen_on(std::uint16_t port, bool loopback_only, int backlog);
int accept_one(int listen_sock);
std::uint16_t local_port(int sock);
// Writes prefix and the text of the last socket error to the error output.
void psock_errno(const char* prefix);

}  // namespace net
