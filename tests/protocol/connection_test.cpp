#include "core/client.h"
#include "protocol/connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "common/clock.h"
#include "config/settings.h"
#include "dcc/offer.h"
#include "net/sockets.h"
#include "protocol/commands.h"
#include "protocol/leaving.h"
#include "reader_fixture.h"
#include "support/scripted_server.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// ---- the addresses of a name -------------------------------------------------------

// A loopback listener of one family; port 0 picks a free one.
struct Listener {
  explicit Listener(int family) : fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int one = 1;
    if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    const std::vector<net::Address> a = net::resolve_all(family == AF_INET6 ? "::1" : "127.0.0.1", 0);
    if (a.empty() || ::bind(fd, reinterpret_cast<const sockaddr*>(&a[0].sa), a[0].len) != 0 ||
        ::listen(fd, 4) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~Listener() { ::close(fd); }
  net::Address address() const {
    net::Address a;
    a.len = sizeof a.sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a.sa), &a.len);
    a.family = a.sa.ss_family;
    return a;
  }
  // The same address with a port nobody listens on.
  net::Address closed_address() const {
    net::Address a = address();
    const int probe = ::socket(a.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    net::Address free = a;
    reinterpret_cast<sockaddr_in*>(&free.sa)->sin_port = 0;  // the port sits at the same place in both
    ::bind(probe, reinterpret_cast<const sockaddr*>(&free.sa), free.len);
    socklen_t len = free.len;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&free.sa), &len);
    ::close(probe);  // bound, never listened on, now free
    return free;
  }
  bool has_caller() const {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 200) == 1;
  }
  int fd;
};

