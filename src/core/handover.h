#pragma once
// One program per settings folder. A start that finds the program already
// running on the same folder hands its irc:// address (or nothing) to it
// over a local socket and ends; the running program connects or joins as
// the command line would have, and comes to the front.
//
// The socket lives in $XDG_RUNTIME_DIR (a folder only the user can reach,
// emptied at logout) as "zolvo-<hash of the canonical folder>.socket", or,
// without a usable runtime folder, in the settings folder itself as
// "zolvo.socket". A local socket rather than a D-Bus name: it needs no
// session bus (a bare X session, ssh -X, the offscreen platform), its name
// follows from the folder alone, and the kernel tells who is on the other
// end (SO_PEERCRED), so only the same user is listened to.
//
// The exchange is one line each way: the starting program sends "open
// <address>" or "show", the running one answers "ok" or "refused <why>".
// The running one checks the address exactly as the command line does. No
// toolkit.
#include <optional>
#include <string>
#include <string_view>

#include "core/startup.h"

class Session;

namespace handover {

// Longest request line taken, its line feed included: an address is at
// most 512 characters.
inline constexpr std::size_t max_request = 600;

// Where the running program of `folder` (canonical, absolute) listens.
// `runtime_dir` is $XDG_RUNTIME_DIR (may be null): used when it is an
// absolute path to a folder of the user's own that no one else may enter.
// Empty, with the reason in *why, when no path fits a socket address.
std::string socket_path(const std::string& folder, const char* runtime_dir, std::string* why);

// The request line a start sends: "open <address>\n", or "show\n" for none.
std::string request_line(std::string_view address);

// A request taken apart: `url` empty for "show".
struct Request {
  std::optional<startup::IrcUrl> url;
};
// Checks a received request line (without its line feed): the verb, the
// length, and the address by the command line's rules. nullopt with the
// reason in *why for anything else.
std::optional<Request> parse_request(std::string_view line, std::string* why);

enum class Outcome {
  no_one,     // nothing listens there (no socket, or a stale one)
  handed,     // the running program took it
  refused,    // the running program answered with a refusal (*answer)
  failed,     // something listens but the exchange failed (*answer says why)
};
// Sends `request` to the program listening at `path` and waits (at most a
// few seconds) for its answer. A socket file that is not the user's own is
// never spoken to: that counts as no one.
Outcome hand_over(const std::string& path, const std::string& request, std::string* answer);

// The start-up side of the socket: taken under a lock, so that two starts
// at once cannot both decide that no one runs.
class Claim {
 public:
  Claim() = default;
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  ~Claim();
  // Locks "<path>.lock" (waiting a few seconds at most for another start).
  bool lock(const std::string& path, std::string* why);
  // Removes a stale socket file at the path: only a socket of the user's
  // own, never another kind of file. False when something else is there.
  bool clear_stale(std::string* why);
  // Lets the next start look, once the socket listens.
  void release();
  // Releases the lock and forgets the path: this start will not listen.
  void abandon() {
    release();
    path_.clear();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int lock_fd_ = -1;
};

// Whether the peer on a connected local socket is this user (SO_PEERCRED).
bool peer_is_this_user(int fd);

// The running program's side, on the user-interface thread: connects to
// the address's server (or, when a network is on that server already, joins
// the channel there) and brings the channel's window, or the network's
// general window, to the front. Without an address, the first general
// window comes to the front.
void take_request(const Request& request);

}  // namespace handover
