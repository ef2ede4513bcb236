#include "core/send_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "net/transport.h"

namespace {

// A TLS write that waits for the peer's bytes is tried again this often:
// the reader takes those bytes, so polling for them here would spin.
constexpr int read_retry_ms = 50;

}  // namespace

std::int64_t SendQueue::steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

SendQueue::SendQueue(std::size_t cap, Clock clock)
    : cap_(cap), clock_(std::move(clock)), wake_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SendQueue::~SendQueue() {
  close();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void SendQueue::wake() const {
  const std::uint64_t one = 1;
  // A full counter already wakes the reader of it.
  [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

void SendQueue::clear_wake() {
  std::uint64_t count;
  [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
}

void SendQueue::open(std::shared_ptr<Transport> link, Pace pace, bool writer) {
  close();
  std::lock_guard lock(mutex_);
  link_ = std::move(link);
  pace_ = pace;
  busy_until_ = 0;
  taking_ = true;
  stop_ = false;
  if (writer) writer_ = std::thread([this] { write_loop(); });
}

std::vector<UnsentNote> SendQueue::notes_of(std::deque<Line>& lines) {
  std::vector<UnsentNote> notes;
  for (Line& l : lines)
    if (!l.note.text.empty()) notes.push_back(std::move(l.note));
  lines.clear();
  return notes;
}

std::vector<UnsentNote> SendQueue::close(const Transport* only) {
  std::vector<UnsentNote> notes;
  std::thread writer;
  {
    std::lock_guard lock(mutex_);
    if (only && link_.get() != only) return notes;
    notes = notes_of(lines_);
    bytes_ = 0;
    taking_ = false;
    stop_ = true;
    link_.reset();
    writer = std::move(writer_);
  }
  drained_.notify_all();
  wake();
  if (writer.joinable()) writer.join();
  return notes;
}

void SendQueue::shut_down() {
  std::lock_guard lock(mutex_);
  taking_ = false;
  if (link_) ::shutdown(link_->fd(), SHUT_RDWR);
}

bool SendQueue::pace_allows(std::int64_t now) const {
  if (pace_.burst <= 0) return true;
  return std::max(busy_until_, now) - now <= (pace_.burst - 1) * pace_.interval.count();
}

std::int64_t SendQueue::pace_due() const {
  return busy_until_ - (pace_.burst - 1) * pace_.interval.count();
}

SendQueue::Wait SendQueue::flush_locked() {
  if (!link_) return {Wait::failed};
  while (!lines_.empty()) {
    Line& line = lines_.front();
    const bool begins = line.sent == 0;
    if (begins && line.paced) {
      const std::int64_t now = clock_();
      if (!pace_allows(now)) return {Wait::paced, pace_due() - now};
    }
    const int k = link_->send_some(line.bytes.data() + line.sent, line.bytes.size() - line.sent);
    if (k == Transport::wait_writable) return {Wait::writable};
    if (k == Transport::wait_readable) return {Wait::readable};
    if (k <= 0) {
      taking_ = false;
      return {Wait::failed};
    }
    if (begins && line.paced && pace_.burst > 0) {
      // Time unused earlier is no credit: after a quiet spell the burst is
      // whole again, never larger.
      busy_until_ = std::max(busy_until_, clock_()) + pace_.interval.count();
    }
    line.sent += static_cast<std::size_t>(k);
    if (line.sent == line.bytes.size()) {
      bytes_ -= line.bytes.size();
      lines_.pop_front();
    }
  }
  drained_.notify_all();
  return {Wait::idle};
}

SendQueue::Wait SendQueue::flush() {
  std::lock_guard lock(mutex_);
  return flush_locked();
}

SendQueue::Push SendQueue::push(std::string line, UnsentNote note, Order order) {
  std::lock_guard lock(mutex_);
  if (!taking_ || !link_) return Push::closed;
  if (bytes_ + line.size() > cap_) return Push::refused;
  const bool nothing_waits = lines_.empty();
  const std::uint64_t serial = ++next_serial_;
  bytes_ += line.size();
  Line entry{std::move(line), 0, order == Order::in_turn, serial, std::move(note)};
  if (order == Order::in_turn) {
    lines_.push_back(std::move(entry));
  } else {
    // After a line already begun (its bytes must stay whole on the wire)
    // and after earlier lines that went first.
    auto at = lines_.begin();
    if (at != lines_.end() && at->sent > 0) ++at;
    while (at != lines_.end() && !at->paced) ++at;
    lines_.insert(at, std::move(entry));
  }
  // Lines already waiting are the drainer's: it is waiting for the socket
  // or for their turn. A line first to go, or the only one, is tried now.
  if (!nothing_waits && order == Order::in_turn) return Push::queued;
  const Wait w = flush_locked();
  if (w.kind == Wait::failed) {
    // This line is not sent; the others are told when the connection is
    // closed. The socket is shut down so the connection's reader hears.
    const auto mine = std::find_if(lines_.begin(), lines_.end(),
                                   [serial](const Line& l) { return l.serial == serial; });
    if (mine != lines_.end()) {
      bytes_ -= mine->bytes.size();
      lines_.erase(mine);
    }
    ::shutdown(link_->fd(), SHUT_RDWR);
    wake();
    return Push::closed;
  }
  if (w.kind != Wait::idle) wake();
  return Push::queued;
}

std::vector<UnsentNote> SendQueue::drop_waiting() {
  std::deque<Line> dropped;
  {
    std::lock_guard lock(mutex_);
    auto from = lines_.begin();
    if (from != lines_.end() && from->sent > 0) ++from;
    for (auto it = from; it != lines_.end(); ++it) bytes_ -= it->bytes.size();
    dropped.assign(std::make_move_iterator(from), std::make_move_iterator(lines_.end()));
    lines_.erase(from, lines_.end());
  }
  drained_.notify_all();
  return notes_of(dropped);
}

bool SendQueue::wait_empty(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  drained_.wait_for(lock, limit, [this] { return lines_.empty() || !link_; });
  return lines_.empty();
}

std::size_t SendQueue::queued_bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

bool SendQueue::is_open() const {
  std::lock_guard lock(mutex_);
  return taking_ && link_ != nullptr;
}

void SendQueue::write_loop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    const Wait w = flush_locked();
    if (w.kind == Wait::failed) {
      // The connection's reader wakes and reports the loss; the lines left
      // are told when it closes the queue.
      ::shutdown(link_->fd(), SHUT_RDWR);
      return;
    }
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {link_->fd(), POLLOUT, 0}};
    const nfds_t count = w.kind == Wait::writable ? 2 : 1;
    int timeout = -1;
    if (w.kind == Wait::paced) timeout = static_cast<int>(std::max<std::int64_t>(w.ms, 1));
    if (w.kind == Wait::readable) timeout = read_retry_ms;
    // The socket stays open while this thread runs: close() joins it
    // before the owner closes the socket.
    lock.unlock();
    int rc;
    do rc = ::poll(fds, count, timeout);
    while (rc < 0 && errno == EINTR);
    if (fds[0].revents & POLLIN) clear_wake();
    lock.lock();
  }
}
