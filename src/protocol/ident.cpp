#include "protocol/ident.h"

#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "protocol/sockets.h"

namespace {

constexpr std::size_t request_size = 512;

// Answers one question on a connection. False when the peer sent nothing,
// which ends the responder.
bool answer_question(int conn) {
  char buf[request_size + 1] = {};
  if (net::recv_some(conn, buf, request_size) <= 0) return false;
  const std::string request(buf);  // the received text ends at its first NUL
  if (request.size() <= 2) return true;
  // The port pair goes back exactly as it came, blanks and commas included,
  // so the peer finds its own question in the answer.
  const std::size_t start = request.find_first_not_of('\r');
  if (start == std::string::npos) return true;
  const std::size_t end = request.find('\r', start);
  const std::string ports = request.substr(start, end == std::string::npos ? end : end - start);
  const std::string reply = text::format("%s : USERID : UNIX : %s\r\n", ports.c_str(),
                                         session().user_id.get().c_str());
  net::send_all(conn, reply.data(), reply.size());
  return true;
}

}  // namespace

void ident_thread() {
  unsigned mine = ident_thread_id.load();
  // Servers reached over IPv6 ask over IPv6: listen on both families where
  // the system has IPv6, on IPv4 alone otherwise.
  int listener = net::make_stream_socket(AF_INET6);
  const bool dual_stack = listener >= 0;
  if (!dual_stack) listener = net::make_stream_socket();
  // Sockets close before the id clears, so a responder started next can
  // have the port at once.
  auto finish = [&](const char* failure) {
    if (failure) net::psock_errno(failure);
    net::close_socket(listener);
    ident_thread_id.compare_exchange_strong(mine, 0);
  };
  if (listener < 0) net::psock_errno("Socket()");  // the bind reports the rest
  const auto port = static_cast<std::uint16_t>(ident_port.load());
  const int bound =
      dual_stack ? net::bind_port_dual_stack(listener, port) : net::bind_port(listener, port, false);
  if (bound < 0) return finish("Bind()");
  if (net::start_listening(listener, 1) < 0) return finish("Listen()");
  while (true) {
    int conn = net::accept_one(listener);
    if (conn < 0) return finish("Accept()");
    const bool go_on = answer_question(conn);
    net::close_socket(conn);
    if (!go_on) return finish(nullptr);
  }
}
