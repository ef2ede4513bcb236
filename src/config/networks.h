#pragma once
// The network list: per network its servers, the nickname and alternates
// to use there, a SASL login, the channels to join and whether it connects
// at start. Kept in "zolvo.ini" as lines of their own, one value each:
//
//   network.1.name=Libera.Chat
//   network.1.server.1=irc.libera.chat/+6697     host/port, "+" for TLS
//   network.1.server.1.password=secret           a server password
//   network.1.nick=me
//   network.1.alternates=me_ me__
//   network.1.sasl_user=me
//   network.1.sasl_password=secret
//   network.1.channels=#zolvo #linux
//   network.1.connect_at_start=yes
//
// A settings line holds 511 characters; a password longer than its line
// leaves continues on a line of the same key with "+" after it
// ("network.1.sasl_password+=..."). A "/" never stands in a host, so an
// IPv6 address needs no brackets ("::1/6667"). A list without any network
// is the one line "network.list=empty".
//
// A file without network lines has its list made, in memory, from the older
// settings: one network per "auto_connect_servers" entry ("nick@" naming its
// nickname), else one per "server" entry, each with the "sasl_user" login;
// those connect at start as "auto_connect" says. Storing the list writes
// network lines and leaves those older lines as they are (an older version
// still reads them); from then on the network lines are the list.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IniValues;

struct NetworkServer {
  std::string host;
  int port = 6667;
  bool tls = false;
  std::string password;
  bool operator==(const NetworkServer&) const = default;
};

struct NetworkEntry {
  std::string name;
  std::vector<NetworkServer> servers;
  std::string nick;                     // empty: the "nickname" setting
  std::vector<std::string> alternates;  // tried in turn while the nickname is taken
  std::string sasl_user, sasl_password;
  std::vector<std::string> channels;
  bool connect_at_start = false;
  bool operator==(const NetworkEntry&) const = default;
};

struct NetworkList {
  std::vector<NetworkEntry> networks;
  // Read from network lines; false: made from the older settings.
  bool stored = false;
  // Lines that could not be read ("network.2.server.1: ..."): the list
  // leaves them out, and storing it drops them.
  std::vector<std::string> refused;
};

// The list the settings file gives. `server_line_cut`: the "server" line is
// longer than a settings line, so its last entry is cut short.
NetworkList read_network_list(const IniValues& values, bool server_line_cut = false);

// The lines that store `networks`, in order, numbered from 1.
std::vector<std::pair<std::string, std::string>> network_lines(
    const std::vector<NetworkEntry>& networks);

// Whether a settings key is one of the network lines (case ignored).
bool is_network_key(std::string_view key);
// Whether it holds a password (a server's or a SASL login's).
bool is_network_password_key(std::string_view key);

// Why a network cannot be stored: which field and what is wrong with it.
struct NetworkRefusal {
  enum class Field { none, name, servers, host, port, password, nick, alternates, sasl_user,
                     sasl_password, channels };
  Field field = Field::none;
  int server = -1;   // the server it is about, for host, port and password
  std::string text;  // "Channels: the channel name is longer than 50 characters"
  explicit operator bool() const { return field != Field::none; }
};
// Checks one server as the server dialog takes it.
NetworkRefusal server_refusal(const NetworkServer& server);
// Checks a whole network; channel names are normalised ("zolvo" becomes
// "#zolvo") as they pass.
NetworkRefusal network_refusal(NetworkEntry& network);
// Checks the list: each network, and no name twice (case ignored).
NetworkRefusal list_refusal(std::vector<NetworkEntry>& networks, int* which);

// Words of a field the person typed: blank- or comma-separated.
std::vector<std::string> field_words(std::string_view text);
// "irc.libera.chat/+6697" and back.
std::string server_text(const NetworkServer& server);
bool parse_server_text(std::string_view text, NetworkServer* server, std::string* why);

// The list the program runs with (any thread): made from the settings at
// start and whenever a network line or one of the older lines changes.
std::shared_ptr<const NetworkList> network_list();
// Whether the list follows a changed key: a network line or one of the
// older settings it is made from.
bool network_list_follows(std::string_view key);
// Makes the list anew from `values` (the settings code calls it when the
// snapshot changes).
void refresh_network_list(const IniValues& values);
// The network of that name (case ignored), or nullptr.
std::shared_ptr<const NetworkEntry> network_named(std::string_view name);

// Stores the list in one rewrite of the settings file (network lines
// replaced whole; the other lines kept) and swaps the snapshot; 0 on
// success, else nonzero with the list holding for the rest of the run
// (last_store_failure() says why).
int store_network_list(const std::vector<NetworkEntry>& networks);
