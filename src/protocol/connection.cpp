#include "protocol/connection.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "dcc/offer.h"
#include "protocol/commands.h"
#include "protocol/ident.h"
#include "protocol/line_cutter.h"
#include "protocol/parsed_line.h"
#include "protocol/parser.h"
#include "protocol/sasl.h"
#include "protocol/sockets.h"
#include "protocol/tls.h"
#include "protocol/transforms.h"
#include "protocol/transport.h"
#include "resources/ids.h"
#include "windows/features.h"
#include "windows/output.h"
#include "windows/registry.h"

SharedText szServ(31), szPort(31), szPass(31), szUser(515), szUserid(31), MyCurNick(31),
    NewCurNick(31);
std::atomic<int> s{-1};
std::atomic<unsigned> read_thread_id{0};
std::atomic<unsigned> ident_thread_id{0};
std::atomic<long long> lastconntime{0}, curtime{0}, isontime{0};
std::atomic<int> really_connected{0};
std::atomic<int> cur_server_index{0};

namespace {

constexpr int connect_spacing_seconds = 10;
constexpr const char* default_userid = "zu2dur";

// ---- threads ----------------------------------------------------------------------

// Every reader and responder gets a number of its own, never 0 and never
// reused, so a thread that has been replaced can tell it is stale.
std::atomic<unsigned> last_thread_number{0};

unsigned next_thread_number() {
  unsigned n;
  do n = last_thread_number.fetch_add(1) + 1;
  while (n == 0);
  return n;
}

struct ReaderThread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;

  ReaderThread(std::thread t, std::shared_ptr<std::atomic<bool>> d)
      : thread(std::move(t)), done(std::move(d)) {}
  ReaderThread(ReaderThread&&) = default;
  ReaderThread& operator=(ReaderThread&&) = default;
  // A process that ends without a disconnect (the display went away and
  // the toolkit exits) still has its reader: let it go rather than abort.
  ~ReaderThread() {
    if (thread.joinable()) thread.detach();
  }
};
std::mutex readers_mutex;
std::vector<ReaderThread> readers;

// Joins the readers that have ended, so a long run of reconnections does
// not pile up finished threads.
void reap_finished_readers() {
  std::lock_guard lock(readers_mutex);
  for (auto it = readers.begin(); it != readers.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = readers.erase(it);
    } else {
      ++it;
    }
  }
}

// ---- the connection of one reader -----------------------------------------------------

void show(std::string line) { print_msg(0, nullptr, std::move(line)); }

bool is_current(unsigned id) { return read_thread_id.load() == id; }

// Makes fd the server socket unless this reader was disconnected while it
// connected. Under the send lock, so a disconnect sees either no socket
// or this one.
bool adopt_socket(unsigned id, const std::shared_ptr<Transport>& link) {
  std::lock_guard lock(server_send_mutex());
  if (!is_current(id)) {
    net::close_socket(link->fd());
    return false;
  }
  s.store(link->fd());
  set_server_transport(link);
  return true;
}

// Only the reader closes its socket, and under the send lock, so no send
// ever meets a descriptor the system has handed out again.
void close_own_socket(int fd) {
  std::lock_guard lock(server_send_mutex());
  if (s.load() == fd) {
    s.store(-1);
    set_server_transport(nullptr);
  }
  net::close_socket(fd);
}

// The connection has ended. Unless the user disconnected (who has cleared
// read_thread_id already), say so and let the main frame react.
void report_loss(unsigned id, int result) {
  unsigned mine = id;
  if (!read_thread_id.compare_exchange_strong(mine, 0)) return;
  show(text::format("Error %i on socket receive, closing connection\n", result));
  pm::post(hwndFrame, ids::msg_connection_lost, ids::nick_remove, 0);
}

// One receive; returns the byte count, or -1 once the connection has ended.
int recv_from_server(unsigned id, Transport& link, char* buf, std::size_t cap) {
  int n = link.receive(buf, cap);
  if (n <= 0) {
    close_own_socket(link.fd());
    report_loss(id, n);
    return -1;
  }
  return n;
}

