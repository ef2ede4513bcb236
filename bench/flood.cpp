// Flood benchmark: a loopback server sends a stream of channel messages to
// a connected client whose channel window is open. Reports lines per second
// until the last line is in that window's scrollback, the longest time the
// user-interface thread did not answer, and the memory the run added. A bare
// reader that only cuts the same stream into lines runs first as the
// baseline.
//
// With --mix the stream is what a busy network sends: channel and private
// messages, joins, parts, quits and nickname changes while the channel's
// "Who is here" list is open, notices, numeric replies for the lists and
// WHOIS, server PINGs and CTCP PINGs under flood control. The server reads
// the client's answers as they come and counts them.
//
// With --spam the stream is a spam wave: every line a private message from a
// nickname not seen before, with private windows opening by themselves, and
// at the end a CTCP PING whose answer ends the run.
//
// With --tls the server speaks TLS with a self-signed certificate made at
// start, and the client connects to "+port" with tls_accept_invalid=yes;
// compare its figures with a plain run of the same command.
//
// --scrollback N keeps N lines per window (the scrollback_lines setting);
// --helpers also switches on timestamps, unread marks and colours.
//
//   flood [--lines N] [--mix | --spam] [--tls] [--scrollback N] [--helpers]
#include <QApplication>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "config/settings.h"
#include "core/client.h"
#include "stall_watch.h"
#include "windows/features.h"
#include "windows/output.h"
#include "protocol/connection.h"
#include "protocol/line_cutter.h"
#include "protocol/sockets.h"
#include "resources/ids.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/pm_qt.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

long rss_kb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (!std::strncmp(line, field, std::strlen(field))) kb = std::atol(line + std::strlen(field));
  std::fclose(f);
  return kb;
}

std::string flood_line(int i, bool last) {
  char text[128];
  std::snprintf(text, sizeof text,
                ":talker%d!user@host.example.net PRIVMSG #flood :%s message %07d with some "
                "ordinary chat text\r\n",
                i % 50, last ? "LAST" : "line", i);
  return text;
}

// The share of each kind of line in the mix, per hundred lines.
constexpr const char* mix_composition =
    "per 100 lines: 55 #flood, 5 #other, 5 private, 5 JOIN, 3 PART, 2 QUIT, 3 NICK, "
    "6 NOTICE, 2 WHO, 2 LIST, 4 WHOIS, 2 welcome and MOTD, 2 modes and topic, 1 MODE, "
    "1 server PING, 1 CTCP PING, 1 ACTION";

// Nicknames come from a pool, so joins and parts keep the "Who is here"
// list at a realistic size. None is the start of another: the list finds
// names by their start.
std::string pool_nick(int i) {
  char nick[16];
  std::snprintf(nick, sizeof nick, "user%03d", i % 300);
  return nick;
}

std::string mix_line(int i, bool last) {
  if (last) return flood_line(i, true);
  const std::string n = pool_nick(i * 7);
  const std::string who = ":" + n + "!~" + n + "@host" + std::to_string(i % 300) + ".example.net ";
  const std::string srv = ":irc.example.net ";
  char num[16];
  std::snprintf(num, sizeof num, "%07d", i);
  const int k = i % 100;
  std::string line;
  if (k < 55)
    return flood_line(i, false);
  else if (k < 60)
    line = who + "PRIVMSG #other :the other channel, line " + num;
  else if (k < 63)
    line = ":talker7!~t@host7.example.net PRIVMSG flooded :a private word, line " + std::string(num);
  else if (k < 65)
    line = who + "PRIVMSG flooded :hello from someone without a window, line " + num;
  else if (k < 70)
    line = who + "JOIN :#flood";
  else if (k < 73)
    line = ":" + pool_nick(i * 11) + "!~u@host.example.net PART #flood :see you";
  else if (k < 75)
    line = ":" + pool_nick(i * 13) + "!~u@host.example.net QUIT :Ping timeout: 240 seconds";
  else if (k < 78)
    line = who + "NICK :" + pool_nick(i * 17);
  else if (k < 84)
    line = who + "NOTICE flooded :a notice, line " + num;
  else if (k < 86)
    line = srv + "352 flooded #other ~" + n + " host.example.net irc.example.net " + n +
           " H :0 Real Name";
  else if (k < 88)
    line = srv + "322 flooded #chan" + std::to_string(i % 200) + " " + std::to_string(i % 90) +
           " :a channel topic for the channel list";
  else if (k == 88)
    line = srv + "311 flooded " + n + " ~" + n + " host.example.net * :Real Name";
  else if (k == 89)
    line = srv + "312 flooded " + n + " irc.example.net :Example server";
  else if (k == 90)
    line = srv + "317 flooded " + n + " 42 1765880000 :seconds idle, signon time";
  else if (k == 91)
    line = srv + "319 flooded " + n + " :@#flood #other";
  else if (k == 92)
    line = srv + "005 flooded CHANTYPES=# PREFIX=(ov)@+ NICKLEN=30 :are supported by this server";
  else if (k == 93)
    line = srv + "372 flooded :- the message of the day, line " + std::string(num);
  else if (k == 94)
    line = srv + "324 flooded #flood +ntl 500";
  else if (k == 95)
    line = srv + "332 flooded #flood :The topic of the flood channel";
  else if (k == 96)
    line = ":op!~op@host.example.net MODE #flood +v " + n;
  else if (k == 97)
    line = "PING :irc.example.net";
  else if (k == 98)
    line = ":talker7!~t@host7.example.net PRIVMSG flooded :\x01PING " + std::string(num) + "\x01";
  else
    line = who + "PRIVMSG #flood :\x01" "ACTION waves\x01";
  return line + "\r\n";
}

