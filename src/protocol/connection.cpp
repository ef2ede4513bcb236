#include "protocol/connection.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/text.h"
#include "config/hooks.h"
#include "config/networks.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "protocol/commands.h"
#include "protocol/ircv3.h"
#include "net/ident.h"
#include "net/line_cutter.h"
#include "protocol/parsed_line.h"
#include "protocol/parser.h"
#include "protocol/pass_line.h"
#include "protocol/sasl.h"
#include "net/sockets.h"
#include "net/tls.h"
#include "protocol/transforms.h"
#include "protocol/typing.h"
#include "net/transport.h"
#include "core/session.h"
#include "windows/features.h"
#include "windows/output.h"
#include "windows/registry.h"


namespace {

constexpr int connect_spacing_seconds = 10;
constexpr const char* default_userid = "zu2dur";

// ---- threads ----------------------------------------------------------------------

// Every reader and responder gets a number of its own, never 0 and never
// reused, so a thread that has been replaced can tell it is stale.

unsigned next_thread_number() {
  unsigned n;
  do n = client().last_thread_number.fetch_add(1) + 1;
  while (n == 0);
  return n;
}

// ---- the connection of one reader -----------------------------------------------------

void show(Session& session, std::string line) {
  print_msg(0, session.conversations.head(), std::move(line));
}

bool is_current(const Session& session, unsigned id) { return session.reader_id.load() == id; }

// Makes fd the server socket unless this reader was disconnected while it
// connected. Under the send lock, so a disconnect sees either no socket
// or this one. The connection's writer thread starts here.
bool adopt_socket(Session& session, unsigned id, const std::shared_ptr<Transport>& link) {
  std::lock_guard lock(session.send_mutex);
  if (!is_current(session, id)) {
    net::close_socket(link->fd());
    return false;
  }
  session.socket.store(link->fd());
  session.send_queue.open(link, client().server_pace(), true);
  session.had_connection.store(true);
  return true;
}

// Only the reader closes its socket: first its writer stops (closing the
// queue joins it), then the socket is let go under the send lock, so no
// send or shutdown ever meets a descriptor the system has handed out again.
// The typed lines still waiting are told where they were typed.
void close_own_socket(Session& session, const Transport& link) {
  std::vector<UnsentNote> unsent = session.send_queue.close(&link);
  {
    std::lock_guard lock(session.send_mutex);
    if (session.socket.load() == link.fd()) session.socket.store(-1);
    net::close_socket(link.fd());
  }
  tell_unsent(unsent, unsent_lost);
}

// The connection has ended. Unless the user disconnected (who has cleared
// the session's reader_id already) or quit, say why and let the front end
// react; a quit the person asked for ends the connection for good.
void report_loss(Session& session, unsigned id, const std::string& why) {
  unsigned mine = id;
  if (!session.reader_id.compare_exchange_strong(mine, 0)) return;
  if (session.quit_requested.load()) {
    session.kept_down.store(true);
    session.reconnect_attempt.store(0);
    show(session, "Disconnected from the server\n");
    return;
  }
  if (!why.empty()) show(session, why);
  front_end().connection_lost(session);
}

// How long a quiet server leaves the reader waiting before what runs on
// time gets its turn.
constexpr int quiet_tick_ms = 1000;

// One receive; returns the byte count, or -1 once the connection has ended.
// What runs on time (typing indicators running out, lines held for a
// history) runs between receives, and every second the server is quiet.
int recv_from_server(Session& session, unsigned id, Transport& link, char* buf,
                     std::size_t cap) {
  timed_work(session);
  while (!link.readable_within(quiet_tick_ms)) timed_work(session);
  errno = 0;
  int n = link.receive(buf, cap);
  if (n <= 0) {
    // What ended it, in words: a close by the server, or the system's
    // reason ("Connection reset by peer").
    const int why = errno;
    close_own_socket(session, link);
    report_loss(session, id,
                n == 0 ? std::string("The server closed the connection\n")
                       : text::format("Connection lost: %s\n",
                                      why != 0 ? std::strerror(why) : "the receive failed"));
    return -1;
  }
  return n;
}

// Lines of the capability negotiation go out directly: no alias, filter
// or echo may touch them, and the debug log masks the login.
void send_negotiation_line(Session& session, const std::string& line) {
  if (settings().debug_log.load() == 1) write_debug_log(session, line);
  send_server_line(session, line);
}

std::string optional_setting(const char* key) { return settings_file()->path(key); }

// The plain socket, or TLS over it when the port asks for it (nullptr when
// the TLS handshake failed or the certificate was refused).
std::shared_ptr<Transport> open_transport(Session& session, int fd, const std::string& host,
                                          const std::string& port) {
  if (!port_wants_tls(port)) return std::make_shared<Transport>(fd);
  const bool accept_invalid = text::iequals(optional_setting("tls_accept_invalid"), "yes");
  TlsOutcome tls = start_tls(fd, host, accept_invalid);
  for (std::string& m : tls.messages) show(session, std::move(m));
  return tls.transport;
}

void register_user(Session& session, CapNegotiation& cap) {
  cap.start();
  Conversation* general = session.conversations.head();
  const std::string pass = session.server_password.get();
  if (!pass.empty()) send_by_program(*general, "/PASS " + pass);
  send_by_program(*general, "/NICK " + session.nick.get());
  send_by_program(*general,
                  "/USER " + session.user_id.get() + " host server :" + session.real_name.get());
}

// An attempt to come back waits for its time; any other starts at least
// ten seconds after the one before. A disconnect, or a QUIT the person
// typed meanwhile, cuts the wait short.
void wait_before_connect(Session& session, unsigned id) {
  const auto stop = [&session, id] {
    return !is_current(session, id) || session.quit_requested.load();
  };
  if (const long long due = session.reconnect_due.exchange(0); due > 0)
    zclock::sleep_until(due, stop);
  else if (zclock::now() - session.last_connect_time.load() < connect_spacing_seconds)
    zclock::sleep_seconds(connect_spacing_seconds, stop);
}

void read_thread(Session& session, unsigned id) {
  session.registered.store(0);
  session.named_by_server.store(false);  // named anew by this connection's server
  // A new connection: the user is in no channel yet, and the server's
  // features are its own.
  session.model.clear();
  session.conversations.use_casemapping(session.model.casemapping());
  session.ircv3.clear();
  session.model.set_own_nick(session.nick.get());
  session.alternates_tried.store(0);
  session.reader_start_time.store(zclock::now());
  reset_notify_check(session);  // the first line received sends the notify query

  wait_before_connect(session, id);
  if (!is_current(session, id)) return;
  if (session.quit_requested.load()) {
    report_loss(session, id, "");  // says it is disconnected, and nothing follows
    return;
  }
  session.last_connect_time.store(zclock::now());

  const std::string host = session.server_host.get(), port = session.server_port.get();
  const int fd = connect_to_server(session, host, port);
  // Why an attempt failed has been said already.
  if (fd <= 0) {
    report_loss(session, id, "");
    return;
  }
  std::shared_ptr<Transport> link = open_transport(session, fd, host, port);
  if (!link) {
    net::close_socket(fd);
    report_loss(session, id, "");
    return;
  }
  if (!adopt_socket(session, id, link)) return;
  // A listed network logs in with its own account (or none); any other
  // connection with the settings' one.
  const std::shared_ptr<const NetworkEntry> listed = session.listed_network_in_use();
  CapNegotiation negotiation(
      listed ? listed->sasl_user : optional_setting("sasl_user"),
      listed ? listed->sasl_password : optional_setting("sasl_password"),
      [&session](const std::string& line) { send_negotiation_line(session, line); },
      [&session](std::string line) { show(session, std::move(line)); },
      port_wants_tls(port),
      [&session, id, server = server_entry_text(host, port, "")] {
        return plaintext_login_agreed(session, server, id);
      },
      [&session](const std::set<std::string>& enabled) { session.model.set_capabilities(enabled); });
  register_user(session, negotiation);
  typing_forget_all(session);
  LineCutter::run(
      [&session, id, &link](char* buf, std::size_t cap) {
        return recv_from_server(session, id, *link, buf, cap);
      },
      [&session, &negotiation](std::string& line) {
        if (negotiation.handle(line)) {
          if (settings().debug_log.load() == 1) write_debug_log(session, line);
          return;
        }
        // Whole lines, so that no character is recoded half.
        if (settings().swedish.load() == 1) convert_swedish(line);
        parse_msg(session, line);
        // Welcomed: the next loss starts again from an attempt at once,
        // and a listed network from its next server.
        if (session.registered.load() == 1) {
          if (session.reconnect_attempt.load() != 0) session.reconnect_attempt.store(0);
          if (session.listed_servers_tried.load() != 0) session.listed_servers_tried.store(0);
        }
      });
  // Nobody is seen typing on a connection that has gone, and no history
  // is coming for the lines held.
  typing_forget_all(session);
  history_connection_ended(session);
}

// ---- choosing a server ---------------------------------------------------------------------

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  for (std::string_view w = text::next_word(text); !w.empty(); w = text::next_word(text))
    words.emplace_back(w);
  return words;
}

