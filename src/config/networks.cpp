/*
 * Turns the "network.N." lines of the settings file into a list of networks and back, and holds
 * the list in use. Reading first groups the keys by network number, then builds an entry from each
 * group; the older server settings are read only when no such key exists. What cannot be read is
 * left out and explained in the list's refused texts. The refusal functions judge entries by the
 * same server and channel rules, and network_lines writes the form the reader takes. The current
 * list is replaced whole under a mutex, so a reader keeps the list it was given.
 */
#include "config/networks.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "common/text.h"
#include "config/settings.h"
#include "core/startup.h"
#include "net/sockets.h"
#include "net/tls.h"
#include "protocol/connection.h"
#include "protocol/pass_line.h"

namespace {

// The dot belongs to the prefix: "network.1.name" without it leaves "1.name", which is where
// take_key starts.
constexpr std::string_view prefix = "network.";
// What a settings line holds (the reader cuts longer lines there).
constexpr std::size_t max_line = 511;
constexpr std::size_t max_name = 63;
// Stands in for an absent or empty "port" setting when the older settings are read.
constexpr int default_port = 6667;
// Network and server numbers read from the file: more than a person types.
constexpr long max_number = 9999;
// The line that stands for a list with no network at all, so that the
// older settings are not read into it again.
constexpr std::string_view empty_list_key = "network.list";

// ---- reading ----------------------------------------------------------------------

// The value of a key as a field holds it: absent and empty alike are "".
std::string value_of(const IniValues& values, const std::string& key) {
  // A value of exactly one blank counts as empty too.
  std::string v = values.find(key).value_or("");
  return v == " " ? std::string() : v;
}

// A value that may continue on a line of the key with "+" after it.
std::string long_value_of(const IniValues& values, const std::string& key) {
  // The two parts are joined with nothing between them, since add_long splits at a byte count and
  // not at a word. An absent second line adds nothing.
  return value_of(values, key) + value_of(values, key + "+");
}

// "17" of "17.rest"; nothing unless a plain number from 1 to max_number.
std::optional<long> leading_index(std::string_view s, std::string_view* rest) {
  // Five digits are enough to exceed max_number, so "12345" is refused, and the limit keeps strtol
  // far from overflow however long the run of digits is.
  std::size_t digits = 0;
  while (digits < s.size() && digits < 5 && s[digits] >= '0' && s[digits] <= '9') ++digits;
  // A leading zero is refused, so "01" cannot be a second spelling of network 1.
  if (digits == 0 || s[0] == '0') return std::nullopt;
  const long n = std::strtol(std::string(s.substr(0, digits)).c_str(), nullptr, 10);
  if (n > max_number) return std::nullopt;
  *rest = s.substr(digits);
  return n;
}

bool has_control(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Where char is signed, the bytes of UTF-8 text above 0x7F are negative and would count as
    // below 0x20 without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// One network's lines, as found: the key after "network.N." and its value.
struct FoundNetwork {
  // The map sorts by number, so server 2 comes before server 10 whatever the order of the lines,
  // and gaps in the numbering do no harm.
  std::map<long, std::string> servers;  // by number: "server.M"
  std::map<std::string, std::string> fields;
  std::vector<std::string> unknown;
};

// The fields a network line may name after "network.N.".
constexpr std::string_view field_names[] = {"name",      "nick",          "alternates",
                                            "sasl_user", "sasl_password", "channels",
                                            "connect_at_start"};

// Files one key under its network's number. Keys may come in any order, so nothing is judged here
// beyond the key's own form; make_network does that once all lines are gathered.
void take_key(const IniValues& values, std::string_view key, std::map<long, FoundNetwork>& found,
              std::vector<std::string>& refused) {
  if (key == empty_list_key) return;
  std::string_view rest = key.substr(prefix.size());
  const std::optional<long> n = leading_index(rest, &rest);
  // A number needs a dot and a field after it: "network.12" and "network.x.name" are both refused
  // here.
  if (!n || rest.empty() || rest[0] != '.') {
    refused.push_back(std::string(key) + ": not a network line (network.<number>.<field>)");
    return;
  }
  rest.remove_prefix(1);
  // Creates the network on its first key, even if that key proves unknown. A lone
  // "network.3.colour" is therefore reported twice: as an unknown setting and as a network without
  // a name or a server.
  FoundNetwork& network = found[*n];
  if (text::istarts_with(rest, "server.")) {
    std::string_view after = rest.substr(7);
    const std::optional<long> m = leading_index(after, &after);
    // Only a bare "server.M" is an address. Something like "server.2x" matches neither test, falls
    // through to the field names and ends up among the unknown keys.
    if (m && after.empty()) {
      network.servers[*m] = value_of(values, std::string(key));
      return;
    }
    // Its password (and a continuation of it) is read with the server.
    if (m && (after == ".password" || after == ".password+")) return;
  }
  const std::string field(rest);
  // The continuation is read together with "sasl_password"; without that first line it has no
  // effect.
  if (field == "sasl_password+") return;
  if (std::find(std::begin(field_names), std::end(field_names), field) != std::end(field_names)) {
    network.fields[field] = field == "sasl_password" ? long_value_of(values, std::string(key))
                                                     : value_of(values, std::string(key));
    return;
  }
  network.unknown.push_back(std::string(key));
}

// Channel names as the person would type them: a name without "#" gets
// one; a name no channel can have is left out (and said).
std::vector<std::string> read_channels(std::string_view text, const std::string& key,
                                       std::vector<std::string>& refused) {
  std::vector<std::string> channels;
  // Each name is a copy because channel_refusal may change it, such as by adding the "#"; the
  // message shows the name as it was typed.
  for (std::string channel : field_words(text)) {
    const std::string shown = channel;
    if (const std::string why = startup::channel_refusal(channel); !why.empty()) {
      refused.push_back(key + ": " + text::cut(shown, 60) + ": " + why);
      continue;
    }
    // Compared after that change, so "linux #linux" gives one channel.
    if (std::find(channels.begin(), channels.end(), channel) == channels.end())
      channels.push_back(channel);
  }
  return channels;
}

std::vector<std::string> nick_words(std::string_view text) {
  std::vector<std::string> nicks;
  // A nickname that is too long is cut when read from the file, while nick_refusal turns it down
  // when an entry is checked.
  for (const std::string& w : field_words(text)) nicks.push_back(text::cut(w, text::name_cap));
  return nicks;
}

// Builds one entry from its gathered lines. A bad line costs only its own server, channel or
// field; the whole network is dropped only when it has neither a usable name nor a readable
// server.
std::optional<NetworkEntry> make_network(const IniValues& values, long n,
                                         const FoundNetwork& found,
                                         std::vector<std::string>& refused) {
  const std::string base = std::string(prefix) + std::to_string(n) + ".";
  for (const std::string& key : found.unknown) refused.push_back(key + ": not a network setting");
  NetworkEntry network;
  for (const auto& [m, text] : found.servers) {
    const std::string key = base + "server." + std::to_string(m);
    NetworkServer server;
    std::string why;
    if (!parse_server_text(text, &server, &why)) {
      refused.push_back(key + ": " + why);
      continue;
    }
    // The password has a line of its own and is looked up by the server's number, so it is read
    // only for a server whose address was accepted.
    server.password = long_value_of(values, key + ".password");
    network.servers.push_back(std::move(server));
  }
  const auto field = [&found](const char* name) {
    const auto at = found.fields.find(name);
    return at == found.fields.end() ? std::string() : at->second;
  };
  network.name = text::cut(field("name"), max_name);
  // A name with control characters is treated like a missing one: the first readable server's host
  // takes its place.
  if (network.name.empty() || has_control(network.name)) {
    if (network.servers.empty()) {
      refused.push_back(base + "name: a network needs a name or a server");
      return std::nullopt;
    }
    network.name = network.servers.front().host;
  }
  const std::vector<std::string> nick = nick_words(field("nick"));
  if (!nick.empty()) network.nick = nick.front();
  network.alternates = nick_words(field("alternates"));
  network.sasl_user = field("sasl_user");
  network.sasl_password = field("sasl_password");
  network.channels = read_channels(field("channels"), base + "channels", refused);
  // "yes" counts in upper or lower case; an absent field or another word means no.
  network.connect_at_start = text::iequals(field("connect_at_start"), "yes");
  return network;
}

// Two networks of one name would be one to the person: the later gets a
// number.
void make_names_unique(std::vector<NetworkEntry>& networks) {
  for (std::size_t i = 0; i < networks.size(); ++i)
    for (int k = 2;; ++k) {
      // Looks only at the entries before this one, so the first holder keeps its name: "oftc" and
      // "OFTC" become "oftc" and "OFTC (2)". The new name is tested again, as it may be taken too.
      const bool taken = std::any_of(networks.begin(), networks.begin() + long(i),
                                     [&](const NetworkEntry& other) {
                                       return text::iequals(other.name, networks[i].name);
                                     });
      if (!taken) break;
      // The name is cut to 59 bytes first, so that with the four of " (2)" it still fits the 63 of
      // max_name.
      networks[i].name = text::cut(networks[i].name, max_name - 4) + " (" + std::to_string(k) + ")";
    }
}

// Works in two passes, because the lines of one network may be scattered through the file. The map
// then gives the networks in the order of their numbers.
std::vector<NetworkEntry> read_stored(const IniValues& values, std::vector<std::string>& refused) {
  std::map<long, FoundNetwork> found;
  for (const std::string& key : values.keys_starting(prefix))
    take_key(values, key, found, refused);
  std::vector<NetworkEntry> networks;
  for (const auto& [n, lines] : found)
    if (std::optional<NetworkEntry> network = make_network(values, n, lines, refused))
      networks.push_back(std::move(*network));
  make_names_unique(networks);
  return networks;
}

// ---- the older settings -----------------------------------------------------------

// A server entry ("[nick@]host[:port[:password]]") as a listed server;
// `port` is the "port" setting, for an entry without one.
std::optional<NetworkServer> server_of_entry(const ServerEntry& entry, const std::string& port,
                                             std::string* why) {
  // A port in the entry wins over the "port" setting. The same text decides about TLS, so a
  // setting that asks for TLS does so for each entry without a port of its own.
  const std::string port_text = entry.has_port ? entry.port : port;
  const std::uint16_t number = net::port_number(port_text);
  if (entry.host.empty()) {
    *why = "an entry without a host";
    return std::nullopt;
  }
  // Zero is the answer for text that is no usable port.
  if (number == 0) {
    *why = text::cut(entry.host, text::host_cap) + ": " + text::cut(port_text, 8) +
           " is not a port from 1 to 65535";
    return std::nullopt;
  }
  return NetworkServer{entry.host, number, port_wants_tls(port_text), entry.password};
}

// Builds the list from the settings that came before the "network." lines. "auto_connect_servers"
// is taken alone when it holds an entry, otherwise "server" is; the two are never mixed. Each
// entry becomes a network named after its host, or joins one already made.
std::vector<NetworkEntry> read_older(const IniValues& values, bool server_line_cut,
                                     std::vector<std::string>& refused) {
  const auto words = [&values](const char* key) {
    std::vector<std::string> list;
    const std::string v = value_of(values, key);
    std::string_view rest = v;
    for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest))
      list.emplace_back(w);
    return list;
  };
  std::vector<std::string> entries = words("auto_connect_servers");
  const bool from_auto = !entries.empty();
  const char* key = from_auto ? "auto_connect_servers" : "server";
  if (!from_auto) entries = words("server");
  const std::string port = value_of(values, "port").empty() ? std::to_string(default_port)
                                                            : value_of(values, "port");
  const bool auto_connect = values.yes("auto_connect");
  const std::string sasl_user = value_of(values, "sasl_user");
  const std::string sasl_password = value_of(values, "sasl_password");