// Lines of the capability negotiation go out directly: no alias, filter
// or echo may touch them, and the debug log masks the login.
void send_negotiation_line(const std::string& line) {
  if (debug_stat.load() == 1) write_debug_log(line);
  send_server_line(line);
}

std::string optional_setting(const char* key) {
  std::string v;
  read_ini(key, v);
  return v == " " ? std::string() : v;
}

// The plain socket, or TLS over it when the port asks for it (nullptr when
// the TLS handshake failed or the certificate was refused).
std::shared_ptr<Transport> open_transport(int fd, const std::string& host,
                                          const std::string& port) {
  if (!port_wants_tls(port)) return std::make_shared<Transport>(fd);
  const bool accept_invalid = text::iequals(optional_setting("tls_accept_invalid"), "yes");
  TlsOutcome tls = start_tls(fd, host, accept_invalid);
  for (std::string& m : tls.messages) show(std::move(m));
  return tls.transport;
}

void register_user(CapNegotiation& cap) {
  cap.start();
  nick_corr* general = nick_corr_head.load();
  const std::string pass = szPass.get();
  if (!pass.empty()) send_by_program(general, "/PASS " + pass);
  send_by_program(general, "/NICK " + MyCurNick.get());
  send_by_program(general, "/USER " + szUserid.get() + " host server :" + szUser.get());
}

// Successive attempts start at least ten seconds apart; a disconnect cuts
// the wait short.
void wait_connect_spacing(unsigned id) {
  if (zclock::now() - lastconntime.load() < connect_spacing_seconds)
    zclock::sleep_seconds(connect_spacing_seconds, [id] { return !is_current(id); });
}

void read_thread(unsigned id) {
  really_connected.store(0);
  curtime.store(zclock::now());
  reset_notify_check();  // the first line received sends the notify query

  wait_connect_spacing(id);
  if (!is_current(id)) return;
  lastconntime.store(zclock::now());

  const std::string host = szServ.get(), port = szPort.get();
  const int fd = connect_to_server(host, port);
  if (fd <= 0) {
    report_loss(id, -1);
    return;
  }
  std::shared_ptr<Transport> link = open_transport(fd, host, port);
  if (!link) {
    net::close_socket(fd);
    report_loss(id, -1);
    return;
  }
  if (!adopt_socket(id, link)) return;
  CapNegotiation negotiation(optional_setting("sasl_user"), optional_setting("sasl_password"),
                             send_negotiation_line, show, timestamps.load() == 1);
  register_user(negotiation);
  LineCutter::run(
      [id, &link](char* buf, std::size_t cap) { return recv_from_server(id, *link, buf, cap); },
      [&negotiation](std::string& line) {
        if (negotiation.running() && negotiation.handle(line)) {
          if (debug_stat.load() == 1) write_debug_log(line);
          return;
        }
        // Whole lines, so that no character is recoded half.
        if (swedish.load() == 1) convert_swedish(line);
        parse_msg(line);
      });
}

// ---- choosing a server ---------------------------------------------------------------------

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  for (std::string_view w = text::next_word(text); !w.empty(); w = text::next_word(text))
    words.emplace_back(w);
  return words;
}

// A fresh string per key: read_ini leaves its target alone when the file
// cannot be opened.
std::string setting(const char* key) {
  std::string value;
  read_ini(key, value);
  return value;
}

void use_server_entry(const ServerEntry& entry) {
  szServ.set(entry.host);
  if (entry.has_port) {
    szPort.set(entry.port);
    szPass.set(entry.password);
  } else {
    szPort.set(setting("port"));
  }
}

void load_identity() {
  szUser.set(setting("realname"));
  // An absent key reads as one blank; a user id of blanks would leave the
  // USER line without its first word, and the server would refuse it.
  const std::string userid = setting("userid");
  szUserid.set(text::skip_blanks(userid).empty() ? default_userid : userid);
  MyCurNick.set(setting("nickname"));
}

}  // namespace

