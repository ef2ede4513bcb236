#include "net/ident.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "net/sockets.h"


namespace {

constexpr std::size_t request_size = 512;

// Answers one question on a connection. A peer that sends nothing within
// the deadline, or closes at once, gets no answer; the responder goes on
// with the next connection either way, so no one peer can silence it.
void answer_question(int conn) {
  char buf[request_size + 1] = {};
  net::set_deadline(conn, std::chrono::milliseconds(client().ident_question_ms.load()));
  if (net::recv_some(conn, buf, request_size) <= 0) return;
  const std::string request(buf);  // the received text ends at its first NUL
  if (request.size() <= 2) return;
  // The port pair goes back exactly as it came, blanks and commas included,
  // so the peer finds its own question in the answer.
  const std::size_t start = request.find_first_not_of('\r');
  if (start == std::string::npos) return;
  const std::size_t end = request.find('\r', start);
  const std::string ports = request.substr(start, end == std::string::npos ? end : end - start);
  const std::string reply = text::format("%s : USERID : UNIX : %s\r\n", ports.c_str(),
                                         client().session().user_id.get().c_str());
  net::send_all(conn, reply.data(), reply.size());
}

bool asked_to_stop(unsigned id) {
  std::lock_guard lock(client().ident_mutex);
  return id != 0 && client().ident_stop_id == id;
}

// Publishes the listening socket of responder `id` (-1 withdraws it);
// false when that responder was asked to stop before it got this far.
bool publish_listener(int sock, unsigned id) {
  std::lock_guard lock(client().ident_mutex);
  client().ident_listener = sock;
  return id == 0 || client().ident_stop_id != id;
}

}  // namespace

void stop_ident_responder() {
  std::lock_guard lock(client().ident_mutex);
  client().ident_stop_id = client().ident_thread_id.load();
  net::shutdown_socket(client().ident_listener);
}

void ident_thread() {
  unsigned mine = client().ident_thread_id.load();
  // Servers reached over IPv6 ask over IPv6: listen on both families where
  // the system has IPv6, on IPv4 alone otherwise.
  int listener = net::make_stream_socket(AF_INET6);
  const bool dual_stack = listener >= 0;
  if (!dual_stack) listener = net::make_stream_socket();
  // Sockets close before the id clears, so a responder started next can
  // have the port at once. The socket is withdrawn before it closes, so a
  // stop never shuts down a descriptor that has been reused.
  auto finish = [&](const char* failure) {
    if (failure) net::psock_errno(failure);
    publish_listener(-1, mine);
    net::close_socket(listener);
    std::lock_guard lock(client().ident_mutex);
    if (client().ident_stop_id == mine) client().ident_stop_id = 0;
    client().ident_thread_id.compare_exchange_strong(mine, 0);
  };
  if (listener < 0) net::psock_errno("Socket()");  // the bind reports the rest
  const auto port = static_cast<std::uint16_t>(settings().ident_port.load());
  const int bound =
      dual_stack ? net::bind_port_dual_stack(listener, port) : net::bind_port(listener, port, false);
  if (bound < 0) return finish("Bind()");
  if (net::start_listening(listener, 1) < 0) return finish("Listen()");
  if (!publish_listener(listener, mine)) return finish(nullptr);
  while (true) {
    int conn = net::accept_one(listener);
    if (conn < 0) return finish(asked_to_stop(mine) ? nullptr : "Accept()");
    answer_question(conn);
    net::close_socket(conn);
  }
}
