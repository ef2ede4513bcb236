#include "dcc/transfer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "dcc/resume.h"
#include "protocol/commands.h"
#include "net/sockets.h"
#include "windows/output.h"
#include "windows/registry.h"

namespace {

void status(WindowId stat, int item, std::string text) {
  front_end().dcc_status(stat, item, std::move(text));
}

// Running totals go to the dialog at most every 100 ms, and always at the
// end: a fast transfer would otherwise queue a message per block for the
// user-interface thread.
class Progress {
 public:
  explicit Progress(WindowId stat) : stat_(stat) {}
  void update(std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) {
      pending_ = true;
      total_ = total;
      return;
    }
    show(total, now);
  }
  void finish(std::uint64_t total) {
    if (pending_ || !shown_) show(total, std::chrono::steady_clock::now());
  }

 private:
  void show(std::uint64_t total, std::chrono::steady_clock::time_point now) {
    status(stat_, dcc_item::count, std::to_string(total));
    last_ = now;
    shown_ = true;
    pending_ = false;
  }
  WindowId stat_;
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false, pending_ = false;
  std::uint64_t total_ = 0;
};

// Owns a descriptor; closes it on every way out.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// While it lives, a cancel of the job wakes `sock`. Declared after the Fd
// it names, so the socket is unwatched before it closes.
class Watch {
 public:
  Watch(DccCancel& cancel, int sock) : cancel_(cancel) { cancel_.watch(sock); }
  ~Watch() { cancel_.watch(-1); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  DccCancel& cancel_;
};

// The network a job belongs to: it offers the file there and reports in
// its general window. The workers run no job without one.
template <class Job>
Session& network_of(const Job& job) {
  return *job.session;
}

template <class Job>
void general_line(const Job& job, int flag, const std::string& line) {
  print_msg(flag, network_of(job).conversations.head(), line);
}

template <class Job>
void report_cancel(const Job& job, const std::string& line) {
  status(job.stat, dcc_item::count, "Cancelled");
  general_line(job, 1, line);
}

std::string offered_name(const std::string& path) {
  // A name with blanks would split the offer's words; peers read them as
  // underscores anyway.
  std::string name = dcc_file_name(path);
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

void send_offer(const DccSendJob& job, std::uint16_t port, long long size) {
  Session& session = network_of(job);
  const std::uint32_t local = session.dcc_local_addr.load();
  const std::string name = offered_name(job.path);
  dcc_command(session, text::format("/NOTICE %s :DCC SEND %s %s", job.nick.c_str(),
                           net::addr_to_dotted(local).c_str(), name.c_str()));
  dcc_command(session, text::format("/PRIVMSG %s :%cDCC SEND %s %u %d %lld%c", job.nick.c_str(), 1,
                           name.c_str(), unsigned(ntohl(local)), int(port), size, 1));
}

// While it lives, an offer is on the network's record, where a RESUME
// finds it; take() ends that and says where the send starts.
class OfferRecord {
 public:
  OfferRecord(dcc::DccResumes& resumes, const std::string& nick, const std::string& name, int port,
              std::uint64_t size)
      : resumes_(resumes), port_(port) {
    resumes_.add_offer(nick, name, port, size);
  }
  ~OfferRecord() { take(); }
  OfferRecord(const OfferRecord&) = delete;
  OfferRecord& operator=(const OfferRecord&) = delete;
  std::uint64_t take() {
    if (taken_) return 0;
    taken_ = true;
    return resumes_.take_offer(port_);
  }

 private:
  dcc::DccResumes& resumes_;
  int port_;
  bool taken_ = false;
};

// Waits until sock can be read (a listening socket: a peer is there, or
// the socket was shut down); false when the time ran out first.
bool wait_readable(int sock, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{sock, POLLIN, 0};
    const int r = ::poll(&p, 1, int(std::min<long long>(left.count(), 60'000)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return true;  // accept reports it
  }
}

// Reads up to n bytes, retrying on interruption.
ssize_t read_file(int fd, char* buf, std::size_t n) {
  ssize_t k;
  do {
    k = ::read(fd, buf, n);
  } while (k < 0 && errno == EINTR);
  return k;
}

bool write_file(int fd, const char* buf, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, buf, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    buf += k;
    n -= std::size_t(k);
  }
  return true;
}

// How a stream ended; `done` also means "nothing went wrong yet".
enum class Outcome { done, net_error, file_error, timed_out };

// A failed send or receive (k its result): the connection's deadline
// passed, or the connection broke (a close, a reset, our own shutdown).
Outcome failure(int k) {
  return k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Outcome::timed_out
                                                             : Outcome::net_error;
}

// One block in flight: each block waits for any acknowledgement data.
Outcome stream_one_block(const DccSendJob& job, int conn, int file, int block,
                         std::uint64_t& total) {
  std::vector<char> buf(static_cast<std::size_t>(block));
  char ack[10];
  Progress progress(job.stat);
  for (;;) {
    const ssize_t got = read_file(file, buf.data(), buf.size());
    if (got < 0) return Outcome::file_error;
    if (got == 0) break;
    if (net::send_all(conn, buf.data(), std::size_t(got)) < 0) return failure(-1);
    total += std::uint64_t(got);
    if (const int k = net::recv_some(conn, ack, sizeof ack); k <= 0) return failure(k);
    progress.update(total);
  }
  progress.finish(total);
  return Outcome::done;
}

// Reads whole 4-byte acknowledgements into acked; Outcome::done unless
// the peer closed or the receive failed. Waits only when `wait` is set.
class AckReader {
 public:
  Outcome read(int conn, bool wait, std::uint64_t sent, std::uint64_t& acked) {
    char buf[512];
    const int k = wait ? net::recv_some(conn, buf, sizeof buf)
                       : int(::recv(conn, buf, sizeof buf, MSG_DONTWAIT));
    if (k < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
      return Outcome::done;
    if (k <= 0) return failure(k);
    for (int i = 0; i < k; ++i) {
      part_[have_++] = static_cast<unsigned char>(buf[i]);
      if (have_ < 4) continue;
      have_ = 0;
      const std::uint32_t v = std::uint32_t(part_[0]) << 24 | std::uint32_t(part_[1]) << 16 |
                              std::uint32_t(part_[2]) << 8 | part_[3];
      const std::uint64_t count = dcc_acked_count(v, sent);
      if (count > acked) acked = count;
    }
    return Outcome::done;
  }

 private:
  unsigned char part_[4] = {};
  int have_ = 0;
};

// Send-ahead: blocks go out while the unacknowledged bytes stay under the
// window, up to 32 blocks in one send; the transfer is complete once the
// peer acknowledges the last byte.
constexpr std::uint64_t blocks_per_send = 32;

Outcome stream_ahead(const DccSendJob& job, int conn, int file, int block, std::uint64_t& total) {
  std::vector<char> buf(static_cast<std::size_t>(block) * blocks_per_send);
  AckReader acks;
  std::uint64_t acked = total;  // a resumed send starts with what the peer holds
  bool eof = false;
  Progress progress(job.stat);
  while (!eof || acked < total) {
    const bool window_full = total - acked >= dcc_send_window;
    if (eof || window_full) {
      if (const Outcome o = acks.read(conn, true, total, acked); o != Outcome::done) return o;
      progress.update(acked);
      continue;
    }
    // Whole blocks only, as many as the window has room for.
    const std::uint64_t room = dcc_send_window - (total - acked);
    const std::uint64_t blocks = std::max<std::uint64_t>(1, std::min(room / std::uint64_t(block), blocks_per_send));
    const ssize_t got = read_file(file, buf.data(), std::size_t(blocks) * std::size_t(block));
    if (got < 0) return Outcome::file_error;
    if (got == 0) {
      eof = true;
      continue;
    }
    if (net::send_all(conn, buf.data(), std::size_t(got)) < 0) return failure(-1);
    total += std::uint64_t(got);
    if (const Outcome o = acks.read(conn, false, total, acked); o != Outcome::done) return o;
    progress.update(acked);
  }
  progress.finish(total);
  return Outcome::done;
}

bool is_regular_file(const std::string& path, long long& size) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<long long>(st.st_size);
  return true;
}

// The target of a resumed receive, open for writing at its end: a regular
// file (never through a link) that holds exactly the bytes the resume
// starts after, fewer than offered. -1 when it is not that any more.
int open_to_resume(const DccRecvJob& job) {
  if (job.size <= 0 || job.resume_from >= std::uint64_t(job.size)) return -1;
  const int fd = ::open(job.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) != job.resume_from ||
      ::lseek(fd, off_t(job.resume_from), SEEK_SET) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Asks the sender to start at job.resume_from and waits for its ACCEPT.
dcc::DccResumes::Wait ask_to_resume(const DccRecvJob& job) {
  Session& session = network_of(job);
  const std::string offered = job.offered_name.empty() ? dcc_file_name(job.path) : job.offered_name;
  session.dcc_resumes.expect_accept(job.nick, job.port, job.resume_from);
  status(job.stat, dcc_item::count, "Resume Requested");
  dcc_command(session, "/PRIVMSG " + job.nick + " :" +
                           dcc::resume_ctcp("RESUME", offered, job.port, job.resume_from));
  const dcc::DccResumes::Wait answer =
      session.dcc_resumes.wait_accept(job.nick, job.port, job.accept_timeout, *job.cancel);
  session.dcc_resumes.forget_accept(job.nick, job.port);
  return answer;
}

// How a receive ended.
enum class RecvEnd { complete, broken, timed_out, too_much };

// Writes what the sender sends into `file` and acknowledges it, never more
// than the offered size: a sender that goes past it ends the receive, and
// the file keeps the offered bytes only.
RecvEnd receive_file(const DccRecvJob& job, int conn, int file) {
  const std::uint64_t offered = job.size > 0 ? std::uint64_t(job.size) : 0;
  // A resumed receive counts, and acknowledges, from what the file holds.
  const std::uint64_t start = job.resume_from;
  std::uint64_t total = start;
  Progress progress(job.stat);
  auto end = [&](RecvEnd how) {
    if (total > start) progress.finish(total);
    return how;
  };
  auto broke = [&](int k) {
    return end(failure(k) == Outcome::timed_out ? RecvEnd::timed_out : RecvEnd::broken);
  };
  // One read takes what the socket holds, up to 512 KiB, and gets one
  // acknowledgement of the running total: a sender waiting on each block
  // still hears of it at once, and a fast one is not held to a write and
  // an acknowledgement for every few kilobytes. Over loopback the kernel's
  // copying and page-cache work is nearly all the time a receive takes;
  // 512 KiB reads need far fewer system calls and acknowledgements than
  // 64 KiB ones and measured faster than both 64 KiB and 1 MiB reads
  // (bench/dcc_receivers).
  std::vector<char> buffer(std::size_t(512) * 1024);
  char* const buf = buffer.data();
  for (;;) {
    const int got = net::recv_some(conn, buf, buffer.size());
    if (got <= 0) {
      // Only the sender's clean close completes a receive, or a reset or
      // silence once every offered byte is here: a sender that closes
      // without reading our last acknowledgements resets the connection.
      if (total > start && (got == 0 || total == offered)) return end(RecvEnd::complete);
      return broke(got);
    }
    const std::size_t keep = std::size_t(std::min(offered - total, std::uint64_t(got)));
    // A chunk that cannot be written (a full disk) ends the transfer as a
    // failure: the acknowledgement never claims bytes the file lacks.
    if (!write_file(file, buf, keep)) return end(RecvEnd::broken);
    total += keep;
    if (keep < std::size_t(got)) return end(RecvEnd::too_much);
    const std::uint32_t ack = htonl(std::uint32_t(total));
    if (net::send_all(conn, reinterpret_cast<const char*>(&ack), sizeof ack) < 0) return broke(-1);
    progress.update(total);
  }
}

}  // namespace

void set_dcc_command_sink(DccCommandSink sink) { client().dcc_command_sink.store(sink); }

void dcc_command(Session& session, const std::string& command) {
  if (DccCommandSink sink = client().dcc_command_sink.load())
    sink(command);
  else
    write_to_server(0, session.conversations.general(), command);
}

void DccCancel::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_.store(true);
  net::shutdown_socket(sock_);
}

void DccCancel::watch(int sock) {
  std::lock_guard lock(mutex_);
  sock_ = sock;
  if (cancelled_.load()) net::shutdown_socket(sock_);
}

std::string dcc_file_name(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::uint64_t dcc_acked_count(std::uint32_t ack, std::uint64_t sent) {
  const std::uint32_t behind = std::uint32_t(sent) - ack;  // modulo 2^32
  return behind > sent ? 0 : sent - behind;
}

int dcc_block_size() { return settings().dcc_block_size.load(); }

bool dcc_send_ahead() { return settings().dcc_send_ahead.load() == 1; }

void dcc_send_thread(DccSendJob job) {
  if (client().dcc_sockets_off.load() || !job.session) return;
  const int block = dcc_block_size();
  const bool ahead = dcc_send_ahead();
  const std::string name = dcc_file_name(job.path);
  const char* nick = job.nick.c_str();
  DccCancel& cancel = *job.cancel;
  const std::string cancelled =
      text::format("DCC SEND to %s file %s cancelled\n", nick, name.c_str());
  status(job.stat, dcc_item::file, name);
  status(job.stat, dcc_item::nick, job.nick);

  Fd listener(net::make_stream_socket());
  if (listener.fd < 0) {
    status(job.stat, dcc_item::nick, "Socket Failed");
    net::psock_errno("Socket()");
    return;
  }
  if (net::bind_port(listener.fd, 0, client().dcc_loopback_only.load()) < 0) {
    status(job.stat, dcc_item::nick, "Bind Failed");
    net::psock_errno("Bind()");
    return;
  }
  const std::uint16_t port = net::local_port(listener.fd);
  if (port == 0) net::psock_errno("getsockname()");
  if (net::start_listening(listener.fd, 1) < 0) {
    status(job.stat, dcc_item::nick, "Listen Failed");
    net::psock_errno("Listen()");
    return;
  }
  const std::string open_failed =
      text::format("DCC SEND %s file %s failed file open error\n", nick, name.c_str());
  long long size = 0;
  if (!is_regular_file(job.path, size)) {
    status(job.stat, dcc_item::count, "Open Error");
    general_line(job, 1, open_failed);
    return;
  }
  status(job.stat, dcc_item::size, std::to_string(size));
  // Recorded before it goes out, so that a quick RESUME finds it.
  OfferRecord record(network_of(job).dcc_resumes, job.nick, offered_name(job.path), port,
                           std::uint64_t(size));
  send_offer(job, port, size);

  status(job.stat, dcc_item::count, "Pending Connect");
  int accepted = -1;
  bool waited_out = false;
  {
    const Watch watch(cancel, listener.fd);
    if (!cancel.cancelled()) {
      waited_out = !wait_readable(listener.fd, job.offer_timeout);
      if (!waited_out) accepted = net::accept_one(listener.fd);
    }
  }
  Fd conn(accepted);
  // Connected or not, the offer is over: a RESUME from now on finds nothing.
  if (const std::uint64_t resumed = record.take(); resumed > 0) job.resume_at = resumed;
  if (cancel.cancelled()) return report_cancel(job, cancelled);
  if (waited_out) {
    status(job.stat, dcc_item::count, "Failed Connect");
    general_line(job, 1, text::format("DCC SEND %s file %s failed: nobody connected within %lld "
                                      "seconds\n",
                                      nick, name.c_str(),
                                      static_cast<long long>(job.offer_timeout.count() / 1000)));
    return;
  }
  if (conn.fd < 0) {
    status(job.stat, dcc_item::count, "Failed Connect");
    net::psock_errno("Accept()");
    general_line(job, 1, text::format("DCC SEND %s file %s failed connection error\n", nick,
                                 name.c_str()));
    return;
  }
  const Watch watch(cancel, conn.fd);
  net::set_deadline(conn.fd, job.idle_timeout);
  // A resumed send counts from where the peer's file stops.
  if (job.resume_at > 0) status(job.stat, dcc_item::count, std::to_string(job.resume_at));
  status(job.stat, dcc_item::count, "Complete Connect");
  Fd file(::open(job.path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) {
    status(job.stat, dcc_item::count, "Open Error");
    general_line(job, 1, open_failed);
    return;
  }
  std::uint64_t total = 0;
  if (job.resume_at > 0) {
    // The file may have shrunk since it was offered: a start at or past
    // its end would send nothing and call that complete.
    struct stat now{};
    if (::fstat(file.fd, &now) != 0 || std::uint64_t(now.st_size) <= job.resume_at ||
        ::lseek(file.fd, off_t(job.resume_at), SEEK_SET) < 0) {
      status(job.stat, dcc_item::count, "Open Error");
      general_line(job, 1, open_failed);
      return;
    }
    total = job.resume_at;
  }
  const Outcome outcome = ahead ? stream_ahead(job, conn.fd, file.fd, block, total)
                                : stream_one_block(job, conn.fd, file.fd, block, total);
  if (cancel.cancelled()) return report_cancel(job, cancelled);
  if (outcome != Outcome::done) {
    status(job.stat, dcc_item::count, "Send/Recv Error");
    const char* why = outcome == Outcome::timed_out ? ": the receiver stopped responding"
                                                    : " send/recv error";
    general_line(job, 1, text::format("DCC SEND %s file %s failed%s\n", nick, name.c_str(), why));
    return;
  }
  status(job.stat, dcc_item::button, "Complete");
  general_line(job, 0, text::format("DCC SEND to %s file %s is complete\n", nick, name.c_str()));
}

void dcc_recv_thread(DccRecvJob job) {
  if (client().dcc_sockets_off.load() || !job.session) return;
  const std::string name = dcc_file_name(job.path);
  const char* nick = job.nick.c_str();
  DccCancel& cancel = *job.cancel;
  status(job.stat, dcc_item::file, name);
  status(job.stat, dcc_item::nick, job.nick);
  status(job.stat, dcc_item::size, std::to_string(job.size));
  const std::string cancelled =
      text::format("DCC RECEIVE from %s file %s cancelled\n", nick, name.c_str());

  Fd file;
  if (job.resume_from > 0) {
    // The file is held open from before the sender is asked, so what is
    // written on is the file whose size was asked about.
    file.fd = open_to_resume(job);
    if (file.fd < 0) {
      status(job.stat, dcc_item::count, "File Open Error");
      general_line(job, 1, text::format("DCC RECEIVE from %s file %s not resumed: the file no "
                                        "longer holds the %llu bytes it had\n",
                                        nick, name.c_str(),
                                        static_cast<unsigned long long>(job.resume_from)));
      return;
    }
    const dcc::DccResumes::Wait answer = ask_to_resume(job);
    if (answer == dcc::DccResumes::Wait::cancelled) return report_cancel(job, cancelled);
    if (answer == dcc::DccResumes::Wait::timed_out) {
      status(job.stat, dcc_item::count, "Failed Connect");
      general_line(job, 1, text::format("DCC RECEIVE from %s file %s failed: the sender did not "
                                        "accept resuming at byte %llu\n",
                                        nick, name.c_str(),
                                        static_cast<unsigned long long>(job.resume_from)));
      return;
    }
    // The count starts at what the file holds.
    status(job.stat, dcc_item::count, std::to_string(job.resume_from));
  }

  Fd conn(net::make_stream_socket());
  if (conn.fd < 0) {
    status(job.stat, dcc_item::count, "Failed Socket");
    return;
  }
  const Watch watch(cancel, conn.fd);
  // The deadline bounds the connect too.
  net::set_deadline(conn.fd, job.idle_timeout);
  const std::uint32_t addr_net = htonl(job.addr);
  const bool connected =
      net::connect_ipv4(conn.fd, addr_net, std::uint16_t(job.port & 0xFFFF)) == 0;
  if (cancel.cancelled()) return report_cancel(job, cancelled);
  if (!connected) {
    status(job.stat, dcc_item::file, net::addr_to_dotted(addr_net));
    status(job.stat, dcc_item::count, "Failed Connect");
    return;
  }
  status(job.stat, dcc_item::count, "Complete Connect");
  // A new file is the user's alone; an existing one keeps its permissions.
  // Never through a symbolic link, whoever planted it.
  if (file.fd < 0)
    file.fd = ::open(job.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file.fd < 0) {
    status(job.stat, dcc_item::count, "File Open Error");
    return;
  }
  const RecvEnd end = receive_file(job, conn.fd, file.fd);
  if (cancel.cancelled()) return report_cancel(job, cancelled);
  if (end == RecvEnd::complete) {
    status(job.stat, dcc_item::button, "Complete");
    print_msg(0, network_of(job).conversations.head(),
              text::format("DCC RECEIVE from %s file %s is complete\n", nick, name.c_str()));
    return;
  }
  status(job.stat, dcc_item::count, "Send/Recv Error");
  if (end == RecvEnd::too_much)
    general_line(job, 1, text::format("DCC RECEIVE from %s file %s failed: the sender sent more than "
                                 "the %lld bytes offered\n",
                                 nick, name.c_str(), job.size > 0 ? job.size : 0LL));
  else if (end == RecvEnd::timed_out)
    general_line(job, 1, text::format("DCC RECEIVE from %s file %s failed: the sender stopped "
                                 "responding\n",
                                 nick, name.c_str()));
}

namespace {

// A worker of the job's network, which stops and joins it when it goes.
template <typename Job>
void start_worker(Job job, void (*work)(Job)) {
  if (!job.session) return;
  Session& owner = network_of(job);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<DccCancel> cancel = job.cancel;
  owner.add_worker(std::thread([job = std::move(job), work, done]() mutable {
                     work(std::move(job));
                     done->store(true);
                   }),
                   done, std::move(cancel));
}

}  // namespace

void start_dcc_send(DccSendJob job) { start_worker(std::move(job), dcc_send_thread); }
void start_dcc_recv(DccRecvJob job) { start_worker(std::move(job), dcc_recv_thread); }

void auto_dcc_send(Session& session, const std::string& nick, const std::string& file) {
  DccSendJob job;
  job.session = &session;
  job.nick = text::cut(nick, text::name_cap);
  job.path = text::cut(file, text::path_cap);
  const std::string line =
      text::cut(text::format("DCC SEND %s file %s", job.nick.c_str(), job.path.c_str()), 127);
  start_dcc_send(job);
  print_local_msg(1, session.conversations.head(), line + "\n");
}