// A spam wave: each line from a new nickname; the last asks for an answer.
std::string spam_line(int i, bool last) {
  if (last) return ":talker7!~t@host7.example.net PRIVMSG flooded :\x01PING LAST\x01\r\n";
  const std::string n = "spam" + std::to_string(i);
  return ":" + n + "!~" + n + "@host" + std::to_string(i) +
         ".example.net PRIVMSG flooded :cheap followers for your channel, visit now\r\n";
}

using LineSource = std::string (*)(int, bool);

// ---- the server's side of TLS ---------------------------------------------------------------

// A server context with a fresh self-signed certificate for "localhost".
SSL_CTX* server_tls_context() {
  EVP_PKEY* key = EVP_EC_gen("prime256v1");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx, cert);
  SSL_CTX_use_PrivateKey(ctx, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ctx;
}

// The server's connection: plain, or a TLS session that the sending and
// the reading thread take turns on (each call short, under a lock).
class Peer {
 public:
  Peer(int fd, SSL_CTX* tls) : fd_(fd) {
    if (!tls) return;
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, fd);
    if (SSL_accept(ssl_) != 1) {
      ERR_print_errors_fp(stderr);
      SSL_free(ssl_);
      ssl_ = nullptr;
      ok_ = false;
      return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  }
  ~Peer() {
    if (ssl_) SSL_free(ssl_);
  }
  bool ok() const { return ok_; }
  int send_all(const char* data, std::size_t n) {
    if (!ssl_) return net::send_all(fd_, data, n);
    std::size_t sent = 0;
    while (sent < n) {
      int k = call([&] { return SSL_write(ssl_, data + sent, int(n - sent)); });
      if (k > 0) sent += std::size_t(k);
      else if (k < 0 || closed_) return -1;
    }
    return int(sent);
  }
  int recv_some(char* buf, std::size_t n) {
    if (!ssl_) return net::recv_some(fd_, buf, n);
    while (true) {
      int k = call([&] { return SSL_read(ssl_, buf, int(n)); });
      if (k != 0) return k;
      if (closed_) return 0;
    }
  }

 private:
  // One call into the session: its result, 0 after a wait for the socket,
  // -1 on failure (closed_ set when the peer ended the session).
  template <class F>
  int call(F f) {
    int k, err;
    {
      std::lock_guard lock(m_);
      ERR_clear_error();
      k = f();
      err = k > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, k);
    }
    if (k > 0) return k;
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      pollfd p{fd_, short(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
      ::poll(&p, 1, 100);
      return 0;
    }
    closed_ = true;
    return err == SSL_ERROR_ZERO_RETURN ? 0 : -1;
  }
  int fd_;
  SSL* ssl_ = nullptr;
  bool ok_ = true;
  std::atomic<bool> closed_{false};
  std::mutex m_;
};

