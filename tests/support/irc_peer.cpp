/*
 * Plays a second IRC user on the test's own thread. Nothing reads the socket in the background:
 * lines arrive, and server PINGs are answered, only while wait_for() runs. Both waits also keep
 * the Qt event loop and posted work moving, because the client under test shares this process.
 */
#include "irc_peer.h"

#include <QCoreApplication>
#include <chrono>
#include <poll.h>
#include <thread>

#include "net/sockets.h"
#include "windows/ui/ui_thread.h"

namespace {
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}
}  // namespace

bool wait_until(const std::function<bool()>& pred, double seconds) {
  const auto start = Clock::now();
  while (!pred()) {
    if (since(start) > seconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ui::process_posted();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

IrcPeer::IrcPeer(int port, const std::string& nick, const std::string& pass) {
  sock_ = net::make_stream_socket();
  // On failure registered_ stays false and the destructor still closes the socket.
  if (net::connect_ipv4(sock_, net::dotted_to_addr("127.0.0.1"), std::uint16_t(port)) != 0) return;
  if (!pass.empty()) send_line("PASS " + pass);
  send_line("NICK " + nick);
  send_line("USER " + nick + " 0 * :Test Peer");
  // The spaces make this match the numeric as a whole word, as in ":server 001 nick :Welcome".
  registered_ = !wait_for(" 001 ").empty();
}

IrcPeer::~IrcPeer() {
  if (sock_ >= 0) {
    send_line("QUIT :bye");
    net::close_socket(sock_);
  }
}

void IrcPeer::send_line(const std::string& line) {
  std::string wire = line + "\r\n";
  net::send_all(sock_, wire.data(), wire.size());
}

bool IrcPeer::read_some(double seconds) {
  pollfd p{sock_, POLLIN, 0};
  if (poll(&p, 1, int(seconds * 1000)) <= 0) return false;
  char buf[4096];
  int n = net::recv_some(sock_, buf, sizeof buf);
  if (n <= 0) return false;
  pending_.append(buf, std::size_t(n));
  // A read may end in the middle of a line; the rest stays in pending_ for the next read.
  std::size_t lf;
  while ((lf = pending_.find('\n')) != std::string::npos) {
    std::string line = pending_.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pending_.erase(0, lf + 1);
    // "PING :abc" is answered with "PONG :abc".
    if (line.rfind("PING ", 0) == 0) send_line("PONG " + line.substr(5));
    lines_.push_back(line);
  }
  return true;
}

std::string IrcPeer::wait_for(const std::string& part, double seconds) {
  const auto start = Clock::now();
  while (true) {
    // searched_ moves past each line examined, so a later call neither returns the same line again
    // nor finds one an earlier call skipped.
    for (; searched_ < lines_.size(); ++searched_)
      if (lines_[searched_].find(part) != std::string::npos) return lines_[searched_++];
    double left = seconds - since(start);
    if (left <= 0) return {};
    // Keep the client's own events flowing while we wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ui::process_posted();
    // Short slices of at most 20 ms let the event loop run between reads.
    read_some(std::min(left, 0.02));
  }
}