// A name may give IPv6 addresses first or only: each is tried in the
// order given until one answers.
TEST(ConnectFirst, TriesEachAddressInTurn) {
  Listener v6(AF_INET6), v4(AF_INET);
  ASSERT_GE(v6.fd, 0) << "no IPv6 loopback here";
  ASSERT_GE(v4.fd, 0);
  const struct {
    const char* name;
    std::vector<net::Address> addresses;
    int answers;  // 6 or 4: which listener is called; 0: none
  } cases[] = {
      {"IPv6Only", {v6.address()}, 6},
      {"IPv6First", {v6.address(), v4.address()}, 6},
      {"FallsBackToIPv4", {v6.closed_address(), v4.address()}, 4},
      {"NoneAnswers", {v6.closed_address(), v4.closed_address()}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int sock = net::connect_first(c.addresses);
    EXPECT_EQ(sock > 0, c.answers != 0);
    if (c.answers == 0) {
      EXPECT_EQ(sock, net::no_answer);
    }
    const bool six = v6.has_caller(), four = v4.has_caller();
    EXPECT_EQ(six, c.answers == 6);
    EXPECT_EQ(four, c.answers == 4);
    if (six) ::close(::accept(v6.fd, nullptr, nullptr));
    if (four) ::close(::accept(v4.fd, nullptr, nullptr));
    net::close_socket(sock);
  }
  EXPECT_EQ(net::connect_first({}), net::no_socket);
  // An IPv6 literal resolves to itself.
  const std::vector<net::Address> literal = net::resolve_all("::1", 6667);
  ASSERT_EQ(literal.size(), 1u);
  EXPECT_EQ(literal[0].family, AF_INET6);
  EXPECT_EQ(net::address_text(literal[0]), "::1");
}

// ---- the server list --------------------------------------------------------------

struct EntryCase {
  const char* name;
  std::string entry;
  ServerEntry expected;
};

class ServerEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ServerEntries, Split) {
  ServerEntry e = split_server_entry(GetParam().entry);
  EXPECT_EQ(e.host, GetParam().expected.host);
  EXPECT_EQ(e.has_port, GetParam().expected.has_port);
  EXPECT_EQ(e.port, GetParam().expected.port);
  EXPECT_EQ(e.password, GetParam().expected.password);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ServerEntries,
    ::testing::Values(
        EntryCase{"HostOnly", "irc.example.net", {"irc.example.net", "", "", false}},
        EntryCase{"HostAndPort", "irc.example.net:6668", {"irc.example.net", "6668", "", true}},
        EntryCase{"HostPortPassword", "irc.example.net:6668:secret",
                  {"irc.example.net", "6668", "secret", true}},
        EntryCase{"PasswordIsTheRest", "h:7000:a:b", {"h", "7000", "a:b", true}},
        EntryCase{"EmptyPortIsNoPort", "h::secret", {"h", "", "", false}},
        EntryCase{"TlsPort", "irc.example.net:+6697", {"irc.example.net", "+6697", "", true}},
        EntryCase{"TlsPortPassword", "h:+6697:pw", {"h", "+6697", "pw", true}},
        EntryCase{"Ipv6Bracketed", "[2001:db8::1]:6667", {"2001:db8::1", "6667", "", true}},
        EntryCase{"Ipv6TlsPassword", "[::1]:+6697:pw", {"::1", "+6697", "pw", true}},
        EntryCase{"Ipv6WithoutPort", "[::1]", {"::1", "", "", false}},
        EntryCase{"UnclosedBracketIsAName", "[::1", {"[", "", "", false}}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry may name its own nickname ("nick@host..."); an entry written
// back from its parts reads as the same parts.
TEST(ServerEntryForms, NicknameFirstAndPartsWrittenBack) {
  const struct {
    std::string entry, nick, rest;
  } named[] = {
      {"irc.example.net", "", "irc.example.net"},
      {"me@irc.example.net:6697", "me", "irc.example.net:6697"},
      {"me@[::1]:6667", "me", "[::1]:6667"},
      {"h:7000:pass@word", "", "h:7000:pass@word"},  // an @ in the password names nobody
      {"[::1]:6667:a@b", "", "[::1]:6667:a@b"},
      {"@host", "", "@host"},
  };
  for (const auto& c : named) {
    const NamedEntry e = split_entry_nick(c.entry);
    EXPECT_EQ(e.nick, c.nick) << c.entry;
    EXPECT_EQ(e.entry, c.rest) << c.entry;
  }
  const struct {
    std::string host, port, password;
  } parts[] = {{"irc.example.net", "6667", ""},
               {"h", "+6697", "user/net:pw"},
               {"2001:db8::1", "6667", "pw"},
               {"h", "", ""}};
  for (const auto& p : parts) {
    const ServerEntry e = split_server_entry(server_entry_text(p.host, p.port, p.password));
    EXPECT_EQ(e.host, p.host);
    EXPECT_EQ(e.port, p.port);
    EXPECT_EQ(e.password, p.password);
  }
}

using ConnectionTest = ConnectionFixture;

TEST_F(ConnectionTest, ServersAreUsedInTurnWithTheirPortsAndPasswords) {
  // An IPv6 literal written out whole, and a bouncer's long password.
  const std::string v6 = "0000:0000:0000:0000:0000:0000:0000:0001";
  const std::string bouncer = "userx/libera:a-longer-bouncer-password-" + std::string(300, 'p');
  write_settings(
      "server=one.example:7000:pw  two.example three.example:7001 [" + v6 + "]:+6697:" +
      bouncer + "\nport=6667\nnickname=n\nuserid=uid\nrealname=Real Name\n");
  session().reader_id.store(running);
  struct {
    std::string host, port, pass;
  } const expected[] = {{"one.example", "7000", "pw"},  {"two.example", "6667", ""},
                        {"three.example", "7001", ""},  {v6, "+6697", bouncer},
                        {"one.example", "7000", "pw"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.host);
    auto_server_connect(session());
    EXPECT_EQ(session().server_host.get(), e.host);
    EXPECT_EQ(session().server_port.get(), e.port);
    EXPECT_EQ(session().server_password.get(), e.pass);
  }
  EXPECT_EQ(session().nick.get(), "n");
  EXPECT_EQ(session().user_id.get(), "uid");
  EXPECT_EQ(session().real_name.get(), "Real Name");
}

// Without a nickname no connection starts: the server would wait for it.
TEST_F(ConnectionTest, NoAutomaticConnectWithoutANickname) {
  for (const char* ini : {"server=127.0.0.1:6667\n", "server=127.0.0.1:6667\nnickname= \n"}) {
    SCOPED_TRACE(ini);
    write_settings(ini);
    auto_server_connect(session());
    EXPECT_EQ(session().reader_id.load(), 0u);
    EXPECT_THAT(lines(general()),
                Contains("No nickname is configured: give one in Setup or the connection dialog"));
  }
}

// A NUL or a line break inside a value never reaches the server: the value
// reads as absent, and the general window names its key once.
TEST_F(ConnectionTest, ASettingHoldingANulOrALineBreakIsRefused) {
  ScriptedServer server;
  const std::string server_line = "server=127.0.0.1:" + server.port_text() + "\n";
  // A refused nickname is an absent one: no connection starts without one.
  write_settings(server_line + "nickname=vic" + std::string(1, '\0') + "tim\nuserid=uid\n");
  auto_server_connect(session());
  EXPECT_FALSE(server.wait_for_connections(1, std::chrono::milliseconds(300)));
  std::string value;
  EXPECT_EQ(read_ini("nickname", value), 0);
  EXPECT_EQ(value, " ");
  // The refused real name is an absent one.
  write_settings(server_line + "nickname=n\nuserid=uid\nrealname=Real\rQUIT\n");
  auto_server_connect(session());
  ASSERT_TRUE(server.wait_for("USER uid host server : \r\n")) << server.received();
  const std::string sent = server.received();
  EXPECT_EQ(sent.find('\0'), std::string::npos);
  EXPECT_EQ(sent.find("tim"), std::string::npos);
  EXPECT_EQ(sent.find("QUIT"), std::string::npos);
  const std::vector<std::string> shown = lines(general());
  EXPECT_EQ(std::count(shown.begin(), shown.end(),
                       "Setting nickname ignored: its value holds a NUL or a line break"),
            1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(),
                       "Setting realname ignored: its value holds a NUL or a line break"),
            1);
}

TEST_F(ConnectionTest, NoServerConfiguredSaysSoAndDoesNotConnect) {
  write_settings("port=6667\nnickname=n\n");
  auto_server_connect(session());
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_THAT(lines(general()), Contains("No server is configured"));
}

// Without a user id (no key, or blanks) registration still has one.
TEST_F(ConnectionTest, AbsentUserIdBecomesTheDefault) {
  session().reader_id.store(running);
  client().ident_thread_id.store(running);
  for (const char* line : {"", "userid=\n", "userid=   \n"}) {
    SCOPED_TRACE(line);
    write_settings(std::string("server=127.0.0.1:6667\nnickname=n\n") + line);
    auto_server_connect(session());
    EXPECT_EQ(session().user_id.get(), "zu2dur");
  }
  write_settings("server=127.0.0.1:6667\nuserid=mine\n");
  auto_server_connect(session());
  EXPECT_EQ(session().user_id.get(), "mine");
  session().reader_id.store(0);
  client().ident_thread_id.store(0);
}

struct RegistrationCase {
  const char* name;
  std::string password;
  std::string sent;
};

class Registration : public ConnectionTest,
                     public ::testing::WithParamInterface<RegistrationCase> {};

// The whole exchange through the server list: registration, the answer to
// PING, and the end when the server closes.
TEST_P(Registration, ByteExactExchange) {
  ScriptedServer server;
  write_settings("server=127.0.0.1:" + server.port_text() + GetParam().password +
                 "\nnickname=n\nuserid=uid\nrealname=Real Name\n");
  auto_server_connect(session());
  EXPECT_NE(session().reader_id.load(), 0u);
  // The general window is named after the server.
  EXPECT_THAT(call_texts("server"), Contains("127.0.0.1"));

  ASSERT_TRUE(server.wait_for("USER uid host server :Real Name\r\n")) << server.received();
  EXPECT_EQ(server.received(), GetParam().sent);

  server.send("PING :token\r\n");
  ASSERT_TRUE(server.wait_for("PONG :token\r\n")) << server.received();
  EXPECT_EQ(server.received(), GetParam().sent + "PONG :token\r\n");

  server.close_client();
  session().join_readers();
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_THAT(lines(general()), Contains("The server closed the connection"));
  // The loss is reported, for the main frame to tell the person.
  EXPECT_THAT(call_texts("connection_lost"), Not(IsEmpty()));
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, Registration,
    ::testing::Values(
        RegistrationCase{"WithoutPassword", "",
                         "CAP LS 302\r\nNICK n\r\nUSER uid host server :Real Name\r\n"},
        RegistrationCase{"WithPassword", ":x",
                         "CAP LS 302\r\nPASS x\r\nNICK n\r\nUSER uid host server :Real Name\r\n"},
        RegistrationCase{"WithABouncersLongPassword",
                         ":userx/libera:a-longer-bouncer-password-" + std::string(200, 'p'),
                         "CAP LS 302\r\nPASS userx/libera:a-longer-bouncer-password-" +
                             std::string(200, 'p') +
                             "\r\nNICK n\r\nUSER uid host server :Real Name\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A server password goes out whole or not at all: one that cannot fit in a
// PASS line, or that a settings line too long has cut short, is refused at
// connect with a line saying why, and no connection is made.
TEST_F(ConnectionTest, APasswordThatCannotGoOutWholeIsRefused) {
  const std::string too_long =
      "Not connecting to 127.0.0.1: the password is too long: a server password can be at most "
      "505 bytes (one PASS line)";
  const std::string cut_short =
      "Not connecting to 127.0.0.1: its password is cut short in the settings file, whose lines "
      "hold at most 511 characters";
  const struct {
    const char* name;
    std::size_t size;
    bool from_settings;  // else as the connection dialog or /SERVER sets it
    std::string refused;  // "" when it goes out
  } rows[] = {
      {"LongestThatFits", 505, false, ""},
      {"OneByteOver", 506, false, too_long},
      {"Over", 600, false, too_long},
      {"FitsTheSettingsLine", 480, true, ""},
      {"CutByTheSettingsLine", 510, true, cut_short},
      {"LongestThatFitsCutByTheSettingsLine", 505, true, cut_short},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ScriptedServer server;
    const std::string password(r.size, 'p');
    if (r.from_settings) {
      write_settings("server=127.0.0.1:" + server.port_text() + ":" + password +
                     "\nnickname=n\nuserid=uid\nrealname=Real Name\n");
      auto_server_connect(session());
    } else {
      use_server(server, password);
      start_reader_thread(session());
    }
    if (r.refused.empty()) {
      const std::string sent = "PASS " + password + "\r\nNICK n\r\n";
      ASSERT_TRUE(server.wait_for(sent)) << server.received().substr(0, 100);
    } else {
      EXPECT_FALSE(server.wait_for_connections(1, std::chrono::milliseconds(300)));
      EXPECT_EQ(session().reader_id.load(), 0u);
      EXPECT_EQ(lines(general()).back(), r.refused);
    }
    disconnect_from_server(session());
    session().join_readers();
    run_queued();
    session().last_connect_time.store(0);
    session().own_entry.set("");
  }
}

TEST_F(ConnectionTest, FailedAttemptIsReportedAndAttemptsAreTenSecondsApart) {
  session().server_host.set("127.0.0.1");
  session().server_port.set(std::to_string(ScriptedServer::closed_port()));

  // The first attempt of a run starts at once.
  start_reader_thread(session());
  session().join_readers();
  EXPECT_EQ(session().last_connect_time.load(), 100000);
  EXPECT_EQ(session().reader_id.load(), 0u);
  std::vector<std::string> shown = lines(general());
  EXPECT_THAT(shown, Contains("Connecting to server 127.0.0.1 " + session().server_port.get()));
  EXPECT_THAT(shown, Contains("Connect to server failed: Connection refused"));
  EXPECT_THAT(shown, Not(Contains(HasSubstr("closed the connection"))));
  EXPECT_THAT(shown, Not(Contains(HasSubstr("Connection lost:"))));
  // The loss is reported, for the main frame to tell the person.
  EXPECT_THAT(call_texts("connection_lost"), Not(IsEmpty()));

  // Straight after, the next one waits out the ten seconds.
  start_reader_thread(session());
  session().join_readers();
  EXPECT_EQ(session().last_connect_time.load(), 100010);

  // Ten seconds later no wait is needed.
  zclock::advance(10);
  start_reader_thread(session());
  session().join_readers();
  EXPECT_EQ(session().last_connect_time.load(), 100020);
  EXPECT_EQ(zclock::now(), 100020);
}


// A QUIT the person typed ends the connection for good: the server's
// closing it is no loss to recover from.
TEST_F(ConnectionTest, AQuitAskedForIsNotFollowedByAReconnect) {
  settings().auto_connect.store(1);
  ScriptedServer server;
  connect(server);
  session().server_chosen.store(true);
  server.send(":srv 001 n :Welcome\r\n");
  ASSERT_TRUE(wait_until([] { return session().registered.load() == 1; }));
  write_to_server(0, *general(), "/QUIT see you");
  ASSERT_TRUE(server.wait_for("QUIT :see you\r\n")) << server.received();
  server.send("ERROR :Closing link\r\n");
  server.close_client();
  ASSERT_TRUE(wait_until([] { return session().reader_id.load() == 0; }));
  session().join_readers();
  fe->deliver();
  EXPECT_FALSE(server.wait_for_connections(2, std::chrono::milliseconds(300)));
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_THAT(lines(general()), Contains("Disconnected from the server"));
  EXPECT_THAT(shown_message_boxes(), IsEmpty());
  // No loss is reported: the main frame neither connects again nor tells.
  EXPECT_THAT(call_texts("connection_lost"), IsEmpty());
}

// ---- coming back after a loss ----------------------------------------------------------

// What the main frame does with each loss the reader reports.
class ComingBackTest : public ConnectionTest {
 protected:
  // Waits for the n-th reported loss and reacts to it.
  void react_to_loss(std::size_t n) {
    ASSERT_TRUE(wait_until([&] { return call_texts("connection_lost").size() >= n; }));
    ASSERT_EQ(call_texts("connection_lost").size(), n);
    session().join_readers();
    after_connection_lost(session());
  }
  std::string last_line(Conversation* rec) {
    const std::vector<std::string> shown = lines(rec);
    return shown.empty() ? std::string() : shown.back();
  }
  // The server welcomes the client (naming its network) and ends the
  // registration.
  void welcome(ScriptedServer& server, const std::string& network) {
    server.send(":srv 001 n :Welcome\r\n:srv 005 n NETWORK=" + network +
                " :are supported\r\n:srv 376 n :End of MOTD\r\n");
    ASSERT_TRUE(wait_until([] { return session().registered.load() == 1; }));
  }
};

// A connection from the server list that worked comes back by itself, with
// automatic connects off, at once and on the list's next server; it says so
// in the general window, keeps the network's name until the new server
// gives one, and rejoins with the old topic gone from the title.
TEST_F(ComingBackTest, ALostConnectionMovesOnThroughTheListAndRejoins) {
  ScriptedServer first, second;
  write_settings("server=127.0.0.1:" + first.port_text() + " 127.0.0.1:" + second.port_text() +
                 "\nnickname=n\nuserid=uid\nrealname=Real Name\n");
  Conversation* walk = open_window("#walk");
  auto_server_connect(session());
  ASSERT_TRUE(first.wait_for(registration)) << first.received();
  welcome(first, "Walkers");
  first.send(":n!uid@h JOIN #walk\r\n:srv 332 n #walk :old topic\r\n");
  ASSERT_TRUE(wait_until([&] { return !lines(walk).empty(); }));
  zclock::advance(600);  // it worked for a while
  first.close_client();

  react_to_loss(1);
  EXPECT_THAT(lines(general()), Contains("Connection to Walkers lost; reconnecting now"));
  // The channel the person reads in says so too.
  EXPECT_EQ(last_line(walk), "Connection to Walkers lost; reconnecting now");
  ASSERT_TRUE(second.wait_for(registration)) << second.received();
  EXPECT_EQ(zclock::now(), 100600) << "the first attempt waits for nothing";
  EXPECT_EQ(network_name(session()), "Walkers");
  const std::size_t titles_before = call_texts("title").size();
  second.send(":srv 001 n :Welcome\r\n:srv 005 n NETWORK=Elsewhere :are supported\r\n"
              ":srv 376 n :End of MOTD\r\n");
  ASSERT_TRUE(second.wait_for(registration + "JOIN #walk\r\n")) << second.received();
  EXPECT_EQ(network_name(session()), "Elsewhere");
  const std::vector<std::string> titles = call_texts("title");
  ASSERT_GT(titles.size(), titles_before);
  EXPECT_EQ(titles.back(), "");
  EXPECT_THAT(shown_message_boxes(), IsEmpty());
}

// While the server stays away each attempt waits longer, up to a minute,
// and no attempt goes before its time; a line typed while down is told
// where it was typed, with no box.
TEST_F(ComingBackTest, WaitsGrowWhileTheServerStaysAway) {
  Conversation* walk = open_window("#walk");
  ScriptedServer server;
  connect(server);
  session().server_chosen.store(true);
  welcome(server, "Walkers");
  session().server_port.set(std::to_string(ScriptedServer::closed_port()));
  server.close_client();
  react_to_loss(1);
  EXPECT_THAT(lines(general()), Contains("Connection to Walkers lost; reconnecting now"));

  const int waits[] = {5, 15, 30, 60, 60};
  std::vector<std::string> expected;
  for (std::size_t n = 0; n < std::size(waits); ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(wait_until([&] { return call_texts("connection_lost").size() == n + 2; }));
    session().join_readers();
    write_to_server(0, *walk, "anyone here?");
    EXPECT_EQ(last_line(walk), "Not sent (not connected): anyone here?");
    const long long lost_at = zclock::now();
    after_connection_lost(session());
    expected.push_back("Could not reconnect to Walkers; trying again in " +
                       std::to_string(waits[n]) + " seconds");
    ASSERT_TRUE(wait_until([&] { return call_texts("connection_lost").size() == n + 3; }));
    EXPECT_EQ(session().last_connect_time.load() - lost_at, waits[n]) << "not before its time";
  }
  std::vector<std::string> told;
  for (const std::string& line : lines(general()))
    if (line.rfind("Could not reconnect", 0) == 0) told.push_back(line);
  EXPECT_EQ(told, expected);
  // The channel heard of the loss once; the attempts are the general window's.
  const std::vector<std::string> in_walk = lines(walk);
  EXPECT_EQ(std::count(in_walk.begin(), in_walk.end(), "Connection to Walkers lost; reconnecting now"), 1);
  EXPECT_THAT(in_walk, Not(Contains(HasSubstr("Could not reconnect"))));
  EXPECT_THAT(shown_message_boxes(), IsEmpty());
}

// On the real clock: the person's disconnect, or a QUIT they type, ends a
// wait to come back at once, and nothing follows it, not even a loss
// reported before it or just before the person left.
TEST_F(ComingBackTest, ThePersonsDisconnectOrQuitEndsTheWait) {
  const struct {
    const char* way;
    void (*stop)();
  } ways[] = {
      {"disconnect", [] { disconnect_from_server(session()); }},
      {"typed QUIT", [] { write_to_server(0, *session().conversations.head(), "/QUIT bye"); }},
      {"quit_server", [] { quit_server(session(), "bye"); }},
  };
  zclock::use_real();
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    fe->clear_window(*general());
    fe->clear_calls();
    ScriptedServer server;
    session().last_connect_time.store(0);
    connect(server);
    welcome(server, "Walkers");
    session().server_chosen.store(true);
    session().server_port.set(std::to_string(ScriptedServer::closed_port()));
    session().last_connect_time.store(0);  // it worked for a while
    server.close_client();
    react_to_loss(1);
    react_to_loss(2);
    ASSERT_THAT(lines(general()),
                Contains("Could not reconnect to Walkers; trying again in 5 seconds"));
    const long long tried_at = session().last_connect_time.load();
    const auto before = std::chrono::steady_clock::now();
    w.stop();
    session().join_readers();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    after_connection_lost(session());  // a loss told before the stop changes nothing
    EXPECT_EQ(session().reader_id.load(), 0u);
    EXPECT_EQ(session().last_connect_time.load(), tried_at);
    EXPECT_EQ(call_texts("connection_lost").size(), 2u);
  }

  // Left between a loss and the reaction to it.
  fe->clear_calls();
  ScriptedServer server;
  session().last_connect_time.store(0);
  connect(server);
  welcome(server, "Walkers");
  server.close_client();
  ASSERT_TRUE(wait_until([&] { return call_texts("connection_lost").size() == 1; }));
  quit_server(session(), "bye");
  after_connection_lost(session());
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_FALSE(server.wait_for_connections(2, std::chrono::milliseconds(200)));
  EXPECT_THAT(shown_message_boxes(), IsEmpty());
}

TEST_F(ConnectionTest, DisconnectEndsTheReaderWithoutReportingALoss) {
  ScriptedServer server;
  connect(server);
  disconnect_from_server(session());
  EXPECT_EQ(session().reader_id.load(), 0u);
  session().join_readers();
  EXPECT_TRUE(server.wait_for_client_close());
  EXPECT_THAT(lines(general()), Not(Contains(HasSubstr("Error"))));
  EXPECT_THAT(shown_message_boxes(), IsEmpty());
  // No loss is reported: the main frame neither connects again nor tells.
  EXPECT_THAT(call_texts("connection_lost"), IsEmpty());
}

TEST_F(ConnectionTest, DisconnectCutsTheSpacingWaitShort) {
  ScriptedServer server;
  use_server(server);
  zclock::use_real();
  session().last_connect_time.store(zclock::now());
  start_reader_thread(session());
  disconnect_from_server(session());
  session().join_readers();  // would take ten seconds without the wake-up
  EXPECT_FALSE(server.wait_for_connections(1, std::chrono::milliseconds(100)));
  EXPECT_THAT(shown_message_boxes(), IsEmpty());
  // No loss is reported: the main frame neither connects again nor tells.
  EXPECT_THAT(call_texts("connection_lost"), IsEmpty());
}

TEST_F(ConnectionTest, AReaderRunsAloneAndANewOneFollowsADisconnect) {
  ScriptedServer server;
  connect(server);
  const unsigned first = session().reader_id.load();
  start_reader_thread(session());  // no effect while one runs
  EXPECT_EQ(session().reader_id.load(), first);
  disconnect_from_server(session());
  session().last_connect_time.store(0);
  start_reader_thread(session());
  ASSERT_TRUE(server.wait_for_connections(2));
  EXPECT_NE(session().reader_id.load(), first);
  ASSERT_TRUE(server.wait_for(registration + registration));
  // The old reader, ending late, leaves the new connection alone.
  server.send("PING :again\r\n");
  EXPECT_TRUE(server.wait_for("PONG :again\r\n"));
}

TEST_F(ConnectionTest, RejoinJoinsOpenChannelsOnlyThenAsksAboutItself) {
  open_window("#a");
  open_window("bob");
  session().conversations.add("#closed");
  open_window("#b");
  ScriptedServer server;
  connect(server);
  session().dcc_local_addr.store(0x0100007f);
  rejoin_channels(session(), 0);
  EXPECT_EQ(session().dcc_local_addr.load(), 0x0100007fu);
  rejoin_channels(session(), 1);
  EXPECT_EQ(session().dcc_local_addr.load(), 0u);
  ASSERT_TRUE(server.wait_for("WHOIS n\r\n")) << server.received();
  EXPECT_EQ(server.received(),
            registration + "JOIN #a\r\nJOIN #b\r\nJOIN #a\r\nJOIN #b\r\nWHO n\r\nWHOIS n\r\n");
}

TEST_F(ConnectionTest, KickWithRejoinOnJoinsEveryOpenChannelAgain) {
  Conversation* a = open_window("#a");
  open_window("#b");
  settings().kick_rejoin.store(1);
  ScriptedServer server;
  connect(server);
  server.send(":op!u@h KICK #a N :out\r\n");
  ASSERT_TRUE(server.wait_for("JOIN #b\r\n")) << server.received();
  EXPECT_EQ(server.received(), registration + "JOIN #a\r\nJOIN #b\r\n");
  EXPECT_THAT(lines(a), Contains("You were kicked from #a by op (out)"));
  EXPECT_NE(a->window.load(), 0u);
}

// The notify query waits for the end of registration: before the welcome
// the server refuses it, and before the end of the message of the day
// whether the server offers MONITOR is not known.
TEST_F(ConnectionTest, TheNotifyQueryFollowsRegistration) {
  write_settings("notify=alice bob\n");
  ScriptedServer server;
  connect(server);
  server.send(":srv 001 n :Welcome\r\nPING :t\r\n");
  ASSERT_TRUE(server.wait_for("PONG :t\r\n")) << server.received();
  server.send(":srv 376 n :End of MOTD\r\nPING :u\r\n");
  ASSERT_TRUE(server.wait_for("ISON alice bob\r\n")) << server.received();
  // Within the interval nothing more is asked.
  server.send("PING :v\r\n");
  ASSERT_TRUE(server.wait_for("PONG :v\r\n"));
  EXPECT_EQ(server.received(), registration + "PONG :t\r\nWHO n\r\nWHOIS n\r\nPONG :u\r\n"
                                              "ISON alice bob\r\nPONG :v\r\n");
}

}  // namespace