// Serves one connection: waits for the client, then sends `lines` lines
// while another thread reads what the client sends back.
class FloodServer {
 public:
  FloodServer(int lines, LineSource source, SSL_CTX* tls = nullptr)
      : lines_(lines), source_(source), tls_(tls) {
    listen_ = net::listen_on(0, true, 1);
    port_ = net::local_port(listen_);
    thread_ = std::thread([this] { serve(); });
  }
  ~FloodServer() {
    finish();
    net::close_socket(listen_);
  }
  // Waits until the client has closed the connection and every answer it
  // sent has been read.
  void finish() {
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  Clock::time_point started() const { return started_.load(); }
  bool sending() const { return sending_.load(); }
  int pongs() const { return pongs_.load(); }
  int ctcp_answers() const { return ctcp_answers_.load(); }

 private:
  void serve() {
    int fd = net::accept_one(listen_);
    if (fd < 0) return;
    Peer link(fd, tls_);
    if (!link.ok()) {
      net::close_socket(fd);
      return;
    }
    Peer* peer = &link;
    // Keeps reading until the client closes the connection.
    std::thread reader([this, peer] { read_answers(peer); });
    std::string batch;
    started_.store(Clock::now());
    sending_.store(true);
    for (int i = 0; i < lines_; ++i) {
      batch += source_(i, i == lines_ - 1);
      if (batch.size() > 60000 || i == lines_ - 1) {
        if (peer->send_all(batch.data(), batch.size()) < 0) break;
        batch.clear();
      }
    }
    reader.join();
    net::close_socket(fd);
  }
  void read_answers(Peer* peer) {
    char buf[4096];
    std::string pending;
    int n;
    while ((n = peer->recv_some(buf, sizeof buf)) > 0) {
      pending.append(buf, std::size_t(n));
      std::size_t lf;
      while ((lf = pending.find('\n')) != std::string::npos) {
        if (pending.rfind("PONG ", 0) == 0) pongs_.fetch_add(1);
        if (pending.rfind("NOTICE talker7 :\x01PING", 0) == 0) ctcp_answers_.fetch_add(1);
        pending.erase(0, lf + 1);
      }
    }
  }
  int lines_;
  LineSource source_;
  SSL_CTX* tls_;
  std::atomic<int> pongs_{0}, ctcp_answers_{0};
  int listen_ = -1;
  int port_ = 0;
  std::atomic<Clock::time_point> started_{};
  std::atomic<bool> sending_{false};
  std::thread thread_;
};

// Baseline: the same stream through the line cutter alone.
double baseline_lines_per_second(int lines, LineSource source) {
  FloodServer server(lines, source);
  int sock = net::make_stream_socket();
  net::connect_ipv4(sock, net::dotted_to_addr("127.0.0.1"), std::uint16_t(server.port()));
  int seen = 0;
  auto start = Clock::now();
  LineCutter::run([&](char* buf, std::size_t cap) {
        if (seen >= lines) return 0;
        return net::recv_some(sock, buf, cap);
      },
      [&](std::string&) { ++seen; });
  double secs = seconds_since(start);
  net::shutdown_socket(sock);
  net::close_socket(sock);
  return seen / secs;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 200000;
  bool mix = false, spam = false;
  bool tls = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--tls")) tls = true;
    if (!std::strcmp(argv[i], "--lines") && i + 1 < argc) lines = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--mix")) mix = true;
    if (!std::strcmp(argv[i], "--spam")) spam = true;
    if (!std::strcmp(argv[i], "--scrollback") && i + 1 < argc)
      scrollback_lines.store(std::max(1, std::atoi(argv[i + 1])));
    if (!std::strcmp(argv[i], "--helpers")) {
      timestamps.store(1);
      unread_marks.store(1);
      show_colors.store(1);
    }
  }
  const LineSource source = spam ? spam_line : mix ? mix_line : flood_line;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  const double baseline = baseline_lines_per_second(lines, source);

  QApplication app(argc, argv);
  pm::initialize();
  char tmpl[] = "/tmp/zolvo-flood-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
  // The client takes the bench's self-signed certificate.
  if (tls) std::ofstream("zolvo.ini") << "tls_accept_invalid=yes\n";
  init_startup();
  create_main_frame();
  chat_window_proc = MainChatProc;
  hwndChatDlg = pm::load_dialog(hwndFrame, MainChatProc, ids::dlg_general);
  nick_corr* head = add_nick_corr("");
  head->hwnd.store(hwndChatDlg);
  create_chat_win("#flood");
  nick_corr* chan = find_nick_corr("#flood");
  pm::set_window_pos(chan->hwnd.load(), {0, 0, 700, 400}, pm::SWP_SIZE | pm::SWP_SHOW);
  pm::HWND list = pm::window_from_id(chan->hwnd.load(), ids::ctl_scrollback);
  pm::HWND who_list = 0;
  if (mix) {
    // What a user in a busy channel has open: a second channel, a private
    // window, the channel's "Who is here" list and the channel list; CTCP
    // flood control at three requests in ten seconds.
    create_chat_win("#other");
    create_chat_win("talker7");
    auto plain_dialog = [](pm::HWND h, pm::Msg& m) { return pm::def_dlg_proc(h, m); };
    pm::HWND who = pm::load_dialog(hwndFrame, plain_dialog, ids::dlg_who);
    chan->who_hwnd.store(who);
    who_list = pm::window_from_id(who, ids::ctl_list);
    for (int i = 0; i < 150; ++i) pm::send(who_list, pm::LM_INSERTITEM, pm::LIT_END, 0, pool_nick(i));
    hwndListDlg.store(pm::load_dialog(hwndFrame, plain_dialog, ids::dlg_who));
    maxctcpcount.store(3);
    maxctcpint.store(10);
    restorectcpint.store(60);
  }
  if (spam) autolaunch_private_window.store(1);
  const std::string last_spammer = "*spam" + std::to_string(lines - 2) + "*";
  pm::process_posted();
  const long rss_before = rss_kb("VmRSS:");

