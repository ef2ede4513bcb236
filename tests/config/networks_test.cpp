// The network list as zolvo.ini keeps it: stored and read back whole, made
// from the server lines of older files, odd lines refused or kept, and the
// checks a network passes before it is stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/networks.h"
#include "config/settings.h"
#include "settings_folder.h"
#include "core/client.h"

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class NetworksTest : public SettingsFolderTest {
 protected:
  // Keeps the order of the list, so a test can compare with ElementsAre and check the sorting as
  // well as the names.
  static std::vector<std::string> names(const NetworkList& list) {
    std::vector<std::string> out;
    for (const NetworkEntry& n : list.networks) out.push_back(n.name);
    return out;
  }
};

// The well-filled sample: two servers, a login, alternates and channels. It has to pass
// network_refusal() as it stands, because the checks below take a fresh copy and spoil one thing
// in it; a sample with a second mistake could be refused for the wrong reason.
NetworkEntry libera() {
  NetworkEntry n;
  n.name = "Libera.Chat";
  // The second password holds a colon and a blank, both of which separate things in the older
  // server line, so reading it back whole proves that the stored form does not split there.
  n.servers = {{"irc.libera.chat", 6697, true, ""}, {"irc.eu.libera.chat", 6667, false, "pw:with colon"}};
  n.nick = "me";
  n.alternates = {"me_", "me__"};
  n.sasl_user = "account";
  // "PASS " takes 5 bytes and the closing CR LF 2, so 5 + 505 + 2 fills the 512 bytes of an IRC
  // line. In the settings file "network.1.sasl_password=" adds 24 bytes, which makes 529 and
  // forces the value to go on in a further line.
  n.sasl_password = std::string(505, 'p');  // the longest a PASS line takes
  n.channels = {"#zolvo", "#linux"};
  n.connect_at_start = true;
  return n;
}

// The sparse counterpart: no nickname, login or channels, so those fields must come back as a new
// NetworkEntry has them. Its host is full of colons, which a host:port form could not keep apart
// from the port.
NetworkEntry local() {
  NetworkEntry n;
  n.name = "Local";
  n.servers = {{"::1", 6667, false, std::string(505, 'x')}};
  return n;
}

TEST_F(NetworksTest, AStoredListReadsBackWholeAndKeepsTheOtherLines) {
  // The old network line stands between two foreign lines and has a number the new list does not
  // use. That shows both that the old lines go, whatever their number, and where the new ones are
  // put.
  write_file(": my settings\nserver=irc.example.org:6667\nnetwork.7.name=gone\nnickname=n\n");
  // Starts from a file others may read, so that the mode checked at the end must come from the
  // store and not from how the file was made.
  ASSERT_EQ(chmod("zolvo.ini", 0644), 0);
  ASSERT_EQ(store_network_list({libera(), local()}), 0);

  const std::shared_ptr<const NetworkList> list = network_list();
  EXPECT_TRUE(list->stored);
  EXPECT_TRUE(list->refused.empty()) << ::testing::PrintToString(list->refused);
  EXPECT_EQ(list->networks, (std::vector<NetworkEntry>{libera(), local()}));

  // The network lines stand where the old ones stood, every one fits a
  // settings line, and the rest of the file is as it was.
  const std::string stored = file();
  // rfind with position 0 looks at the start of the text alone, so this is a prefix check: the two
  // leading lines untouched, then the networks, numbered afresh from 1.
  EXPECT_EQ(stored.rfind(": my settings\nserver=irc.example.org:6667\nnetwork.1.name=Libera.Chat\n", 0), 0u)
      << stored;
  // Host and port are parted by "/", and "+" before the port marks a TLS server. The same form
  // gives "::1/6667" without brackets.
  EXPECT_THAT(stored, HasSubstr("network.1.server.1=irc.libera.chat/+6697\n"));
  EXPECT_THAT(stored, HasSubstr("network.2.server.1=::1/6667\n"));
  EXPECT_THAT(stored, HasSubstr("network.1.channels=#zolvo #linux\n"));
  // A value too long for one line goes on in "+=" lines, which the reader has to join again in
  // their order.
  EXPECT_THAT(stored, HasSubstr("network.1.sasl_password+="));
  EXPECT_THAT(stored, ::testing::Not(HasSubstr("gone")));
  EXPECT_THAT(stored, ::testing::EndsWith("nickname=n\n"));
  std::istringstream lines(stored);
  // Holds for the continued passwords too: a piece counts together with its key, so the room for
  // the value is smaller than 511.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 511u) << line;

  // It holds passwords: the owner's alone.
  struct stat st {};
  ASSERT_EQ(stat("zolvo.ini", &st), 0);
  // The mask also covers the set-id and sticky bits, so none of them may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // Read afresh, as at the next start.
  write_file(stored);
  // The list compared further up may have come from memory, as the test of a failed store shows it
  // can. This second comparison makes the file itself prove that nothing was lost.
  EXPECT_EQ(network_list()->networks, (std::vector<NetworkEntry>{libera(), local()}));
}