ServerEntry split_server_entry(const std::string& entry) {
  ServerEntry e;
  std::size_t colon = entry.find(':');
  // An IPv6 address stands in brackets: "[2001:db8::1]:6667".
  if (!entry.empty() && entry[0] == '[') {
    const std::size_t close = entry.find(']');
    if (close != std::string::npos) {
      e.host = entry.substr(1, close - 1);
      colon = close + 1 < entry.size() && entry[close + 1] == ':' ? close + 1 : std::string::npos;
    }
  }
  if (e.host.empty()) e.host = entry.substr(0, colon);
  if (colon == std::string::npos) return e;
  std::size_t port_end = entry.find_first_of(": ", colon + 1);
  e.port = entry.substr(colon + 1, port_end == std::string::npos ? std::string::npos
                                                                 : port_end - colon - 1);
  // "host:" names no port: the "port" setting applies, and no password.
  e.has_port = !e.port.empty();
  if (e.has_port && port_end != std::string::npos && entry[port_end] == ':')
    e.password = entry.substr(port_end + 1);
  return e;
}

void auto_server_connect() {
  szPass.set("");
  const std::vector<std::string> entries = words_of(setting("server"));
  if (entries.empty()) {
    show("No server is configured\n");
    return;
  }
  // After the last entry the first comes again; at program start (index 0)
  // the first is used.
  int index = cur_server_index.load();
  if (index < 1 || index > static_cast<int>(entries.size())) index = 1;
  use_server_entry(split_server_entry(entries[static_cast<std::size_t>(index - 1)]));
  cur_server_index.store(index + 1);
  load_identity();

  start_ident_thread();
  if (read_thread_id.load() == 0) {
    start_reader_thread();
    pm::set_window_text(hwndChatDlg, szServ.get());
  }
}

void start_reader_thread() {
  reap_finished_readers();
  unsigned expected = 0;
  const unsigned id = next_thread_number();
  // The id is in place before the thread runs: registration goes out
  // through write_to_server, which refuses while it is 0.
  if (!read_thread_id.compare_exchange_strong(expected, id)) return;
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(readers_mutex);
  readers.push_back({std::thread([id, done] {
                       read_thread(id);
                       done->store(true);
                     }),
                     done});
}

void start_ident_thread() {
  unsigned expected = 0;
  if (!ident_thread_id.compare_exchange_strong(expected, next_thread_number())) return;
  // The responder waits in accept for as long as it runs; nobody joins it.
  std::thread(ident_thread).detach();
}

int connect_to_server(const std::string& host, const std::string& port) {
  show(text::format("Connecting to server %s %s\n", host.c_str(), port.c_str()));
  // "+6697" is port 6697 with TLS.
  const auto port_number = static_cast<std::uint16_t>(std::atoi(port.c_str()));
  std::vector<net::Address> addresses = net::resolve_all(host, port_number);
  if (addresses.empty()) {
    show(text::format("%s is not a server name, assuming its an address\n", host.c_str()));
    addresses.push_back(net::ipv4_endpoint(net::dotted_to_addr(host), port_number));
  }
  const int sock = net::connect_first(addresses);
  if (sock == net::no_socket) show("Couldn't get socket\n");
  if (sock == net::no_answer) show("Connect to server failed\n");
  return sock;
}

void rejoin_channels(int flag) {
  nick_corr* general = nick_corr_head.load();
  for (nick_corr* r = general; r; r = r->next.load())
    if (r->is_channel() && r->hwnd.load() != 0) send_by_program(general, "/JOIN " + r->name);
  if (flag == 0) return;
  // The replies to these carry the host name under which the server sees
  // this user: the local address for DCC offers, found afresh.
  dcc_local_addr.store(0);
  const std::string nick = MyCurNick.get();
  send_by_program(general, "/WHO " + nick);
  send_by_program(general, "/WHOIS " + nick);
}

void disconnect_from_server() {
  unsigned id = read_thread_id.load();
  if (id == 0) return;
  {
    std::lock_guard lock(server_send_mutex());
    // Clearing the id marks the close as requested: the reader ends
    // without reporting a loss.
    if (!read_thread_id.compare_exchange_strong(id, 0)) return;
    net::shutdown_socket(s.load());
  }
  zclock::wake_sleepers();
}

void join_reader_threads() {
  while (true) {
    std::vector<ReaderThread> ending;
    {
      std::lock_guard lock(readers_mutex);
      ending.swap(readers);
    }
    if (ending.empty()) return;
    for (ReaderThread& r : ending) r.thread.join();
  }
}