  FloodServer server(lines, source, tls ? server_tls_context() : nullptr);
  session().server_host.set("127.0.0.1");
  session().server_port.set((tls ? "+" : "") + std::to_string(server.port()));
  session().nick.set("flooded");
  session().user_id.set("bench");
  session().real_name.set("Flood Bench");
  start_reader_thread(session());

  // How long the user-interface thread keeps a question waiting while the
  // server sends.
  StallWatch stalls([&server] { return server.sending(); });

  double elapsed = 0;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (spam) {
      // Done when the answer came and the wave's last line is shown.
      pm::HWND general_list = pm::window_from_id(hwndChatDlg, ids::ctl_scrollback);
      const int n = int(pm::send(general_list, pm::LM_QUERYITEMCOUNT));
      bool shown = false;
      for (int i = std::max(0, n - 4); i < n && !shown; ++i) {
        pm::Msg item{pm::LM_QUERYITEMTEXT, i, 0, {}};
        pm::send(general_list, item);
        shown = item.text.rfind(last_spammer, 0) == 0;
      }
      if (server.ctcp_answers() > 0 && shown) {
        elapsed = seconds_since(server.started());
        QCoreApplication::exit(0);
      }
      return;
    }
    int n = int(pm::send(list, pm::LM_QUERYITEMCOUNT));
    if (n == 0) return;
    pm::Msg last{pm::LM_QUERYITEMTEXT, n - 1, 0, {}};
    pm::send(list, last);
    if (last.text.find("LAST message") != std::string::npos) {
      elapsed = seconds_since(server.started());
      QCoreApplication::exit(0);
    }
  });
  check.start(1);
  QTimer::singleShot(300000, [] { QCoreApplication::exit(0); });
  app.exec();
  stalls.stop();
  const long rss_peak = rss_kb("VmHWM:");

  if (elapsed <= 0) {
    std::printf("flood: the last line never arrived\n");
    std::fflush(stdout);
    std::_Exit(1);
  }
  const double rate = lines / elapsed;
  if (mix) std::printf("mix: %s\n", mix_composition);
  if (spam) std::printf("spam wave: each private message from a new nickname, then a CTCP PING\n");
  if (tls) std::printf("connection: TLS (%s)\n", "self-signed, tls_accept_invalid=yes");
  std::printf("lines: %d\n", lines);
  std::printf("baseline (line cutting only): %.0f lines/s\n", baseline);
  std::printf(spam ? "until the CTCP answer: %.3f s, %.0f lines/s (%.2f of baseline)\n"
                   : "client to scrollback: %.3f s, %.0f lines/s (%.2f of baseline)\n", elapsed, rate,
              rate / baseline);
  std::printf("longest user-interface stall: %.1f ms\n", stalls.worst_ms());
  std::printf("memory: %.1f MB before, peak %.1f MB, growth %.1f MB\n", rss_before / 1024.0,
              rss_peak / 1024.0, (rss_peak - rss_before) / 1024.0);
  if (spam) {
    int windows = 0;
    for (nick_corr* rec = head; rec; rec = rec->next.load())
      if (rec->name.rfind("spam", 0) == 0 && rec->hwnd.load() != 0) ++windows;
    std::printf("private windows opened for the wave: %d\n", windows);
  }
  if (mix) {
    const int who_count = int(pm::send(who_list, pm::LM_QUERYITEMCOUNT));
    disconnect_from_server(session());
    server.finish();
    std::printf("answers the server read: %d PONG, %d CTCP PING (%d requested; flood control "
                "3 in 10 s, then 60 s refused)\n",
                server.pongs(), server.ctcp_answers(), lines / 100);
    std::printf("\"Who is here\" list of #flood: 150 names at the start, %d at the end\n",
                who_count);
    std::fflush(stdout);
    std::_Exit(0);
  }
  disconnect_from_server(session());
  std::fflush(stdout);
  std::_Exit(0);
}
