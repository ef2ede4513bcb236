// Flood benchmark: what a person gets when a server floods a channel. A
// server process on loopback sends a stream of lines to a connected client
// whose channel window is open, shown and active on a real display (Qt's
// xcb plugin; run it as `bench/on-display build/bench/flood`), with the
// shipped settings file (scripts/zolvo.ini.default: timestamps, colours,
// unread marks, nick completion, 5000 lines of scrollback). The stream
// ends with a CTCP PING whose answer the server reads.
//
// Reported: lines per second until the last line is in the window's
// scrollback and the answer came; the process's CPU seconds (getrusage, all
// its threads) until then, and what it still uses after the answer until it
// is idle again (under 1% of a core for half a second); the longest time
// the user-interface thread did not answer; the memory the run added. A
// bare reader that only cuts the same stream into lines runs first, in the
// same command, and the figures are given as ratios to it. The server runs
// in a process of its own, so its work is in no figure.
//
// --offscreen runs on Qt's offscreen platform instead, no display needed.
//
// --client CMD measures another client the same way: CMD runs through
// /bin/sh in a fresh folder holding the shipped zolvo.ini, with "%p"
// replaced by the server's port; it must connect to 127.0.0.1 as "flooded".
// The server joins it to #flood first. Its CPU is read from /proc, from the
// start of the stream. bench/side-by-side runs Zolvo and HexChat this way.
//
// With --talk ten people talk in ten open channels at a steady pace (--rate
// lines per second, 2000 unless given), 50,000 lines in all unless --lines
// says; the figure to read is CPU per 1,000 lines.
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
// With --networks 2 a second server floods a second network at the same
// time: the client connects to both, each into its own channel window, and
// the figure is the lines of both together per second; run the same
// command without it for one network alone.
//
// --scrollback N keeps N lines per window; --plain turns the chat helpers
// (timestamps, colours, unread marks, nick completion) off. --stacked opens
// every channel window at one saved position, each covering the last (by
// default they cascade, each showing a strip).
//
//   flood [--lines N] [--joins N] [--talk [--rate N] | --mix | --spam] [--tls] [--offscreen]
//         [--one-window]
//         [--scrollback N] [--plain] [--stacked] [--networks 2] [--client CMD]
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "config/ui/general_window.h"
#include "core/client.h"
#include "lists/ui/list_windows.h"
#include "lists/ui/channel_list_window.h"
#include "lists/ui/who_is_here.h"
#include "protocol/connection.h"
#include "net/line_cutter.h"
#include "net/sockets.h"
#include "stall_watch.h"
#include "windows/features.h"
#include "windows/output.h"
#include "windows/registry.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/scrollback_view.h"
#include "windows/ui/ui_thread.h"
#include "windows/ui/window_ids.h"
#include "windows/ui/window_places.h"
#include "windows/ui/chat_windows.h"
#include "windows/ui/ui_windows.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// CPU seconds of the whole process so far, every thread's.
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

// --joins N: a hostile server or bouncer first joins the user to N channels
// nobody asked for, then floods as usual: each forced JOIN makes a window
// record, and every later line must still find its own quickly.
int forced_joins = 0;

std::string joins_then_flood(int i, bool last) {
  if (i < forced_joins) return ":flooded!user@host JOIN #forced" + std::to_string(i) + "\r\n";
  return flood_line(i - forced_joins, last);
}

// Ten people talking in ten channels, one line in ten with colours and
// bold; the last line goes to the first channel.
std::string talk_line(int i, bool last) {
  const int channel = last ? 0 : i % 10;
  const int talker = (i / 10 + i) % 10;
  char text[192];
  if (!last && i % 10 == 7)
    std::snprintf(text, sizeof text,
                  ":talker%d!~talker%d@host%d.example.net PRIVMSG #talk%d :\x03" "04red\x03, "
                  "\x02" "bold\x02 and \x03" "12,01blue on black\x03 in message %07d\r\n",
                  talker, talker, talker, channel, i);
  else
    std::snprintf(text, sizeof text,
                  ":talker%d!~talker%d@host%d.example.net PRIVMSG #talk%d :%s message %07d, "
                  "what people say in a channel all day\r\n",
                  talker, talker, talker, channel, last ? "LAST" : "line", i);
  return text;
}

