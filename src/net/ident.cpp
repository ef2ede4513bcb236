#include "net/ident.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/connection.h"
#include "net/sockets.h"


namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t request_size = 512;
// Connections waiting for their question at once. One more closes the one
// that has waited longest, so peers that connect and say nothing can never
// keep a real question out.
constexpr std::size_t most_waiting = 16;
// How often a responder with nothing to do looks whether it was asked to
// stop (the shut-down listener normally wakes it at once).
constexpr std::chrono::milliseconds stop_check{250};

struct Waiting {
  int sock;
  Clock::time_point deadline;
};

// One decimal port, blanks around it allowed; nullopt when it is none.
std::optional<std::uint16_t> port_of(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view digits = text.substr(start, end + 1 - start);
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const long port = std::strtol(std::string(digits).c_str(), nullptr, 10);
  if (port < 1 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

// The user id of the network whose server connection has these ports:
// ours (the first number of the question) and the server's; nullopt when
// no network's connection has them.
std::optional<std::string> user_of(std::uint16_t ours, std::uint16_t theirs) {
  for (Session* session : client().sessions()) {
    const int sock = session->socket.load();
    if (sock >= 0 && net::local_port(sock) == ours && net::peer_port(sock) == theirs)
      return session->user_id.get();
  }
  return std::nullopt;
}

// The answer to a question as it arrived ("<ours> , <theirs>"), or nothing
// for one too short to be a question.
std::string answer_to(const std::string& request) {
  if (request.size() <= 2) return {};
  // The port pair goes back exactly as it came, blanks and commas included,
  // so the peer finds its own question in the answer.
  const std::size_t start = request.find_first_not_of('\r');
  if (start == std::string::npos) return {};
  const std::size_t end = request.find('\r', start);
  const std::string ports = request.substr(start, end == std::string::npos ? end : end - start);
  const std::size_t comma = ports.find(',');
  const std::optional<std::uint16_t> ours =
      comma == std::string::npos ? std::nullopt : port_of(std::string_view(ports).substr(0, comma));
  const std::optional<std::uint16_t> theirs =
      comma == std::string::npos ? std::nullopt : port_of(std::string_view(ports).substr(comma + 1));
  if (!ours || !theirs) return text::format("%s : ERROR : INVALID-PORT\r\n", ports.c_str());
  if (const std::optional<std::string> user = user_of(*ours, *theirs))
    return text::format("%s : USERID : UNIX : %s\r\n", ports.c_str(), user->c_str());
  return text::format("%s : ERROR : NO-USER\r\n", ports.c_str());
}

// Reads the question that has arrived on a connection and answers it. A
// peer that closes at once gets no answer.
void answer_question(int conn) {
  char buf[request_size + 1] = {};
  ssize_t n;
  do {
    n = ::recv(conn, buf, request_size, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return;
  const std::string reply = answer_to(std::string(buf));  // the text ends at its first NUL
  if (!reply.empty()) (void)::send(conn, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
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

// How long poll may sleep: until the first deadline, and never past the
// next look at a stop.
int poll_timeout(const std::vector<Waiting>& waiting) {
  auto wait = stop_check;
  const auto now = Clock::now();
  for (const Waiting& w : waiting)
    wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(w.deadline - now));
  return static_cast<int>(std::max<long long>(wait.count(), 0));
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
  std::vector<Waiting> waiting;
  // Sockets close before the id clears, so a responder started next can
  // have the port at once. The socket is withdrawn before it closes, so a
  // stop never shuts down a descriptor that has been reused.
  auto finish = [&](const char* failure) {
    if (failure) net::psock_errno(failure);
    for (const Waiting& w : waiting) net::close_socket(w.sock);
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
  if (net::start_listening(listener, static_cast<int>(most_waiting)) < 0)
    return finish("Listen()");
  // A connection reset between poll and accept must not block the loop.
  ::fcntl(listener, F_SETFL, ::fcntl(listener, F_GETFL) | O_NONBLOCK);
  if (!publish_listener(listener, mine)) return finish(nullptr);
  // Every connection is served at once, each bounded by the question
  // deadline: a peer that says nothing is closed then, without an answer.
  while (true) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const Waiting& w : waiting) fds.push_back({w.sock, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), poll_timeout(waiting)) < 0 && errno != EINTR)
      return finish("Poll()");
    if (asked_to_stop(mine)) return finish(nullptr);
    const auto now = Clock::now();
    for (std::size_t i = waiting.size(); i-- > 0;) {
      const short got = fds[i + 1].revents;
      if (got == 0 && now < waiting[i].deadline) continue;
      if (got != 0) answer_question(waiting[i].sock);
      net::close_socket(waiting[i].sock);
      waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (fds[0].revents == 0) continue;
    const int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (conn < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
        continue;
      return finish(asked_to_stop(mine) ? nullptr : "Accept()");
    }
    if (waiting.size() == most_waiting) {
      net::close_socket(waiting.front().sock);
      waiting.erase(waiting.begin());
    }
    waiting.push_back(
        {conn, now + std::chrono::milliseconds(client().ident_question_ms.load())});
  }
}