  std::vector<NetworkEntry> networks;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const NamedEntry named = split_entry_nick(entries[i]);
    const ServerEntry entry = split_server_entry(named.entry);
    // The last entry of a line cut short has lost part of its password.
    if (!from_auto && server_line_cut && i + 1 == entries.size() && !entry.password.empty()) {
      refused.push_back(std::string(key) + ": " + text::cut(entry.host, text::host_cap) +
                        ": its password is cut short (a settings line holds 511 characters)");
      continue;
    }
    std::string why;
    const std::optional<NetworkServer> server = server_of_entry(entry, port, &why);
    if (!server) {
      refused.push_back(std::string(key) + ": " + why);
      continue;
    }
    // Entries of one host are one network's servers.
    const auto same = std::find_if(networks.begin(), networks.end(), [&](const NetworkEntry& n) {
      // Host and nickname must both match. Two entries for one host with different ports make one
      // network with two servers, but a different nickname makes a second network, which
      // make_names_unique then numbers. The host is cut as the name was, or a long one would never
      // match.
      return text::iequals(n.name, text::cut(server->host, max_name)) && n.nick == named.nick;
    });
    if (same != networks.end()) {
      // An entry repeated exactly adds no second server.
      if (std::find(same->servers.begin(), same->servers.end(), *server) == same->servers.end())
        same->servers.push_back(*server);
      continue;
    }
    NetworkEntry network;
    network.name = text::cut(server->host, max_name);
    network.servers.push_back(*server);
    network.nick = named.nick;
    network.sasl_user = sasl_user;
    network.sasl_password = sasl_password;
    // At start, every entry of auto_connect_servers connects, or the first
    // of the server list.
    network.connect_at_start = auto_connect && (from_auto || networks.empty());
    networks.push_back(std::move(network));
  }
  make_names_unique(networks);
  return networks;
}