// What a server says first: the registration is over, so the client has
// ended its capability negotiation before the stream starts.
constexpr const char* welcome = ":flood.example.net 001 flooded :Welcome to the flood network flooded\r\n";
// Another client (--client) is put into the flooded channel by the server,
// so that it opens the channel's window as after a /JOIN.
constexpr const char* forced_join = ":flooded!bench@127.0.0.1 JOIN #flood\r\n";
// The request that ends a flood or a talk: its answer is the last thing
// the client sends.
constexpr const char* last_ping = ":talker7!~t@host7.example.net PRIVMSG flooded :\x01PING LAST\x01\r\n";
constexpr const char* last_ping_answer = "NOTICE talker7 :\x01PING LAST";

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
  if (last) return last_ping;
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

// What the benchmark sends: `lines` lines from `source`, then, for a flood
// or a talk, the CTCP PING whose answer ends the run. `rate` lines per
// second paces it; 0 sends as fast as the client reads.
struct Stream {
  LineSource source = flood_line;
  int lines = 200000;
  bool ends_with_ping = true;
  bool joins_client = false;  // the server joins the client to #flood first
  int rate = 0;
  int total() const { return lines + (ends_with_ping ? 1 : 0); }
};

// What the server process tells the benchmark, in memory both share.
struct ServerReport {
  std::atomic<long long> started_ns{0};  // steady clock, when sending began
  std::atomic<int> sending{0};
  std::atomic<int> pongs{0};
  std::atomic<int> ctcp_answers{0};
  std::atomic<int> last_answered{0};  // the answer to the closing PING came
};