// A user who removes the last network must not get it back at the next start. With no network line
// left in the file, the server line would be turned into a network again, so the store writes
// "network.list=empty" to mark the list as the user's own.
TEST_F(NetworksTest, AnEmptyListStaysEmpty) {
  write_file("server=irc.example.org\nauto_connect=yes\n");
  ASSERT_EQ(network_list()->networks.size(), 1u);  // made from the server line
  ASSERT_EQ(store_network_list({}), 0);
  // The older lines stay even though they no longer count; the marker is added after them.
  EXPECT_EQ(file(), "server=irc.example.org\nauto_connect=yes\nnetwork.list=empty\n");
  EXPECT_TRUE(network_list()->stored);
  EXPECT_TRUE(network_list()->networks.empty());
  EXPECT_TRUE(network_list()->refused.empty());
}

TEST_F(NetworksTest, TheOlderLinesAreReadIntoTheList) {
  struct Row {
    const char* name;
    const char* file;
    std::vector<NetworkEntry> networks;
    std::vector<std::string> refused;
  };
  // Builds an expected network without a login; what it leaves out keeps the defaults of
  // NetworkEntry.
  const auto net = [](std::string name, std::vector<NetworkServer> servers, std::string nick,
                      bool start) {
    NetworkEntry n;
    n.name = std::move(name);
    n.servers = std::move(servers);
    n.nick = std::move(nick);
    n.connect_at_start = start;
    return n;
  };
  // The login belongs to the settings as a whole in the older files, so it is filled in by hand
  // here for the one row that has it.
  NetworkEntry with_login = net("irc.example.org", {{"irc.example.org", 6667, false, ""}}, "", true);
  with_login.sasl_user = "acc";
  with_login.sasl_password = "pw";
  // An entry reads host[:port[:password]], "+" before the port meaning TLS and brackets enclosing
  // an IPv6 address. Without a port it takes the port line, or 6667 if there is none: "[::1]" with
  // "port=7000" becomes ::1 on 7000. The host becomes the name of the network, which is why two
  // entries for one host end up as two servers of a single network.
  const Row rows[] = {
      {"each server of the list; the first connects at start with auto_connect",
       "server=irc.libera.chat:+6697 irc.oftc.net:6667:secret [::1]\nport=7000\nauto_connect=yes\n",
       {net("irc.libera.chat", {{"irc.libera.chat", 6697, true, ""}}, "", true),
        net("irc.oftc.net", {{"irc.oftc.net", 6667, false, "secret"}}, "", false),
        net("::1", {{"::1", 7000, false, ""}}, "", false)},
       {}},
      {"auto_connect_servers wins over the list, every entry connecting, nick@ kept",
       "server=irc.other.org\nauto_connect=yes\n"
       "auto_connect_servers=me2@irc.oftc.net:+6697 irc.libera.chat\n",
       {net("irc.oftc.net", {{"irc.oftc.net", 6697, true, ""}}, "me2", true),
        net("irc.libera.chat", {{"irc.libera.chat", 6667, false, ""}}, "", true)},
       {}},
      {"without auto_connect nothing connects at start",
       "server=a.example b.example\n",
       {net("a.example", {{"a.example", 6667, false, ""}}, "", false),
        net("b.example", {{"b.example", 6667, false, ""}}, "", false)},
       {}},
      {"entries of one host are its servers",
       "server=irc.libera.chat:6667 irc.libera.chat:+6697\n",
       {net("irc.libera.chat", {{"irc.libera.chat", 6667, false, ""}, {"irc.libera.chat", 6697, true, ""}}, "", false)},
       {}},
      {"the settings' login goes with each network",
       "server=irc.example.org\nauto_connect=yes\nsasl_user=acc\nsasl_password=pw\n",
       {with_login},
       {}},
      {"an entry without a port that is one is left out, and said",
       "server=good.example bad.example:66666 ok.example\n",
       {net("good.example", {{"good.example", 6667, false, ""}}, "", false),
        net("ok.example", {{"ok.example", 6667, false, ""}}, "", false)},
       {"server: bad.example: 66666 is not a port from 1 to 65535"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(row.file);
    const std::shared_ptr<const NetworkList> list = network_list();
    // Reading older lines does not count as having stored a list; the flag tells the two origins
    // apart.
    EXPECT_FALSE(list->stored);
    EXPECT_EQ(list->networks, row.networks);
    EXPECT_EQ(list->refused, row.refused);
  }
}

// One bad line costs that line and not its network: network 2 loses two servers, a channel and a
// misspelt setting, yet keeps the rest. The server line at the top is passed over because network
// lines are there.
TEST_F(NetworksTest, OddStoredLinesAreRefusedOrKept) {
  write_file(
      "server=irc.never.read\n"
      "network.2.name=Second\n"
      "network.2.server.1=b.example/+6697\n"
      "network.2.server.2=b two.example/6667\n"
      "network.2.server.3=c.example/70000\n"
      "network.2.server.9=d.example\n"
      "network.2.server.9.password=\n"
      "network.2.channels=zolvo #ok,#also &local #ok\n"
      "network.2.nick=me extra\n"
      "network.2.nik=typo\n"
      "network.2.connect_at_start=YES\n"
      "network.1.server.1=nameless.example/6667\n"
      "network.3.channels=#alone\n"
      "network.0.name=zero\n"
      "network.x.name=word\n"
      "network.4.name=second\n"
      "network.4.server.1=e.example/6667\n");
  const std::shared_ptr<const NetworkList> list = network_list();
  EXPECT_TRUE(list->stored);
  // In the order of their numbers; a network without a name takes its
  // first server's, and a name already taken gets a number.
  EXPECT_THAT(names(*list), ElementsAre("nameless.example", "Second", "second (2)"));
  const NetworkEntry& second = list->networks[1];
  // The refused servers 2 and 3 leave no holes, and number 9 follows directly. It has no port and
  // gets 6667; its empty password line is accepted as no password.
  EXPECT_EQ(second.servers, (std::vector<NetworkServer>{{"b.example", 6697, true, ""},
                                                        {"d.example", 6667, false, ""}}));
  // Blanks and commas both separate channels. "zolvo" gains its "#", "&local" is refused, and the
  // second "#ok" is dropped as a duplicate.
  EXPECT_EQ(second.channels, (std::vector<std::string>{"#zolvo", "#ok", "#also"}));
  // The nickname ends at the first blank. Neither this cut nor the repeated channel is reported,
  // as the exact list of refusals below shows.
  EXPECT_EQ(second.nick, "me");
  EXPECT_TRUE(second.connect_at_start);
  EXPECT_THAT(list->refused,
              ::testing::UnorderedElementsAre(
                  HasSubstr("network.2.server.2: Host: a host name cannot hold blanks"),
                  HasSubstr("network.2.server.3: the port must be a number from 1 to 65535"),
                  "network.2.channels: &local: only channels starting with \"#\" are taken",
                  "network.2.nik: not a network setting",
                  "network.3.name: a network needs a name or a server",
                  HasSubstr("network.0.name: not a network line"),
                  HasSubstr("network.x.name: not a network line")));
}

TEST_F(NetworksTest, AFailedStoreHoldsForTheRun) {
  // A write limit below the file's size fails the copy the way a full disk
  // would.
  const std::string old = "network.1.name=Old\nnetwork.1.server.1=old.example/6667\nnotify=" +
                          std::string(4000, 'n') + "\n";
  write_file(old);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. Ignored, the signal lets the write past the
  // limit fail with EFBIG, an error the store can return.
  auto* old_handler = signal(SIGXFSZ, SIG_IGN);
  // Lowers the soft limit and leaves the hard one alone, since an ordinary process may raise the
  // soft limit again up to the hard one.
  struct rlimit low = saved;
  low.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  // The result is kept and checked after the limit and the handler are back; an ASSERT failing at
  // this point would leave the function with the low limit still in force for later tests.
  const int result = store_network_list({local()});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_NE(result, 0);
  // The old file must survive byte for byte: a failed store may not leave it cut short at 1024
  // bytes.
  EXPECT_EQ(file(), old);
  // The file still says Old, so this list can come from memory alone: the user's change works
  // until the program ends, though it could not be saved.
  EXPECT_EQ(network_list()->networks, std::vector<NetworkEntry>{local()});
}

TEST_F(NetworksTest, ANetworkIsCheckedBeforeItIsStored) {
  using F = NetworkRefusal::Field;
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(NetworkEntry&);
    F field;
    const char* text;
  };
  // The text leads from the outside in: for a server its address as it is stored, then the label
  // of the field, then for lists the item at fault, then the reason. Lengths sit just past the
  // limit, 506 bytes against 505 and "#" plus 50 letters making 51 characters against 50, so a
  // limit off by one would show.
  const Row rows[] = {
      {"no name", [](NetworkEntry& n) { n.name = "  "; }, F::name, "Name: a network needs a name"},
      {"no server", [](NetworkEntry& n) { n.servers.clear(); }, F::servers,
       "Servers: a network needs at least one server"},
      {"a host with a blank", [](NetworkEntry& n) { n.servers[1].host = "irc .example"; }, F::host,
       "irc .example/6667: Host: a host name cannot hold blanks, \"/\" or control characters"},
      {"a host with a control character", [](NetworkEntry& n) { n.servers[0].host = "a\x01"; },
       F::host, "a\x01/+6697: Host: a host name cannot hold blanks, \"/\" or control characters"},
      {"port 0", [](NetworkEntry& n) { n.servers[0].port = 0; }, F::port,
       "irc.libera.chat/+0: Port: the port must be a number from 1 to 65535"},
      {"a password past one PASS line",
       [](NetworkEntry& n) { n.servers[1].password = std::string(506, 'x'); }, F::password,
       "irc.eu.libera.chat/6667: Password: the password is too long: a server password can be at "
       "most 505 bytes (one PASS line)"},
      {"a nickname with a blank", [](NetworkEntry& n) { n.nick = "a b"; }, F::nick,
       "Nickname: a nickname cannot hold blanks, commas, \"!\", \"@\", \"*\", \"?\" or control "
       "characters"},
      {"an alternate starting with a digit", [](NetworkEntry& n) { n.alternates = {"ok", "9x"}; },
       F::alternates, "Alternates: 9x: a nickname cannot start with a digit, \"-\", \"#\" or \":\""},
      {"a SASL password without user", [](NetworkEntry& n) { n.sasl_user.clear(); }, F::sasl_user,
       "SASL user: a login needs the user as well as the password"},
      {"a SASL user without password", [](NetworkEntry& n) { n.sasl_password.clear(); },
       F::sasl_password, "SASL password: a login needs the password as well as the user"},
      {"a SASL password too long",
       [](NetworkEntry& n) { n.sasl_password = std::string(506, 'x'); }, F::sasl_password,
       "SASL password: a password can be at most 505 bytes"},
      {"a channel with a comma inside", [](NetworkEntry& n) { n.channels = {"#a:b"}; }, F::channels,
       "Channels: #a:b: the channel name holds a character a channel cannot have"},
      {"a channel past 50 characters",
       [](NetworkEntry& n) { n.channels = {"#" + std::string(50, 'c')}; }, F::channels,
       "Channels: #cccccccccccccccccccccccccccccccccccccccccccccccccc: the channel name is longer "
       "than 50 characters"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    NetworkEntry network = libera();
    row.change(network);
    // The check may change the network it is given: it puts the missing "#" before a channel, as
    // the case after this loop shows.
    const NetworkRefusal refused = network_refusal(network);
    EXPECT_EQ(refused.field, row.field);
    EXPECT_EQ(refused.text, row.text);
  }
  NetworkEntry fine = libera();
  fine.channels = {"zolvo", "#linux"};
  // A refusal converts to false when there is nothing to refuse.
  EXPECT_FALSE(network_refusal(fine));
  EXPECT_EQ(fine.channels, (std::vector<std::string>{"#zolvo", "#linux"}));

  std::vector<NetworkEntry> twice{libera(), local(), libera()};
  twice[2].name = "LIBERA.chat";
  int which = -1;
  // Names are compared without regard to case. The index counts from 0 and points at the later of
  // the two networks, so 2 and not 0; starting from -1 shows that it was really set.
  const NetworkRefusal refused = list_refusal(twice, &which);
  EXPECT_EQ(which, 2);
  EXPECT_EQ(refused.text, "Name: another network has this name");
}

}  // namespace
