// Hostile typed lines: the input is one line as typed (or handed over by a
// script), given to write_to_server with flag 0 and 1 in the general
// window, a channel window and a private window with an open DCC chat. The
// "server" and the DCC partner are the far ends of socket pairs. Whatever
// the line, every protocol line that leaves must be one line: ending in its
// CR LF, without a CR or LF before that, at most 512 bytes in all.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/client.h"
#include "dcc/chat_link.h"
#include "fuzz_windows.h"
#include "protocol/commands.h"
#include "net/transport.h"
#include "protocol/connection.h"
#include "windows/registry.h"

namespace {

constexpr std::size_t max_line = 512;

struct Pair {
  int client = -1;  // the program's end
  int far = -1;     // the server's or the partner's end
};

Pair server, partner;

Pair make_pair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
  return {fds[0], fds[1]};
}

[[noreturn]] void bad_line(const char* what, const std::string& sent) {
  std::fprintf(stderr, "sent line %s:", what);
  for (unsigned char c : sent) std::fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

// Reads everything sent so far and checks that it is whole lines.
void check_sent(int far) {
  std::string sent;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(far, buf, sizeof buf, MSG_DONTWAIT)) > 0) sent.append(buf, std::size_t(n));
  std::size_t start = 0;
  while (start < sent.size()) {
    const std::size_t end = sent.find_first_of("\r\n", start);
    if (end == std::string::npos) bad_line("without CR LF", sent.substr(start));
    if (sent.compare(end, 2, "\r\n") != 0) bad_line("with a CR or LF inside", sent.substr(start));
    if (end + 2 - start > max_line) bad_line("longer than 512 bytes", sent.substr(start));
    start = end + 2;
  }
}

void check_all_sent() {
  check_sent(server.far);
  check_sent(partner.far);
}

// The DCC chat of the private window, opened again when the input closed
// the window (which closes its socket).
void attach_partner() {
  Conversation* bob = fuzz::window("bob");
  if (std::shared_ptr<DccChatLink> chat = bob->dcc_chat.get(); chat && chat->fd() == partner.client)
    return;
  ::close(partner.far);
  partner = make_pair();
  auto chat = std::make_shared<DccChatLink>(partner.client);  // closes its end when dropped
  chat->start();
  bob->dcc_chat.set(chat);
}

void connect_server() {
  session().socket.store(server.client);
  session().reader_id.store(4242);  // connected
  session().send_queue.open(std::make_shared<Transport>(server.client), {}, true);
}

void reconnect_server() {
  ::close(server.far);
  server = make_pair();
  connect_server();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::set_up(argc, argv);
  server = make_pair();
  connect_server();
  attach_partner();
  fuzz::on_new_session([] {
    // The session that went closed its socket.
    ::close(server.far);
    server = make_pair();
    connect_server();
    attach_partner();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"", "#chan", "bob"}) {
    for (int flag : {0, 1}) {
      Conversation* win = fuzz::window(name);
      write_to_server(flag, *win, typed);
      check_all_sent();
      // A typed DISCONNECT or RECONNECT ended the connection: the lines of
      // the next window reach a server again.
      if (session().reader_id.load() == 0) reconnect_server();
    }
  }
  // Posted work (windows opened or closed, a PART for a closed channel
  // window) may send too.
  fuzz::restore();
  check_all_sent();
  attach_partner();
  return 0;
}