// ---- writing ----------------------------------------------------------------------

// key=value, or two lines when the value is longer than one holds.
void add_long(std::vector<std::pair<std::string, std::string>>& lines, const std::string& key,
              const std::string& value) {
  // The line also holds the key and the "=". For "network.1.sasl_password", 23 bytes, 511 - 23 - 1
  // leaves room for 487.
  const std::size_t room = max_line - key.size() - 1;
  if (value.size() <= room) {
    lines.emplace_back(key, value);
    return;
  }
  lines.emplace_back(key, value.substr(0, room));
  // The "+" takes one byte more, which leaves 486 for that key. Two lines thus hold 973 bytes, and
  // what goes beyond them is not written.
  lines.emplace_back(key + "+", value.substr(room, max_line - key.size() - 2));
}

// field_words splits this text again on reading, so a word must hold no blank or comma;
// nick_refusal sees to that for nicknames.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string field_text(std::string_view label, const std::string& why) {
  return std::string(label) + ": " + why;
}

// A server of -1 means the refusal concerns no particular server; network_refusal fills in the
// index when one is at fault.
NetworkRefusal refuse(NetworkRefusal::Field field, std::string text, int server = -1) {
  return NetworkRefusal{field, server, std::move(text)};
}

// A nickname as the server takes it in one NICK word.
std::string nick_refusal(std::string_view nick) {
  // Counts bytes, not letters. An empty nickname passes all the tests here, since a network may go
  // without one of its own.
  if (nick.size() > text::name_cap) return "a nickname has at most 31 characters";
  if (has_control(nick) || nick.find_first_of(" ,!@*?") != std::string_view::npos)
    return "a nickname cannot hold blanks, commas, \"!\", \"@\", \"*\", \"?\" or control "
           "characters";
  if (!nick.empty() && (nick[0] == '#' || nick[0] == ':' || (nick[0] >= '0' && nick[0] <= '9') ||
                        nick[0] == '-'))
    return "a nickname cannot start with a digit, \"-\", \"#\" or \":\"";
  return {};
}

}  // namespace