// Empty when there is no settings file; " " for a key it lacks.
std::string setting(const char* key) {
  const std::shared_ptr<const IniValues> file = settings_file();
  return file->find(key).value_or(file->file_read() ? " " : "");
}

void use_server_entry(Session& session, const ServerEntry& entry) {
  session.server_host.set(entry.host);
  if (entry.has_port) {
    session.server_port.set(entry.port);
    session.server_password.set(entry.password);
  } else {
    session.server_port.set(setting("port"));
  }
}

void load_identity(Session& session) {
  session.real_name.set(setting("realname"));
  // An absent key reads as one blank; a user id of blanks would leave the
  // USER line without its first word, and the server would refuse it.
  const std::string userid = setting("userid");
  session.user_id.set(text::skip_blanks(userid).empty() ? default_userid : userid);
  session.nick.set(setting("nickname"));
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

std::string server_entry_text(const std::string& host, const std::string& port,
                              const std::string& password) {
  std::string entry = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (!port.empty()) entry += ":" + port;
  if (!port.empty() && !password.empty()) entry += ":" + password;
  return entry;
}

namespace {

// The server entry the session connects to next: its own, or the next of
// the server list (after the last the first comes again; at program start,
// index 0, the first). Empty when there is none.
std::string next_server_entry(Session& session) {
  if (std::string own = session.own_entry.get(); !own.empty()) return own;
  const std::vector<std::string> entries = words_of(setting("server"));
  if (entries.empty()) return {};
  int index = session.next_server_index.load();
  if (index < 1 || index > static_cast<int>(entries.size())) index = 1;
  session.next_server_index.store(index + 1);
  return entries[static_cast<std::size_t>(index - 1)];
}

}  // namespace

NamedEntry split_entry_nick(const std::string& entry) {
  const std::size_t at = entry.find('@');
  const std::size_t host_start = entry.find_first_of(":[");
  if (at == 0 || at == std::string::npos || (host_start != std::string::npos && host_start < at))
    return {{}, entry};
  return {text::cut(entry.substr(0, at), text::name_cap), entry.substr(at + 1)};
}

namespace {

// Once the server and the identity are in place: a nickname is needed, and
// then the reader (and the ident responder) start.
void start_connecting(Session& session) {
  // Without a nickname the server would wait for a NICK that never comes.
  if (text::skip_blanks(session.nick.get()).empty()) {
    show(session, "No nickname is configured: give one in Setup or the connection dialog\n");
    return;
  }
  start_ident_thread();
  if (session.reader_id.load() == 0) {
    start_reader_thread(session);
    front_end().server_named(session, session.server_host.get());
  }
}

// A listed network's next server, in turn, with its own nickname.
void connect_listed_server(Session& session, const NetworkEntry& network) {
  if (network.servers.empty()) {
    show(session, text::format("No server is configured for %s\n", network.name.c_str()));
    return;
  }
  const int count = static_cast<int>(network.servers.size());
  int index = session.next_server_index.load();
  if (index < 1 || index > count) index = 1;
  session.next_server_index.store(index + 1);
  const NetworkServer& server = network.servers[static_cast<std::size_t>(index - 1)];
  session.server_host.set(server.host);
  session.server_port.set((server.tls ? "+" : "") + std::to_string(server.port));
  session.server_password.set(server.password);
  load_identity(session);
  if (!network.nick.empty()) session.nick.set(network.nick);
  start_connecting(session);
}

}  // namespace

void auto_server_connect(Session& session) {
  session.server_chosen.store(false);
  session.server_password.set("");
  if (const std::shared_ptr<const NetworkEntry> listed = session.listed_network_in_use()) {
    connect_listed_server(session, *listed);
    return;
  }
  const std::string entry = next_server_entry(session);
  if (entry.empty()) {
    show(session, "No server is configured\n");
    return;
  }
  const NamedEntry named = split_entry_nick(entry);
  const ServerEntry server = split_server_entry(named.entry);
  // The last entry of a settings line too long for the file is cut short,
  // and so is its password.
  if (!server.password.empty() && session.own_entry.get().empty() &&
      setting_line_cut("server") && words_of(setting("server")).back() == entry) {
    show(session, text::format("Not connecting to %s: its password is cut short in the settings "
                               "file, whose lines hold at most 511 characters\n",
                               server.host.c_str()));
    return;
  }
  use_server_entry(session, server);
  load_identity(session);
  if (!named.nick.empty()) session.nick.set(named.nick);
  start_connecting(session);
}

void start_reader_thread(Session& session) {
  if (const std::string why = password_refusal(session.server_password.get()); !why.empty()) {
    show(session, text::format("Not connecting to %s: %s\n",
                               session.server_host.get().c_str(), why.c_str()));
    return;
  }
  session.reap_readers();
  session.kept_down.store(false);
  unsigned expected = 0;
  const unsigned id = next_thread_number();
  // The id is in place before the thread runs: registration goes out
  // through write_to_server, which refuses while it is 0.
  if (!session.reader_id.compare_exchange_strong(expected, id)) return;
  session.quit_requested.store(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  session.add_reader(std::thread([&session, id, done] {
                       read_thread(session, id);
                       done->store(true);
                     }),
                     done);
}

void start_ident_thread() {
  unsigned expected = 0;
  if (!client().ident_thread_id.compare_exchange_strong(expected, next_thread_number())) return;
  // The responder waits in accept for as long as it runs; nobody joins it.
  std::thread(ident_thread).detach();
}

int connect_to_server(Session& session, const std::string& host, const std::string& port) {
  show(session, text::format("Connecting to server %s %s\n", host.c_str(), port.c_str()));
  // "+6697" is port 6697 with TLS.
  const std::uint16_t port_number = net::port_number(port);
  if (port_number == 0) {
    show(session, text::format("Connect to server failed: %s is not a port from 1 to 65535\n",
                      text::cut(port, text::name_cap).c_str()));
    return net::no_answer;
  }
  std::vector<net::Address> addresses = net::resolve_all(host, port_number);
  if (addresses.empty()) {
    show(session, text::format("%s is not a server name, assuming it's an address\n", host.c_str()));
    addresses.push_back(net::ipv4_endpoint(net::dotted_to_addr(host), port_number));
  }
  const int sock = net::connect_first(addresses);
  if (sock < 0) {
    const int err = errno;
    show(session, text::format("%s: %s\n", sock == net::no_socket ? "Couldn't get socket" : "Connect to server failed",
                      std::strerror(err)));
  }
  return sock;
}

namespace {

// Seconds before the attempt after the n-th failed one: they grow, so a
// server that stays down is not hammered, then stay at a minute.
int reconnect_wait(int failed) {
  constexpr int waits[] = {5, 15, 30, 60};
  const std::size_t i = static_cast<std::size_t>(std::max(failed, 1)) - 1;
  return waits[std::min(i, std::size(waits) - 1)];
}

// "reconnect=no" in the settings file leaves a lost connection down.
bool reconnect_wanted() {
  return !text::iequals(std::string(text::skip_blanks(setting("reconnect"))), "no");
}

// The next attempt, after `wait` seconds (0: as soon as the spacing
// allows): a server the person chose in the connection dialog is tried
// again with the identity they gave; otherwise the network's own entry,
// or the server list's next server.
void connect_again(Session& session, int wait) {
  session.reconnect_due.store(wait > 0 ? zclock::now() + wait : 0);
  if (session.server_chosen.load())
    start_reader_thread(session);
  else
    auto_server_connect(session);
  if (session.reader_id.load() == 0) session.reconnect_due.store(0);
}

}  // namespace

// A working connection was lost: said in every channel and private window
// of the network too, where the person is reading, not only in its general
// window (a DCC chat goes on without the server).
void tell_conversations(Session& session, const std::string& line) {
  Conversation* general = session.conversations.head();
  for (Conversation* r = general ? general->next.load() : nullptr; r; r = r->next.load())
    if (r->window.load() != 0 && !r->dcc_chat.has()) print_msg(0, r, line);
}

void reconnect_after_loss(Session& session) {
  const std::string name = network_name(session);
  // The connection had worked: the first attempt goes at once.
  if (session.registered.load() == 1) {
    session.reconnect_attempt.store(1);
    const std::string told = text::format("Connection to %s lost; reconnecting now\n", name.c_str());
    tell_conversations(session, told);
    show(session, told);
    connect_again(session, 0);
    return;
  }
  const int failed = session.reconnect_attempt.fetch_add(1);
  const int wait = reconnect_wait(failed);
  show(session, text::format("Could not reconnect to %s; trying again in %d seconds\n",
                             name.c_str(), wait));
  connect_again(session, wait);
}

void after_connection_lost(Session& session) {
  // The person disconnected after the loss was reported: it stays down.
  if (session.kept_down.load()) return;
  const bool coming_back =
      session.registered.load() == 1 || session.reconnect_attempt.load() > 0;
  if (coming_back && reconnect_wanted()) {
    reconnect_after_loss(session);
    return;
  }
  session.reconnect_attempt.store(0);
  if (coming_back) {
    const std::string told = client().several_networks_open()
                                 ? "Connection to " + network_name(session) + " is lost\n"
                                 : std::string("Connection to the IRC Server is lost\n");
    if (session.registered.load() == 1) tell_conversations(session, told);
    show(session, told);
    return;
  }
  // The first attempt never got through: with automatic connects the
  // server list moves on; an address the person gave is not hammered, nor
  // swapped for another behind their back. A listed network tries each of
  // its servers once.
  if (!session.server_chosen.load()) {
    const std::shared_ptr<const NetworkEntry> listed = session.listed_network_in_use();
    if (listed && session.listed_servers_tried.fetch_add(1) + 1 <
                      static_cast<int>(listed->servers.size())) {
      auto_server_connect(session);
      return;
    }
    session.listed_servers_tried.store(0);
    if (!listed && settings().auto_connect.load() == 1) {
      auto_server_connect(session);
      return;
    }
  }
  show(session, text::format("Not connected to %s; choose Connect to try again\n",
                             session.server_host.get().c_str()));
}

void tell_not_connected(Session& session, const UnsentNote& note) {
  // A QUIT typed while the network waits to come back ends the wait.
  if (session.quit_requested.load()) zclock::wake_sleepers();
  if (note.text.empty())
    print_local_msg(1, session.conversations.head(), "Connection to IRC server lost\n");
  else
    tell_unsent({note}, unsent_offline);
}

void rejoin_channels(Session& session, int flag) {
  Conversation* general = session.conversations.head();
  for (Conversation* r = general; r; r = r->next.load()) {
    if (!r->is_channel() || r->window.load() == 0) continue;
    // The topic the title shows may have changed meanwhile: the server
    // tells the one there is, if any, as the join is answered.
    front_end().set_title_suffix(*r, "");
    send_by_program(*general, "/JOIN " + r->name);
  }
  if (flag == 0) return;
  // The replies to these carry the host name under which the server sees
  // this user: the local address for DCC offers, found afresh.
  session.dcc_local_addr.store(0);
  // Labeled where the server labels replies: nobody waits for them, and
  // they show nothing even while the person waits for a WHOIS of theirs.
  const std::string nick = session.nick.get();
  for (const char* lookup : {"WHO ", "WHOIS "}) {
    const std::string line = unasked_label_prefix(session) + lookup + nick;
    if (settings().debug_log.load() == 1) write_debug_log(session, line);
    send_server_line(session, line);
  }
}

bool disconnect_from_server(Session& session) {
  // Only the person disconnects: no attempt to come back follows, and one
  // waiting for its time ends now.
  session.kept_down.store(true);
  session.reconnect_attempt.store(0);
  session.reconnect_due.store(0);
  unsigned id = session.reader_id.load();
  if (id == 0) return false;
  {
    std::lock_guard lock(session.send_mutex);
    // Clearing the id marks the close as requested: the reader ends
    // without reporting a loss.
    if (!session.reader_id.compare_exchange_strong(id, 0)) return false;
    net::shutdown_socket(session.socket.load());
  }
  // What still waits will not go; the person hears which of their lines.
  tell_unsent(session.send_queue.close(), unsent_disconnected);
  zclock::wake_sleepers();
  return true;
}

namespace {

// The networks of the stored list marked to connect at start: the first in
// the first session's general window, each other one in a window of its
// own. What of the list could not be read is said first.
void connect_listed_at_start(const NetworkList& list) {
  Session& first = client().session();
  for (const std::string& refused : list.refused)
    show(first, "Network list: " + text::cut(refused, 400) + " (left out)\n");
  bool first_used = false;
  for (const NetworkEntry& network : list.networks) {
    if (!network.connect_at_start) continue;
    Session& session = first_used ? client().add_session() : first;
    if (first_used) front_end().open_general_window(session);
    first_used = true;
    connect_listed_network(session, network_named(network.name));
  }
}

}  // namespace

void connect_at_start() {
  // A stored network list says itself which networks connect at start;
  // without one, automatic connect takes the older lines.
  if (const std::shared_ptr<const NetworkList> list = network_list(); list->stored) {
    connect_listed_at_start(*list);
    return;
  }
  if (settings().auto_connect.load() != 1) return;
  const std::vector<std::string> entries = words_of(setting("auto_connect_servers"));
  if (entries.empty()) {
    auto_server_connect(client().session());
    return;
  }
  // One network per entry: the first in the first session's general
  // window, each other one in a general window of its own.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Session& session = i == 0 ? client().session() : client().add_session();
    session.own_entry.set(entries[i]);
    if (i > 0) front_end().open_general_window(session);
    auto_server_connect(session);
  }
  front_end().networks_changed();
}

void connect_listed_network(Session& session, std::shared_ptr<const NetworkEntry> network) {
  if (!network) return;
  session.own_entry.set("");
  session.network.set("");
  // Called by its listed name until its server names it.
  name_network(session, network->name);
  session.next_server_index.store(0);
  session.listed_servers_tried.store(0);
  session.set_listed_network(network);
  // Its channels are joined once the server has welcomed the user, as the
  // windows of channels are at every registration.
  for (const std::string& channel : network->channels)
    open_chat_window(session, channel, Opener::person);
  auto_server_connect(session);
  front_end().networks_changed();
}

void connect_network(Session& session, const std::string& entry) {
  session.own_entry.set(entry);
  session.network.set("");
  auto_server_connect(session);
  front_end().networks_changed();
}
