#include "dcc/chat.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <atomic>
#include <memory>
#include <thread>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "core/session.h"
#include "dcc/chat_link.h"
#include "dcc/offer.h"
#include "dcc/transfer.h"
#include "net/sockets.h"
#include "present/formats.h"
#include "protocol/commands.h"
#include "windows/output.h"
#include "windows/registry.h"

namespace {

void show(Conversation* rec, const char* line) { print_msg(1, rec, line); }

void set_suffix(Conversation* rec, const char* suffix) {
  front_end().set_title_suffix(*rec, suffix);
}

}  // namespace

std::string dcc_chat_display(const std::string& name, std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string marker = std::string(1, '\x01') + "ACTION";
  if (line.find(marker) != std::string::npos) {
    line[line.rfind('\x01')] = ' ';
    const std::size_t blank = line.find(' ');
    return present::action_line(
        name, blank == std::string::npos ? std::string_view() : std::string_view(line).substr(blank + 1));
  }
  return text::format("*%s* %s", name.c_str(), line.c_str());
}

namespace {

void show_chat_line(Conversation* rec, const std::string& line) {
  if (settings().beep_on_private_msg.load() == 1) front_end().beep(5000, 5);
  std::string shown = text::cut(dcc_chat_display(rec->name, line), text::message_cap);
  // "* bob waves" or "*bob* hi": the partner's name one or two bytes in.
  const std::size_t person_at = shown.compare(0, 2, "* ") == 0 ? 2 : 1;
  print_said(rec, std::move(shown) + "\n", Said{rec->name, line, rec->name, person_at});
}

}  // namespace

namespace {

// Names the socket a cancel wakes; -1 before the socket closes.
void watch(DccCancel* cancel, int sock) {
  if (cancel) cancel->watch(sock);
}

// The chat has ended: the window is a private window again, its link is
// closed (socket included), and typed lines that never went are told.
void end_chat(Conversation* rec, DccChatLink& chat, DccCancel* cancel) {
  watch(cancel, -1);
  rec->dcc_chat.clear_if(&chat);
  const std::vector<UnsentNote> unsent = chat.close();
  set_suffix(rec, "Private Chat");
  show(rec, "DCC Connection Terminated, now in normal private message mode\n");
  tell_unsent(unsent, unsent_chat_closed);
}

}  // namespace

void dccchatproc(Conversation* rec, DccChatLink& chat) {
  set_suffix(rec, "DCC Private");
  const int sock = chat.fd();
  SendQueue& out = chat.queue();
  char buf[512];
  // Every line the peer sends is shown on its own, however the stream is
  // cut into reads; a line longer than the pending text holds is cut, and
  // what follows its line feed starts the next line.
  std::string pending;
  for (;;) {
    // Typed lines wait in the queue; the socket is watched for room only
    // while some do, and the queue's wake-up says when one comes.
    pollfd fds[2] = {{sock, short(POLLIN | (out.queued_bytes() ? POLLOUT : 0)), 0},
                     {out.wake_fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents & POLLIN) out.clear_wake();
    if ((fds[0].revents & (POLLOUT | POLLERR)) && out.flush().kind == SendQueue::Wait::failed)
      return;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = ::recv(sock, buf, sizeof buf, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      if (buf[i] == '\n') {
        show_chat_line(rec, pending);
        pending.clear();
      } else if (pending.size() < dcc_chat_pending_cap) {
        pending += buf[i];
      }
    }
  }
}

void dcc_chat_out(Conversation* rec, std::string nick, DccCancel* cancel) {
  if (client().dcc_sockets_off.load()) return;
  const int listener = net::make_stream_socket();
  if (listener < 0) return;
  if (net::bind_port(listener, 0, client().dcc_loopback_only.load()) < 0 ||
      net::start_listening(listener, 1) < 0) {
    net::close_socket(listener);
    return;
  }
  const std::uint16_t port = net::local_port(listener);
  if (port == 0) {
    net::close_socket(listener);
    return;
  }
  const std::uint32_t local = rec->session.dcc_local_addr.load();
  dcc_command(rec->session, text::format("/NOTICE %s :DCC CHAT %s", nick.c_str(),
                           net::addr_to_dotted(local).c_str()));
  dcc_command(rec->session, text::format("/PRIVMSG %s :%cDCC CHAT chat %u %d%c", nick.c_str(), 1,
                           unsigned(ntohl(local)), int(port), 1));
  show(rec, "DCC Connection Pending\n");
  watch(cancel, listener);
  const int conn = net::accept_one(listener);
  watch(cancel, -1);
  net::close_socket(listener);
  if (conn < 0) return;
  auto chat = std::make_shared<DccChatLink>(conn);
  chat->start();
  rec->dcc_chat.set(chat);
  show(rec, "Connection Established\n");
  watch(cancel, conn);
  dccchatproc(rec, *chat);
  end_chat(rec, *chat, cancel);
}

void dcc_chat_in(Conversation* rec, std::string nick, std::uint32_t addr, int port,
                 DccCancel* cancel) {
  if (client().dcc_sockets_off.load()) return;
  const int sock = net::make_stream_socket();
  if (sock < 0) return;
  // The window holds the chat while it connects: a second offer for it is
  // not taken, and closing the window wakes the connect.
  auto chat = std::make_shared<DccChatLink>(sock);
  rec->dcc_chat.set(chat);
  show(rec, "DCC Connection Pending\n");
  watch(cancel, sock);
  if (net::connect_ipv4(sock, htonl(addr), std::uint16_t(port & 0xFFFF)) != 0) {
    watch(cancel, -1);
    rec->dcc_chat.clear_if(chat.get());
    show(rec, "DCC Connection Failed, in normal private message mode\n");
    chat->close();
    return;
  }
  chat->start();
  show(rec, "DCC Connection Established\n");
  dccchatproc(rec, *chat);
  end_chat(rec, *chat, cancel);
}

namespace {

// A chat worker of rec's network.
template <typename Work>
void start_chat_worker(Conversation* rec, Work work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto cancel = std::make_shared<DccCancel>();
  rec->session.add_worker(std::thread([work = std::move(work), done, cancel] {
                            work(cancel.get());
                            done->store(true);
                          }),
                          done, cancel);
}

}  // namespace

void start_dcc_chat_out(Conversation* rec, const std::string& nick) {
  start_chat_worker(rec, [rec, nick](DccCancel* cancel) { dcc_chat_out(rec, nick, cancel); });
}

void start_dcc_chat_in(Conversation* rec, const std::string& nick, std::uint32_t addr, int port) {
  start_chat_worker(rec, [rec, nick, addr, port](DccCancel* cancel) {
    dcc_chat_in(rec, nick, addr, port, cancel);
  });
}
