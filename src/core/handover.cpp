/*
 * Lets a second start of the program on the same folder pass its wish to the one already running.
 * The starting side finds the socket with socket_path and sends a line built by request_line
 * through hand_over, which waits for a one-line answer. A Claim guards the socket's place with a
 * lock file; its lock must succeed before clear_stale, which works on the path stored there. On
 * the receiving side parse_request reads the line and take_request opens, joins or raises windows
 * for it.
 */
#include "core/handover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/text.h"
#include "core/client.h"
#include "core/front_end.h"
#include "core/session.h"
#include "protocol/commands.h"
#include "windows/registry.h"

namespace handover {

namespace {

// One budget for connecting, sending and reading together: hand_over fixes a single deadline from
// it.
constexpr int answer_wait_ms = 5000;
constexpr int lock_wait_ms = 10'000;
// Tested before each read of up to 256 bytes, so a reply can grow to 599 + 256 = 855 bytes, but no
// further.
constexpr std::size_t max_answer = 600;

// The answer is false every time, so a bool function can end with `return fail(...)`. A null `why`
// drops the reason.
bool fail(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// FNV-1a: the same folder gives the same name in every build.
std::string folder_hash(const std::string& folder) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : folder) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen hex digits and the terminator; padding with zeros keeps the name's length constant.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

bool fits_socket_address(const std::string& path) {
  // Strictly less, to leave room for the terminating zero that hand_over copies along with the
  // path.
  return !path.empty() && path.size() < sizeof(sockaddr_un{}.sun_path);
}

// A folder of this user's own that no one else may enter or list.
bool private_folder(const char* dir) {
  if (!dir || dir[0] != '/') return false;
  struct stat st {};
  // The mask takes the group and other bits: mode 0700 passes, while 0750 leaves 050 and fails.
  return ::lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// Never negative, because poll takes a negative time as a wait without end. Less than a whole
// millisecond counts as 0.
int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? int(left.count()) : 0;
}

// The time left is worked out anew after a signal, so interruptions cannot stretch the wait. True
// also covers an error or hang-up on the descriptor; the caller's next socket call reports it.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, remaining_ms(deadline));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// Both sides must pass the same `folder` spelling and the same `runtime_dir` to meet: the text
// itself is hashed, so "/a/b" and "/a/b/" give different names. In the runtime folder the name
// adds 30 bytes however long `folder` is; the fallback inside `folder` grows with it. An empty
// result means neither path fits.
std::string socket_path(const std::string& folder, const char* runtime_dir, std::string* why) {
  if (private_folder(runtime_dir)) {
    std::string base(runtime_dir);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string path = base + "/zolvo-" + folder_hash(folder) + ".socket";
    if (fits_socket_address(path)) return path;
  }
  const std::string path = folder + "/zolvo.socket";
  if (fits_socket_address(path)) return path;
  fail(why, "the folder's name is too long for the socket that keeps one Zolvo per folder");
  return {};
}

// The newline ends the request on the wire; parse_request expects the line without it.
std::string request_line(std::string_view address) {
  if (address.empty()) return "show\n";
  return "open " + std::string(address) + "\n";
}

std::optional<Request> parse_request(std::string_view line, std::string* why) {
  if (line.size() >= max_request) {
    fail(why, "the request is too long");
    return std::nullopt;
  }
  // A Request without a url only brings the first network's general window to the front.
  if (line == "show") return Request{};
  if (line.substr(0, 5) != "open ") {
    fail(why, "not a request");
    return std::nullopt;
  }
  std::optional<startup::IrcUrl> url = startup::parse_irc_url(line.substr(5), why);
  if (!url) return std::nullopt;
  return Request{std::move(url)};
}

// `answer` is filled for refused and failed only. no_one means that no program of this user was
// found behind the path.
Outcome hand_over(const std::string& path, const std::string& request, std::string* answer) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Outcome::no_one;
  // Someone else's socket (or no socket) is never told where we go.
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return Outcome::no_one;
  if (!fits_socket_address(path)) return Outcome::no_one;