long long steady_ns(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Serves one connection from a process of its own, so that what the server
// does is in none of the client's figures: waits for the client, sends the
// stream while another thread reads what the client sends back, and ends
// when the client closes the connection. Made before the benchmark starts a
// thread of its own (a forked copy of a threaded process may not run on).
class ServerProcess {
 public:
  ServerProcess(const Stream& stream, bool tls) : stream_(stream), tls_(tls) {
    void* shared = mmap(nullptr, sizeof(ServerReport), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    report_ = new (shared) ServerReport();
    listen_ = net::listen_on(0, true, 1);
    port_ = net::local_port(listen_);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
      prctl(PR_SET_NAME, "flood-server");
      serve();
      std::_Exit(0);
    }
    net::close_socket(listen_);
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  const ServerReport& report() const { return *report_; }
  Clock::time_point started() const {
    return Clock::time_point(std::chrono::nanoseconds(report_->started_ns.load()));
  }
  // Waits until the client has closed the connection and every answer it
  // sent has been read.
  void finish() {
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  void serve() {
    int fd = net::accept_one(listen_);
    if (fd < 0) return;
    Peer link(fd, tls_ ? server_tls_context() : nullptr);
    if (!link.ok()) return;
    Peer* peer = &link;
    std::string greeting = welcome;
    if (stream_.joins_client) greeting += forced_join;
    if (peer->send_all(greeting.data(), greeting.size()) < 0) return;
    std::thread reader([this, peer] { read_answers(peer); });
    send_stream(peer);
    reader.join();
    net::close_socket(fd);
  }
  void send_stream(Peer* peer) {
    const auto start = Clock::now();
    report_->started_ns.store(steady_ns(start));
    report_->sending.store(1);
    std::string batch;
    for (int i = 0; i < stream_.lines; ++i) {
      batch += stream_.source(i, i == stream_.lines - 1);
      if (i == stream_.lines - 1 && stream_.ends_with_ping) batch += last_ping;
      const bool end = i == stream_.lines - 1;
      if (stream_.rate > 0) {
        // A steady pace: whatever is due goes out together, a few
        // milliseconds apart.
        const double due = seconds_between(start, Clock::now()) * stream_.rate;
        if (i + 1 < due && !end) continue;
        if (peer->send_all(batch.data(), batch.size()) < 0) break;
        batch.clear();
        if (!end && i + 1 >= due)
          std::this_thread::sleep_for(std::chrono::microseconds(1000000 / stream_.rate + 1));
        continue;
      }
      if (batch.size() > 60000 || end) {
        if (peer->send_all(batch.data(), batch.size()) < 0) break;
        batch.clear();
      }
    }
    report_->sending.store(0);
  }
  void read_answers(Peer* peer) {
    char buf[4096];
    std::string pending;
    int n;
    while ((n = peer->recv_some(buf, sizeof buf)) > 0) {
      pending.append(buf, std::size_t(n));
      std::size_t lf;
      while ((lf = pending.find('\n')) != std::string::npos) {
        if (pending.rfind("PONG ", 0) == 0) report_->pongs.fetch_add(1);
        if (pending.rfind("NOTICE talker7 :\x01PING", 0) == 0) report_->ctcp_answers.fetch_add(1);
        if (pending.rfind(last_ping_answer, 0) == 0) report_->last_answered.store(1);
        pending.erase(0, lf + 1);
      }
    }
  }
  Stream stream_;
  bool tls_;
  ServerReport* report_ = nullptr;
  int listen_ = -1;
  int port_ = 0;
  pid_t pid_ = 0;
};

// Baseline: the same stream through the line cutter alone, on this thread.
struct Baseline {
  double seconds = 0, cpu = 0;
};
Baseline bare_reader(ServerProcess& server, int lines) {
  int sock = net::make_stream_socket();
  net::connect_ipv4(sock, net::dotted_to_addr("127.0.0.1"), std::uint16_t(server.port()));
  int seen = 0;
  const double cpu_before = cpu_seconds();
  LineCutter::run([&](char* buf, std::size_t cap) {
        if (seen >= lines) return 0;
        return net::recv_some(sock, buf, cap);
      },
      [&](std::string&) { ++seen; });
  const auto done = Clock::now();
  Baseline b{seconds_between(server.started(), done), cpu_seconds() - cpu_before};
  net::shutdown_socket(sock);
  net::close_socket(sock);
  server.finish();
  return b;
}

// The shipped settings file, made usable for a benchmark: no automatic
// connection (the benchmark connects to its own server), and the changes
// the command line asks for.
void write_settings(bool plain, bool tls, int scrollback, bool stacked, bool one_window) {
  std::ifstream in(ZOLVO_SOURCE_DIR "/scripts/zolvo.ini.default");
  std::ostringstream out;
  std::string line;
  auto key_is = [&line](const char* key) { return line.rfind(std::string(key) + "=", 0) == 0; };
  while (std::getline(in, line)) {
    if (key_is("auto_connect")) line = "auto_connect=no";
    if (key_is("server")) line = "server=127.0.0.1:6667";
    if (key_is("nickname")) line = "nickname=flooded";
    if (key_is("userid")) line = "userid=bench";
    if (plain && (key_is("timestamps") || key_is("show_colors") || key_is("unread_marks") ||
                  key_is("nick_completion")))
      line = line.substr(0, line.find('=')) + "=no";
    if (scrollback > 0 && key_is("scrollback_lines"))
      line = "scrollback_lines=" + std::to_string(scrollback);
    if (tls && key_is("tls_accept_invalid")) line = "tls_accept_invalid=yes";
    out << line << '\n';
  }
  // A saved channel window position: every channel window opens there, one
  // on top of the other, as after Save Window Positions.
  if (stacked) out << "channel_window=40 40 760 420\n";
  if (one_window) out << "window_layout=one\n";
  std::ofstream("zolvo.ini") << out.str();
}

// Lets Qt run until `done` says so or `seconds` pass.
template <class F>
void run_until(F done, double seconds) {
  const auto start = Clock::now();
  while (!done() && seconds_between(start, Clock::now()) < seconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The scrollback's last item holds `text`.
bool last_item_has(const LineModel* lines, const char* text) {
  const int n = lines ? lines->count() : 0;
  if (n == 0) return false;
  return lines->item(n - 1)->text.find(text) != std::string::npos;
}

const LineModel* lines_of(WindowId window) {
  const ChatWindow* chat = ChatWindow::of(window);
  return chat ? chat->lines() : nullptr;
}

struct Options {
  Stream stream;
  bool talk = false, mix = false, spam = false, tls = false, offscreen = false, plain = false;
  bool stacked = false;
  bool one_window = false;  // the one-window layout
  int scrollback = 0;
  int networks = 1;  // 2: a second network floods at the same time
  std::string client_command;  // --client: another client instead of this one
};

// After the answer: samples a process's CPU until it has used less than
// 1% of a core for half a second. Gives the CPU seconds used after the
// answer and how long after it the process was still busy.
struct AfterAnswer {
  double cpu = 0, busy_seconds = 0;
  bool settled = false;
};
class IdleWatch {
 public:
  IdleWatch(Clock::time_point answered, double cpu_at_answer)
      : answered_(answered), cpu_at_answer_(cpu_at_answer) {
    samples_.push_back({answered, cpu_at_answer});
  }
  // Takes the next sample; true once the result is known.
  bool add(Clock::time_point t, double cpu) {
    constexpr double quiet_window = 0.5, quiet_cpu = 0.005, give_up = 30;
    samples_.push_back({t, cpu});
    // The oldest sample within the window: quiet since then?
    std::size_t from = samples_.size() - 1;
    while (from > 0 && seconds_between(samples_[from - 1].t, t) <= quiet_window) --from;
    const bool window_full = seconds_between(samples_[from].t, t) >= quiet_window - 0.03;
    if (window_full && from > 0) --from;
    if (window_full && cpu - samples_[from].cpu < quiet_cpu) {
      result_ = {samples_[from].cpu - cpu_at_answer_, seconds_between(answered_, samples_[from].t),
                 true};
      return true;
    }
    if (seconds_between(answered_, t) <= give_up) return false;
    result_ = {cpu - cpu_at_answer_, seconds_between(answered_, t), false};
    return true;
  }
  AfterAnswer result() const { return result_; }

 private:
  struct Sample {
    Clock::time_point t;
    double cpu;
  };
  Clock::time_point answered_;
  double cpu_at_answer_;
  std::vector<Sample> samples_;
  AfterAnswer result_;
};

// This process, with its event loop running meanwhile.
AfterAnswer wait_until_idle(Clock::time_point answered, double cpu_at_answer) {
  IdleWatch watch(answered, cpu_at_answer);
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    if (watch.add(Clock::now(), cpu_seconds())) QCoreApplication::exit(0);
  });
  sampler.start(20);
  QCoreApplication::exec();
  return watch.result();
}

// ---- another client (--client) ---------------------------------------------

// CPU seconds of another process so far, all its threads; -1 once it is gone.
double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis start with field 3;
  // user time is field 14, system time 15, in clock ticks.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  long long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::atoll(field.c_str());
  return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

template <class F>
bool wait_for(F done, double seconds) {
  const auto start = Clock::now();
  while (!done()) {
    if (seconds_between(start, Clock::now()) > seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs `command` (through /bin/sh, "%p" replaced by the server's port) as
// the client: it connects to 127.0.0.1 with the nickname "flooded" and
// answers CTCP PING, as every client does. Its start-up is in no figure:
// the CPU counts from when the server begins to send.
int run_other_client(const Options& opt, ServerProcess& server, const Baseline& bare) {
  std::string command = opt.client_command;
  for (std::size_t at; (at = command.find("%p")) != std::string::npos;)
    command.replace(at, 2, std::to_string(server.port()));
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  const ServerReport& report = server.report();
  const bool began = wait_for([&] { return report.started_ns.load() != 0; }, 60);
  const double cpu_start = process_cpu_seconds(pid);
  const bool answered_at_all =
      began && wait_for([&] { return report.last_answered.load() != 0; }, 600);
  const auto answered = Clock::now();
  const double cpu_at_answer = process_cpu_seconds(pid);
  AfterAnswer after;
  if (answered_at_all) {
    IdleWatch watch(answered, cpu_at_answer);
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const double cpu = process_cpu_seconds(pid);
      if (cpu < 0) break;  // the client ended by itself: no figure after the answer
      if (watch.add(Clock::now(), cpu)) break;
    }
    after = watch.result();
  }
  kill(pid, SIGTERM);
  if (!wait_for([pid] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  std::printf("client: %s\n", opt.client_command.c_str());
  if (!answered_at_all) {
    std::printf("flood: %s\n", began ? "the answer never came" : "the client never connected");
    return 1;
  }
  const Stream& stream = opt.stream;
  const double elapsed = seconds_between(server.started(), answered);
  const double rate = stream.total() / elapsed, bare_rate = stream.total() / bare.seconds;
  const double cpu = cpu_at_answer - cpu_start;
  std::printf("lines: %d\n", stream.total());
  std::printf("bare reader (line cutting only): %.3f s, %.0f lines/s, %.3f CPU s\n", bare.seconds,
              bare_rate, bare.cpu);
  std::printf("client until the answer: %.3f s, %.0f lines/s (%.2f of bare)\n", elapsed, rate,
              rate / bare_rate);
  std::printf("client CPU until the answer: %.3f s\n", cpu);
  std::printf("CPU after the answer: %.3f s, busy %.2f s after it%s\n", after.cpu,
              after.busy_seconds, after.settled ? "" : " (still busy when the bench gave up)");
  std::printf("CPU in all: %.3f s, %.1f ms per 1,000 lines\n", cpu + after.cpu,
              (cpu + after.cpu) * 1e6 / stream.total());
  return 0;
}


Options parse(int argc, char** argv) {
  Options o;
  int lines = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--tls") o.tls = true;
    else if (a == "--mix") o.mix = true;
    else if (a == "--spam") o.spam = true;
    else if (a == "--talk") o.talk = true;
    else if (a == "--offscreen") o.offscreen = true;
    else if (a == "--plain" || a == "--no-helpers") o.plain = true;
    else if (a == "--stacked") o.stacked = true;
    else if (a == "--one-window") o.one_window = true;
    else if (a == "--lines" && has_value) lines = std::atoi(argv[++i]);
    else if (a == "--joins" && has_value) forced_joins = std::max(0, std::atoi(argv[++i]));
    else if (a == "--rate" && has_value) o.stream.rate = std::max(1, std::atoi(argv[++i]));
    else if (a == "--scrollback" && has_value) o.scrollback = std::max(1, std::atoi(argv[++i]));
    else if (a == "--networks" && has_value) o.networks = std::clamp(std::atoi(argv[++i]), 1, 2);
    else if (a == "--client" && has_value) o.client_command = argv[++i];
    else if (a == "--helpers") {
      // The shipped settings have them on already.
    } else {
      std::fprintf(stderr,
                   "usage: flood [--lines N] [--joins N] [--talk [--rate N] | --mix | --spam] [--tls] "
                   "[--offscreen] [--scrollback N] [--plain] [--stacked] [--one-window] [--networks 2] [--client CMD]\n");
      std::exit(2);
    }
  }
  Stream& s = o.stream;
  s.source = o.spam ? spam_line : o.mix ? mix_line : o.talk ? talk_line : flood_line;
  // A spam wave's own last line is the PING; a mix's PINGs meet flood
  // control, so its last channel line ends it.
  s.ends_with_ping = !o.spam && !o.mix;
  s.lines = lines > 0 ? lines : o.talk ? 50000 : 200000;
  if (o.talk && s.rate == 0) s.rate = 2000;
  if (!o.talk) s.rate = 0;
  // Another client is joined to #flood alone, on one network.
  if (!o.client_command.empty() && (o.talk || o.mix || o.spam || o.networks != 1)) {
    std::fprintf(stderr, "flood: --client measures the plain flood (no --talk, --mix, --spam "
                         "or --networks)\n");
    std::exit(2);
  }
  s.joins_client = !o.client_command.empty();
  if (forced_joins > 0 && s.source == flood_line) {
    s.source = joins_then_flood;
    s.lines += forced_joins;
  }
  return o;
}

// Waits until the window is on the screen: mapped and exposed.
// Whether the window (in the one-window layout, the main window showing
// it) is on the screen.
bool shown_on_screen(WindowId window) {
  QWidget* page = ui::window(window);
  auto exposed = [page] {
    QWidget* w = page ? page->window() : nullptr;
    return page && page->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
  };
  run_until(exposed, 5);
  // Let the first paint and the window manager's framing settle.
  run_until([] { return false; }, 0.3);
  return exposed();
}

}  // namespace

int main(int argc, char** argv) {
  const Options opt = parse(argc, argv);
  const Stream& stream = opt.stream;
  if (opt.offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!opt.offscreen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr,
                 "flood: measures a window on a real display; run it as\n"
                 "  bench/on-display build/bench/flood ...\n"
                 "(a private Xvfb display with a window manager), or pass --offscreen.\n");
    return 2;
  }

  // Both servers start before this process has a second thread.
  ServerProcess bare_server(stream, false);
  ServerProcess server(stream, opt.tls);
  const bool two_networks = opt.networks == 2 && !opt.talk && !opt.mix && !opt.spam;
  std::unique_ptr<ServerProcess> second_server =
      two_networks ? std::make_unique<ServerProcess>(stream, opt.tls) : nullptr;
  const Baseline bare = bare_reader(bare_server, stream.total());

  // The shipped settings in a folder of the run's own, where another
  // client starts too (Zolvo started there reads them).
  char tmpl[] = "/tmp/zolvo-flood-XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) return 1;
  write_settings(opt.plain, opt.tls, opt.scrollback, opt.stacked, opt.one_window);
  if (!opt.client_command.empty()) {
    const int status = run_other_client(opt, server, bare);
    std::fflush(stdout);
    std::_Exit(status);
  }

  QApplication app(argc, argv);
  ui::start();
  init_startup();
  start_user_interface();
  register_list_windows();
  init_general();
  Conversation* head = session().conversations.head();
  const std::string target = opt.talk ? "#talk0" : "#flood";
  if (opt.talk) {
    // The person reads the first channel; the others fill up behind it.
    for (int c = 9; c >= 1; --c) open_chat_window(session(), "#talk" + std::to_string(c));
  }
  open_chat_window(session(), target);
  Conversation* chan = session().conversations.find(target);
  const WindowId chan_window = chan->window.load();
  const LineModel* list = lines_of(chan_window);
  WindowId who_list = 0;
  if (opt.mix) {
    // What a user in a busy channel has open: a second channel, a private
    // window, the channel's "Who is here" list and the channel list; CTCP
    // flood control at three requests in ten seconds.
    open_chat_window(session(), "#other");
    open_chat_window(session(), "talker7");
    std::vector<std::string> people;
    for (int i = 0; i < 150; ++i) people.push_back(pool_nick(i));
    session().model.set_own_nick(session().nick.get());
    session().model.join(target, session().nick.get());
    session().model.names(target, people);
    session().model.names_end(target);
    who_list = open_who_is_here(*chan);
    chan->who_window.store(who_list);
    ui::show_behind(ui::window(who_list));
    ui_windows().channel_list.store(open_channel_list_window());
    settings().ctcp_flood_count.store(3);
    settings().ctcp_flood_interval.store(10);
    settings().ctcp_flood_pause.store(60);
    open_chat_window(session(), target);  // back to the front
  }
  // The second network: its own general window and its own #flood.
  Session* second = nullptr;
  const LineModel* second_list = nullptr;
  if (two_networks) {
    second = &client().add_session();
    front_end().open_general_window(*second);
    open_chat_window(*second, target);
    second_list = lines_of(second->conversations.find(target)->window.load());
    open_chat_window(session(), target);  // the first network's channel in front
  }
  const std::string last_spammer = "*spam" + std::to_string(stream.lines - 2) + "*";
  ui::process_posted();
  const bool exposed = shown_on_screen(chan_window);
  const ChatWindow* chan_chat = ChatWindow::of(chan_window);
  const QSize view_size = chan_chat ? chan_chat->scrollback()->size() : QSize();
  const long rss_before = rss_kb("VmRSS:");

  session().server_host.set("127.0.0.1");
  session().server_port.set((opt.tls ? "+" : "") + std::to_string(server.port()));
  session().nick.set("flooded");
  session().user_id.set("bench");
  session().real_name.set("Flood Bench");
  if (second) {
    second->server_host.set("127.0.0.1");
    second->server_port.set((opt.tls ? "+" : "") + std::to_string(second_server->port()));
    second->nick.set("flooded");
    second->user_id.set("bench");
    second->real_name.set("Flood Bench");
  }
  const double cpu_start = cpu_seconds();
  start_reader_thread(session());
  if (second) start_reader_thread(*second);

  // How long the user-interface thread keeps a question waiting while the
  // server sends. A talk asks less often: its figure is the CPU per line,
  // and each question wakes the user-interface thread.
  auto stalls = std::make_unique<StallWatch>(
      [&server] { return server.report().sending.load() != 0; },
      std::chrono::milliseconds(opt.talk ? 10 : 2));

  Clock::time_point answered{};
  double cpu_at_answer = 0;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    bool done;
    if (opt.spam) {
      // Done when the answer came and the wave's last line is shown.
      const LineModel* general_list = lines_of(ui_windows().general_window);
      const int n = general_list ? general_list->count() : 0;
      bool shown = false;
      for (int i = std::max(0, n - 4); i < n && !shown; ++i)
        shown = general_list->item(i)->text.find(last_spammer) != std::string::npos;  // after any stamp
      done = shown && server.report().ctcp_answers.load() > 0;
    } else {
      done = last_item_has(list, "LAST message") &&
             (!stream.ends_with_ping || server.report().last_answered.load() != 0);
      if (second)
        done = done && last_item_has(second_list, "LAST message") &&
               (!stream.ends_with_ping || second_server->report().last_answered.load() != 0);
    }
    if (!done) return;
    answered = Clock::now();
    cpu_at_answer = cpu_seconds();
    QCoreApplication::exit(0);
  });
  check.start(5);
  QTimer::singleShot(600000, [] { QCoreApplication::exit(0); });
  app.exec();
  check.stop();
  stalls->stop();
  const double worst_stall_ms = stalls->worst_ms();
  stalls.reset();
  if (cpu_at_answer == 0) {
    std::printf("flood: the last line never arrived\n");
    std::fflush(stdout);
    std::_Exit(1);
  }
  const AfterAnswer after = wait_until_idle(answered, cpu_at_answer);
  const long rss_peak = rss_kb("VmHWM:");

  const Clock::time_point began =
      second ? std::min(server.started(), second_server->started()) : server.started();
  const double elapsed = seconds_between(began, answered);
  const int shown_lines = stream.total() * opt.networks;
  const double rate = shown_lines / elapsed;
  const double bare_rate = stream.total() / bare.seconds;
  const double cpu = cpu_at_answer - cpu_start;
  if (opt.mix) std::printf("mix: %s\n", mix_composition);
  if (opt.spam) std::printf("spam wave: each private message from a new nickname, then a CTCP PING\n");
  if (opt.talk)
    std::printf("talk: 10 people in 10 open channels (%s), one line in ten coloured, %d lines/s\n",
                opt.stacked ? "stacked" : "cascaded", stream.rate);
  if (opt.tls) std::printf("connection: TLS (%s)\n", "self-signed, tls_accept_invalid=yes");
  std::printf("display: %s, %s window %dx%d%s\n", qPrintable(QGuiApplication::platformName()),
              target.c_str(), view_size.width(), view_size.height(),
              exposed ? " shown" : " NOT EXPOSED");
  std::printf("settings: timestamps=%s show_colors=%s unread_marks=%s nick_completion=%s "
              "scrollback_lines=%d\n",
              settings().timestamps.load() ? "yes" : "no", settings().show_colors.load() ? "yes" : "no",
              settings().unread_marks.load() ? "yes" : "no", settings().nick_completion.load() ? "yes" : "no",
              settings().scrollback_lines.load());
  std::printf("networks: %d, lines: %d\n", two_networks ? 2 : 1, shown_lines);
  std::printf("bare reader (line cutting only): %.3f s, %.0f lines/s, %.3f CPU s\n", bare.seconds,
              bare_rate, bare.cpu);
  const char* until = opt.spam || stream.ends_with_ping ? "until the answer" : "to the scrollback";
  std::printf("client %s: %.3f s, %.0f lines/s (%.2f of bare)\n", until, elapsed, rate,
              rate / bare_rate);
  std::printf("client CPU %s: %.3f s (%.1f x bare)\n", until, cpu, cpu / std::max(bare.cpu, 1e-6));
  std::printf("CPU after the answer: %.3f s, busy %.2f s after it%s\n", after.cpu,
              after.busy_seconds, after.settled ? "" : " (still busy when the bench gave up)");
  std::printf("CPU in all: %.3f s, %.1f ms per 1,000 lines (bare %.2f ms)\n", cpu + after.cpu,
              (cpu + after.cpu) * 1e6 / shown_lines, bare.cpu * 1e6 / stream.total());
  std::printf("longest user-interface stall: %.1f ms\n", worst_stall_ms);
  std::printf("memory: %.1f MB before, peak %.1f MB, growth %.1f MB\n", rss_before / 1024.0,
              rss_peak / 1024.0, (rss_peak - rss_before) / 1024.0);
  if (opt.spam) {
    int windows = 0;
    for (Conversation* rec = head; rec; rec = rec->next.load())
      if (rec->name.rfind("spam", 0) == 0 && rec->window.load() != 0) ++windows;
    std::printf("private windows opened for the wave: %d\n", windows);
  }
  if (opt.mix) {
    WhoIsHereWindow* who = who_is_here_window(who_list);
    if (who) who->refresh();
    const int who_count = who ? who->members()->rowCount() : 0;
    disconnect_from_server(session());
    server.finish();
    std::printf("answers the server read: %d PONG, %d CTCP PING (%d requested; flood control "
                "3 in 10 s, then 60 s refused)\n",
                server.report().pongs.load(), server.report().ctcp_answers.load(), stream.lines / 100);
    std::printf("\"Who is here\" list of #flood: 150 names at the start, %d at the end\n",
                who_count);
  } else {
    disconnect_from_server(session());
    if (second) disconnect_from_server(*second);
  }
  std::fflush(stdout);
  std::_Exit(0);
}