std::vector<std::string> field_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '\t') {
      // A run of separators makes no empty words: "a, b" gives "a" and "b".
      if (!word.empty()) words.push_back(std::move(word));
      // After the move the string's content is unspecified, so it must be cleared before the next
      // word is built in it.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Gives the form parse_server_text reads, such as "irc.example.net/+6697". The "/" keeps the port
// apart from the colons of an IPv6 address. The password is left out, so the text can be shown in
// messages.
std::string server_text(const NetworkServer& server) {
  return server.host + "/" + (server.tls ? "+" : "") + std::to_string(server.port);
}

// Fills *server only on success and *why only on failure. "irc.example.net/+6697" gives that host,
// TLS and port 6697.
bool parse_server_text(std::string_view text, NetworkServer* server, std::string* why) {
  NetworkServer parsed;
  // The last "/" parts host and port. In "a/b/6667" the host is therefore "a/b", which
  // server_refusal turns down. Without a "/" the whole text is the host, and the port and TLS keep
  // the defaults of NetworkServer.
  const std::size_t slash = text.rfind('/');
  parsed.host = std::string(text.substr(0, slash));
  if (slash != std::string_view::npos) {
    std::string_view port = text.substr(slash + 1);
    parsed.tls = !port.empty() && port[0] == '+';
    parsed.port = net::port_number(port);
    if (parsed.port == 0) {
      *why = "the port must be a number from 1 to 65535 (\"+\" in front for TLS)";
      return false;
    }
  }
  if (const NetworkRefusal refused = server_refusal(parsed)) {
    *why = refused.text;
    return false;
  }
  *server = std::move(parsed);
  return true;
}

// Reports the first rule broken, in the order host, port, password. An empty refusal means the
// server is accepted and counts as false in a condition.
NetworkRefusal server_refusal(const NetworkServer& server) {
  using F = NetworkRefusal::Field;
  if (server.host.empty()) return refuse(F::host, "Host: a server needs a host name or address");
  if (server.host.size() > text::host_cap)
    return refuse(F::host, "Host: a host name has at most 255 characters");
  if (server.host.find_first_of(" /") != std::string::npos || has_control(server.host))
    return refuse(F::host, "Host: a host name cannot hold blanks, \"/\" or control characters");
  if (server.port < 1 || server.port > 65535)
    return refuse(F::port, "Port: the port must be a number from 1 to 65535");
  if (const std::string why = password_refusal(server.password); !why.empty())
    return refuse(F::password, field_text("Password", why));
  if (has_control(server.password))
    return refuse(F::password, "Password: a password cannot hold control characters");
  return {};
}

// Stops at the first rule broken. The entry is not const because channel_refusal may rewrite the
// channel names, so a caller should store the entry as it is after this call.
NetworkRefusal network_refusal(NetworkEntry& network) {
  using F = NetworkRefusal::Field;
  if (text::skip_blanks(network.name).empty())
    return refuse(F::name, "Name: a network needs a name");
  if (network.name.size() > max_name || has_control(network.name))
    return refuse(F::name, "Name: at most 63 characters, no control characters");
  if (network.servers.empty())
    return refuse(F::servers, "Servers: a network needs at least one server");
  for (std::size_t i = 0; i < network.servers.size(); ++i)
    if (NetworkRefusal refused = server_refusal(network.servers[i])) {
      refused.server = int(i);
      // The address goes in front, at most 80 bytes of it, because a network can have several
      // servers. The field stays the one server_refusal named.
      refused.text = server_text(network.servers[i]).substr(0, 80) + ": " + refused.text;
      return refused;
    }
  if (const std::string why = nick_refusal(network.nick); !why.empty())
    return refuse(F::nick, field_text("Nickname", why));
  for (const std::string& alternate : network.alternates)
    if (const std::string why = nick_refusal(alternate); !why.empty())
      return refuse(F::alternates, field_text("Alternates", text::cut(alternate, 40) + ": " + why));
  if (has_control(network.sasl_user) || network.sasl_user.size() > 255)
    return refuse(F::sasl_user, "SASL user: at most 255 characters, no control characters");
  // A login is both parts or neither: the empty one of the two is the field reported.
  if (network.sasl_user.empty() != network.sasl_password.empty())
    return network.sasl_user.empty()
               ? refuse(F::sasl_user, "SASL user: a login needs the user as well as the password")
               : refuse(F::sasl_password,
                        "SASL password: a login needs the password as well as the user");
  if (network.sasl_password.size() > pass_password_max)
    return refuse(F::sasl_password,
                  text::format("SASL password: a password can be at most %zu bytes",
                               pass_password_max));
  if (has_control(network.sasl_password))
    return refuse(F::sasl_password, "SASL password: a password cannot hold control characters");
  for (std::string& channel : network.channels) {
    const std::string typed = channel;
    if (const std::string why = startup::channel_refusal(channel); !why.empty())
      return refuse(F::channels, field_text("Channels", text::cut(typed, 60) + ": " + why));
  }
  return {};
}

// On a refusal *which is the index of the network at fault; it is -1 when the whole list passes.
// As with network_refusal, channel names may be rewritten on the way.
NetworkRefusal list_refusal(std::vector<NetworkEntry>& networks, int* which) {
  for (std::size_t i = 0; i < networks.size(); ++i) {
    *which = int(i);
    if (NetworkRefusal refused = network_refusal(networks[i])) return refused;
    // Only earlier networks are compared, so of two with one name the later is reported.
    for (std::size_t k = 0; k < i; ++k)
      if (text::iequals(networks[k].name, networks[i].name))
        return refuse(NetworkRefusal::Field::name, "Name: another network has this name");
  }
  *which = -1;
  return {};
}

NetworkList read_network_list(const IniValues& values, bool server_line_cut) {
  NetworkList list;
  // Runs before the choice between the two forms; with no "network." key it finds nothing and adds
  // no refusals, so the older settings start with an empty report.
  list.networks = read_stored(values, list.refused);
  // Any network line makes the list the stored one, even when nothing in
  // it could be read: the older lines are what an older version reads.
  list.stored = !values.keys_starting(prefix).empty();
  if (!list.stored) list.networks = read_older(values, server_line_cut, list.refused);
  return list;
}

// Numbers networks and servers from 1 in list order, which closes any gaps the file had. Empty
// optional fields get no line, since an absent key reads back as empty.
std::vector<std::pair<std::string, std::string>> network_lines(
    const std::vector<NetworkEntry>& networks) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (std::size_t i = 0; i < networks.size(); ++i) {
    const NetworkEntry& network = networks[i];
    const std::string base = std::string(prefix) + std::to_string(i + 1) + ".";
    lines.emplace_back(base + "name", network.name);
    for (std::size_t k = 0; k < network.servers.size(); ++k) {
      const std::string key = base + "server." + std::to_string(k + 1);
      lines.emplace_back(key, server_text(network.servers[k]));
      if (!network.servers[k].password.empty())
        add_long(lines, key + ".password", network.servers[k].password);
    }
    if (!network.nick.empty()) lines.emplace_back(base + "nick", network.nick);
    if (!network.alternates.empty())
      lines.emplace_back(base + "alternates", joined(network.alternates));
    if (!network.sasl_user.empty()) lines.emplace_back(base + "sasl_user", network.sasl_user);
    if (!network.sasl_password.empty())
      add_long(lines, base + "sasl_password", network.sasl_password);
    if (!network.channels.empty()) lines.emplace_back(base + "channels", joined(network.channels));
    lines.emplace_back(base + "connect_at_start", network.connect_at_start ? "yes" : "no");
  }
  // Only the key matters: take_key skips it without reading the value, yet its prefix makes
  // read_network_list treat the list as stored. Without this line, removing the last network would
  // bring the older settings back.
  if (lines.empty()) lines.emplace_back(empty_list_key, "empty");
  return lines;
}