  // Non-blocking, so that no call can hang past the deadline: each reports EAGAIN and wait_for
  // does the waiting.
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) {
    fail(answer, std::string("no socket: ") + std::strerror(errno));
    return Outcome::failed;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_wait_ms);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A socket file left by a program that ended without removing it.
    if (errno == ECONNREFUSED || errno == ENOENT) return Outcome::no_one;
    if (errno != EAGAIN && errno != EINPROGRESS) {
      fail(answer, std::strerror(errno));
      return Outcome::failed;
    }
    int error = 0;
    socklen_t len = sizeof error;
    if (!wait_for(fd.get(), POLLOUT, deadline) ||
        ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
      fail(answer, "it does not answer");
      return Outcome::failed;
    }
  }
  // The check above saw only the file, which may have been replaced since; this asks the kernel
  // who is at the other end, before a byte of the request is sent.
  if (!peer_is_this_user(fd.get())) return Outcome::no_one;

  std::size_t sent = 0;
  while (sent < request.size()) {
    // Without MSG_NOSIGNAL, a peer that closes early would end this process with SIGPIPE instead
    // of giving an error. A send may take only part, hence the running count.
    const ssize_t n = ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && wait_for(fd.get(), POLLOUT, deadline)) continue;
    fail(answer, "it does not take the request");
    return Outcome::failed;
  }

  std::string reply;
  while (reply.find('\n') == std::string::npos && reply.size() < max_answer) {
    char buffer[256];
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n > 0) {
      reply.append(buffer, std::size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && wait_for(fd.get(), POLLIN, deadline)) continue;
    // Closed connection, error and time-out all end here; the missing newline then makes the
    // outcome failed, even if "ok" had arrived.
    break;
  }
  const std::size_t end = reply.find('\n');
  if (end == std::string::npos) {
    fail(answer, "it does not answer");
    return Outcome::failed;
  }
  reply.resize(end);
  if (reply == "ok") return Outcome::handed;
  if (reply.rfind("refused ", 0) == 0) {
    // Shown on the terminal: printable ASCII only.
    std::string why;
    // The 8 skips "refused ". An escape byte in the reason is dropped, so the reply cannot steer
    // the terminal.
    for (char c : reply.substr(8))
      if (c >= 0x20 && c < 0x7F) why += c;
    fail(answer, why);
    return Outcome::refused;
  }
  fail(answer, "it answers something else");
  return Outcome::failed;
}

Claim::~Claim() { release(); }

bool Claim::lock(const std::string& path, std::string* why) {
  const std::string lock_path = path + ".lock";
  // The lock file is separate because the socket file itself gets removed. Close-on-exec keeps a
  // program started from here from inheriting the lock.
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) return fail(why, "cannot open " + lock_path + ": " + std::strerror(errno));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms);
  for (;;) {
    // Tried without blocking, since flock has no time limit of its own; the loop retries every 50
    // ms until the deadline. The kernel drops the lock when its holder ends, so a leftover lock
    // file blocks nobody.
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
      path_ = path;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (remaining_ms(deadline) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::close(lock_fd_);
  lock_fd_ = -1;
  return fail(why, "another start of Zolvo on this folder holds " + lock_path);
}

// Call it only with the lock held and after finding that nobody answers: it would unlink a live
// socket just the same. A path that is already gone counts as success.
bool Claim::clear_stale(std::string* why) {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) return errno == ENOENT || fail(why, std::strerror(errno));
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
    return fail(why, path_ + " is in the way and is not a socket of this user's");
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
    return fail(why, "cannot remove " + path_ + ": " + std::strerror(errno));
  return true;
}

// Harmless to repeat, as the destructor may do. The lock file stays: removing it would let one
// start lock the old file and another a new one of the same name.
void Claim::release() {
  if (lock_fd_ < 0) return;
  ::flock(lock_fd_, LOCK_UN);
  ::close(lock_fd_);
  lock_fd_ = -1;
}

bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // An exact match of user ids: even a peer running as root is turned down for an ordinary user.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
         cred.uid == ::getuid();
}

namespace {

// 0 when there is no conversation or its window is not open; take_request then raises nothing.
WindowId general_window(Session& session) {
  Conversation* head = session.conversations.head();
  return head ? head->window.load() : 0;
}

// A network on the address's server: connected, or connecting to it.
Session* network_on(const startup::IrcUrl& url) {
  const std::string port = startup::port_text(url);
  for (Session* s : client().sessions())
    if (s->reader_id.load() != 0 && text::iequals(s->server_host.get(), url.host) &&
        s->server_port.get() == port)
      return s;
  return nullptr;
}

// Opens (or finds) the channel's window on a network already on the
// server; joins it when the server has welcomed the user (before that,
// registration joins every channel window).
WindowId join_there(Session& network, const std::string& channel) {
  // Comes before the lookup below, which needs the channel's record to exist.
  open_chat_window(network, channel, Opener::person);
  if (network.registered.load() == 1 && !network.model.in_channel(channel))
    send_by_program(network.conversations.general(), "/JOIN " + channel);
  Conversation* rec = network.conversations.find(channel);
  return rec ? rec->window.load() : 0;
}

}  // namespace

// For the user-interface thread, as raising and opening windows is allowed only there.
void take_request(const Request& request) {
  WindowId front = 0;
  if (!request.url) {
    front = general_window(client().session());
  } else if (Session* there = network_on(*request.url)) {
    front = request.url->channel.empty() ? general_window(*there)
                                         : join_there(*there, request.url->channel);
  } else {
    // As the command line does, on the first network while it is on no
    // server; beside the networks already connected otherwise.
    Session* target = &client().session();
    // A reader number other than 0 means the first network is in use, so its connection is left
    // alone and the address gets a session of its own.
    if (target->reader_id.load() != 0) {
      target = &client().add_session();
      front_end().open_general_window(*target);
    }
    startup::connect_to_url(*target, *request.url);
    Conversation* rec = request.url->channel.empty() ? nullptr
                                                     : target->conversations.find(request.url->channel);
    // Looked up after connect_to_url, so a channel record made by it is found; without one, the
    // general window comes forward.
    front = rec ? rec->window.load() : general_window(*target);
  }
  if (front != 0) front_end().raise_window(front);
}

}  // namespace handover