bool is_network_key(std::string_view key) { return text::istarts_with(key, prefix); }

bool is_network_password_key(std::string_view key) {
  if (!is_network_key(key)) return false;
  // The second half of a split password is just as secret, so "network.1.sasl_password+" must
  // match as well.
  if (!key.empty() && key.back() == '+') key.remove_suffix(1);
  constexpr std::string_view password = "password";
  return key.size() >= password.size() &&
         text::iequals(key.substr(key.size() - password.size()), password);
}

// True for the keys that read_network_list builds its result from. The older names are those
// read_older looks up, so a setting added there belongs in this table too.
bool network_list_follows(std::string_view key) {
  constexpr std::string_view older[] = {"server",    "port",          "auto_connect_servers",
                                        "sasl_user", "sasl_password", "auto_connect"};
  return is_network_key(key) ||
         std::any_of(std::begin(older), std::end(older),
                     [key](std::string_view k) { return text::iequals(k, key); });
}

void refresh_network_list(const IniValues& values) {
  const bool cut = values.find("server").has_value() && setting_line_cut("server");
  // The list is built before the lock is taken, so readers wait only while the pointer is
  // exchanged.
  auto list = std::make_shared<const NetworkList>(read_network_list(values, cut));
  Settings::Networks& networks = settings().networks;
  std::lock_guard lock(networks.mutex);
  networks.list = std::move(list);
}

std::shared_ptr<const NetworkList> network_list() {
  Settings::Networks& networks = settings().networks;
  std::lock_guard lock(networks.mutex);
  // Before the first refresh this puts an empty list in place, so callers need no test for null.
  if (!networks.list) networks.list = std::make_shared<const NetworkList>();
  return networks.list;
}

std::shared_ptr<const NetworkEntry> network_named(std::string_view name) {
  // The pointer returned for a match shares ownership of the whole list, so the entry stays valid
  // after a refresh has replaced that list. With no match the answer is null.
  const std::shared_ptr<const NetworkList> list = network_list();
  for (const NetworkEntry& network : list->networks)
    if (text::iequals(network.name, name))
      return std::shared_ptr<const NetworkEntry>(list, &network);
  return nullptr;
}

// Checks nothing itself and does not touch the list in memory: entries should have passed
// list_refusal before, and network_list shows the change only after refresh_network_list has run.
int store_network_list(const std::vector<NetworkEntry>& networks) {
  return write_ini_lines(prefix, network_lines(networks));
}
