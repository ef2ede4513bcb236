#include "core/startup.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "config/settings.h"
#include "core/client.h"
#include "core/session.h"
#include "protocol/connection.h"
#include "windows/registry.h"

// Built from data/zolvo.ini (shipped_settings.cpp in the build folder).
extern const char* const zolvo_builtin_settings;

namespace startup {

namespace {

constexpr std::size_t max_url = 512;
// The DNS limits: 253 characters for the whole name, dots included, and 63 for one label.
constexpr std::size_t max_host = 253;
constexpr std::size_t max_label = 63;
constexpr std::size_t max_channel = 50;  // RFC 2812, the "#" included
constexpr const char* settings_name = "zolvo.ini";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only s is lowered, so prefix must be given in lower case or it can never match.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(s[i]) != prefix[i]) return false;
  return true;
}

// Returns false so that a caller can store the reason and give up in one statement. A null why
// drops the reason.
bool fail(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// The same as fail for functions that return an optional address.
std::optional<IrcUrl> refuse(std::string* why, std::string reason) {
  fail(why, std::move(reason));
  return std::nullopt;
}

// A host name (labels of letters, digits and "-", not starting or ending
// with "-") or, when every label is a number, a dotted IPv4 address.
bool valid_host_name(std::string_view host) {
  if (host.empty() || host.size() > max_host) return false;
  bool all_numeric = true;
  std::size_t start = 0;
  // The bound is <= so that a final dot is seen: "host." leaves start at the size, the label there
  // is empty, and the name is refused. Without a final dot, start ends one past the size and the
  // loop stops.
  while (start <= host.size()) {
    std::size_t dot = host.find('.', start);
    if (dot == std::string_view::npos) dot = host.size();
    const std::string_view label = host.substr(start, dot - start);
    if (label.empty() || label.size() > max_label) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!is_alpha(c) && !is_digit(c) && c != '-') return false;
      // A single letter or "-" anywhere makes the host a name, so "10.example" is not held to the
      // IPv4 form.
      if (!is_digit(c)) all_numeric = false;
    }
    start = dot + 1;
  }
  if (all_numeric) {
    in_addr a{};
    return ::inet_pton(AF_INET, std::string(host).c_str(), &a) == 1;
  }
  return true;
}

// Takes either case and returns -1 for a character that is no hex digit, which the caller must
// check before computing with it.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Login names become nicknames and user ids as scripts/run-local makes them.
std::string nick_from_login(std::string_view login) {
  std::string nick;
  for (char c : login)
    if (is_alpha(c) || is_digit(c) || c == '_' || c == '-') nick += c;
  // A nickname cannot start with a digit or "-", so the leading ones go: "42-bob" becomes "bob".
  // At most 15 characters are kept, and a login with nothing usable gives "zolvo".
  const std::size_t first = nick.find_first_not_of("0123456789-");
  nick = first == std::string::npos ? std::string() : nick.substr(first, 15);
  return nick.empty() ? "zolvo" : nick;
}

// Stricter than the nickname: letters and digits only, the first 10 of them, so "j.smith-1985x"
// becomes "jsmith1985". A leading digit may stay.
std::string userid_from_login(std::string_view login) {
  std::string id;
  for (char c : login)
    if ((is_alpha(c) || is_digit(c)) && id.size() < 10) id += c;
  return id.empty() ? "zolvo" : id;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // The search goes on after the inserted text, so a replacement that contains the marker cannot
  // loop forever. from must not be empty.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// The password database comes first and the environment is only the fallback. The result may be
// empty, which the nickname and user id helpers turn into "zolvo".
std::string login_name() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
    return pw->pw_name;
  for (const char* var : {"USER", "LOGNAME"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return {};
}

std::string passwd_home() {
  const passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? std::string(pw->pw_dir) : std::string();
}

std::string current_folder() {
  // With a null buffer getcwd allocates the result itself, so it is freed here. On failure the
  // folder is empty.
  char* here = ::getcwd(nullptr, 0);
  std::string folder = here ? here : "";
  std::free(here);
  return folder;
}

// Resolves symbolic links and dots. The path must exist, otherwise the result is empty.
std::string real_path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string out = real ? real : "";
  std::free(real);
  return out;
}

bool is_regular_file(const char* path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts as one.
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of the running program.
std::string program_folder() {
  const std::string exe = real_path("/proc/self/exe");
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// mkdir -p with mode 0700 for what it makes.
bool make_folders(const std::string& folder, std::string* why) {
  std::size_t pos = 0;
  do {
    // Searching from pos + 1 steps over the leading "/". For "/home/bob/.config" the parts are
    // "/home", "/home/bob" and, once no slash is left, the whole path.
    pos = folder.find('/', pos + 1);
    const std::string part = folder.substr(0, pos);
    if (part.empty()) continue;
    // EEXIST is the normal case for the upper folders. It is also what a plain file of that name
    // gives, so the stat after the loop checks that the end result is a folder.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return fail(why, "cannot make the folder " + part + ": " + std::strerror(errno));
  } while (pos != std::string::npos);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(why, folder + " is not a folder");
  return true;
}

}  // namespace

// Matches without the slashes, so a mistyped "irc:host" is still treated as an address and gets
// its refusal from parse_irc_url.
bool looks_like_irc_url(std::string_view word) {
  return starts_with_nocase(word, "irc:") || starts_with_nocase(word, "ircs:");
}

std::optional<IrcUrl> parse_irc_url(std::string_view text, std::string* why) {
  IrcUrl url;
  if (text.size() > max_url) return refuse(why, "the address is too long");
  // Runs before anything is taken apart, so the refusals below that quote the host quote printable
  // ASCII only. Escapes are still encoded here, which is why the decoded channel is checked again.
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F)
      return refuse(why, "the address holds a blank, control or non-ASCII character");
  }
  std::string_view rest;
  if (starts_with_nocase(text, "irc://")) {
    rest = text.substr(6);
  } else if (starts_with_nocase(text, "ircs://")) {
    rest = text.substr(7);
    url.tls = true;
  } else {
    return refuse(why, "not an irc:// or ircs:// address");
  }
  // The scheme's default, kept unless the address gives a port of its own.
  url.port = url.tls ? 6697 : 6667;

  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  if (authority.find('@') != std::string_view::npos)
    return refuse(why, "a user name or password in the address is not taken");
  // Looked for in the path too, so a channel with a "?" in its name has to be written with "%3F".
  if (rest.find('?') != std::string_view::npos)
    return refuse(why, "a query (\"?\") in the address is not taken");

  // The host: a name, a dotted address, or an IPv6 address in brackets.
  std::string_view port;
  bool has_port = false;
  // The brackets keep the colons of an IPv6 address apart from the one before the port. The host
  // is stored without them.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return refuse(why, "an IPv6 address without its \"]\"");
    url.host = std::string(authority.substr(1, close - 1));
    in6_addr a{};
    if (::inet_pton(AF_INET6, url.host.c_str(), &a) != 1)
      return refuse(why, "not an IPv6 address: " + url.host);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return refuse(why, "text after the IPv6 address");
      port = after.substr(1);
      has_port = true;
    }
  } else {
    // The first colon ends the host. A second one lands in the port text and fails the digit
    // check, and a bare "::1" leaves the host empty.
    const std::size_t colon = authority.find(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      has_port = true;
    }
    if (url.host.empty()) return refuse(why, "the address names no server");
    if (!valid_host_name(url.host))
      return refuse(why, "not a server name or address: " + url.host);
  }
  if (has_port) {
    // Five digits at most keep the sum below within 99999, so it cannot overflow before the range
    // check. "host:" with nothing after the colon is refused rather than given the default.
    if (port.empty() || port.size() > 5)
      return refuse(why, "the port must be a number from 1 to 65535");
    int value = 0;
    for (char c : port) {
      if (!is_digit(c)) return refuse(why, "the port must be a number from 1 to 65535");
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
      return refuse(why, "the port must be a number from 1 to 65535");
    url.port = value;
  }

  // The channel: "#chan", "%23chan" or "chan".
  if (path.empty()) return url;
  std::string channel;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      channel += path[i];
      continue;
    }
    // Both hex digits must be present: in "%2" the index 0 + 2 reaches the size 2, and reading on
    // would pass the end.
    if (i + 2 >= path.size()) return refuse(why, "a broken %-escape in the channel");
    const int h = hex_value(path[i + 1]), l = hex_value(path[i + 2]);
    if (h < 0 || l < 0) return refuse(why, "a broken %-escape in the channel");
    // "%23" gives 2 * 16 + 3 = 35, which is "#".
    channel += char(h * 16 + l);
    i += 2;
  }
  if (channel.empty()) return url;
  // Adds a missing "#" to channel itself, so the name stored below is the completed one.
  if (std::string reason = channel_refusal(channel); !reason.empty())
    return refuse(why, std::move(reason));
  url.channel = std::move(channel);
  return url;
}

// Changes its argument: the "#" is put in before the later checks, so a name refused by them may
// come back with it added.
std::string channel_refusal(std::string& channel) {
  if (!channel.empty() &&
      (channel.front() == '&' || channel.front() == '+' || channel.front() == '!'))
    return "only channels starting with \"#\" are taken";
  if (channel.empty() || channel.front() != '#') channel.insert(channel.begin(), '#');
  // An empty name has become "#" by now, so both "" and "#" end here.
  if (channel.size() < 2) return "the channel has no name";
  // The "#" counts, which leaves 49 characters for the rest of the name.
  if (channel.size() > max_channel) return "the channel name is longer than 50 characters";
  // Bytes are compared unsigned, since a signed char above 0x7F would be negative and be taken for
  // a control character.
  for (char c : channel) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == ',' || c == ':' || c == '/')
      return "the channel name holds a character a channel cannot have";
  }
  return {};
}

std::string port_text(const IrcUrl& url) {
  return (url.tls ? "+" : "") + std::to_string(url.port);
}

std::string config_folder(const char* xdg_config_home, const char* home,
                          const std::string& passwd_home) {
  // XDG_CONFIG_HOME counts only as an absolute path; a relative value is ignored.
  if (xdg_config_home && xdg_config_home[0] == '/') return std::string(xdg_config_home) + "/zolvo";
  // A relative HOME is passed over like an unset one, and the password database's folder takes its
  // place.
  std::string base = home && home[0] == '/' ? std::string(home) : passwd_home;
  if (base.empty() || base[0] != '/') return {};
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Trailing slashes are gone by now except for the root itself, which is dropped here so that "/"
  // gives "/.config/zolvo" and not "//.config/zolvo".
  return (base == "/" ? std::string() : base) + "/.config/zolvo";
}

// The order is the rule: -d wins over a settings file in the start folder, and that wins over the
// configuration folder.
FolderChoice choose_folder(bool home_given, bool start_has_settings,
                           const std::string& start_folder, const std::string& config) {
  if (home_given) return {FolderReason::given, {}};
  if (start_has_settings) return {FolderReason::start_folder, start_folder};
  return {FolderReason::config, config};
}

// The nickname put in first holds only letters, digits, "_" and "-", so it cannot form a new
// marker for the second pass.
std::string fill_identity(std::string_view shipped, std::string_view login) {
  std::string out(shipped);
  replace_all(out, "@NICK@", nick_from_login(login));
  replace_all(out, "@USERID@", userid_from_login(login));
  return out;
}

std::string shipped_settings() {
  const std::string bin = program_folder();
  if (!bin.empty()) {
    std::ifstream in(bin + "/" ZOLVO_DATA_FROM_BIN "/zolvo.ini", std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      // An installed copy that is empty or yields nothing falls through to the built-in text.
      if (!text.str().empty()) return text.str();
    }
  }
  return zolvo_builtin_settings;
}

bool prepare_folder(const std::string& folder, const std::string& settings, bool* made,
                    std::string* why) {
  *made = false;
  if (!make_folders(folder, why)) return false;
  const std::string file = folder + "/" + settings_name;
  struct stat st {};
  // Settings that are already there are never overwritten: success is returned with *made still
  // false.
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(why, file + " is not a file");
    return true;
  }
  // O_EXCL makes the call fail if the name has appeared since the stat, so another start's file is
  // not overwritten. A dangling symbolic link, which stat reports as missing, fails here as well.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(why, "cannot write " + file + ": " + std::strerror(errno));
  std::size_t done = 0;
  // write may take only part of the text, so done counts what has gone out and the loop sends the
  // rest.
  while (done < settings.size()) {
    const ssize_t n = ::write(fd, settings.data() + done, settings.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first because close and unlink may change errno. The partial file is removed, or the
      // next start would find it and take it for the user's settings.
      const int err = errno;
      ::close(fd);
      ::unlink(file.c_str());
      return fail(why, "cannot write " + file + ": " + std::strerror(err));
    }
    done += std::size_t(n);
  }
  // Some file systems report a failed write only at close, so *made is set only after it succeeds.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(file.c_str());
    return fail(why, "cannot write " + file + ": " + std::strerror(err));
  }
  *made = true;
  return true;
}

bool enter_folder(bool home_given, Decision* decision, std::string* why) {
  // Read before any chdir, while the current folder is still the one the program was started from.
  const std::string start = current_folder();
  const std::string config =
      config_folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), passwd_home());
  // The settings name is relative, so this looks in the start folder. With -d the look is skipped.
  decision->folder = choose_folder(home_given, !home_given && is_regular_file(settings_name),
                                   start, config);
  decision->made_settings = false;
  switch (decision->folder.reason) {
    case FolderReason::given:
      return true;
    case FolderReason::start_folder:
      // Started in the configuration folder itself: nothing to tell.
      if (!config.empty() && real_path(start) == real_path(config))
        decision->folder.reason = FolderReason::config;
      // Both paths are resolved, so reaching the configuration folder through a symbolic link
      // counts as the same folder. With the reason changed and made_settings false, folder_notice
      // says nothing.
      return true;
    case FolderReason::config:
      break;
  }
  if (config.empty())
    return fail(why, "no home folder to keep the settings in; give one with -d DIR");
  // The settings text is built on each start that gets here, but prepare_folder writes it only
  // when the folder has none.
  if (!prepare_folder(config, fill_identity(shipped_settings(), login_name()),
                      &decision->made_settings, why))
    return false;
  // Comes last, once the folder is sure to exist. Relative paths used after this resolve inside
  // it.
  if (::chdir(config.c_str()) != 0)
    return fail(why, "cannot work in " + config + ": " + std::strerror(errno));
  return true;
}

std::string folder_notice(const Decision& decision) {
  switch (decision.folder.reason) {
    case FolderReason::given:
      return {};
    case FolderReason::start_folder:
      return "Using zolvo.ini in the folder Zolvo was started from, " + decision.folder.path +
             ": settings, logs and scripts stay there. Without a zolvo.ini there, Zolvo "
             "keeps them in its configuration folder (~/.config/zolvo).\n";
    case FolderReason::config:
      // Said only on the run that made the file, so later starts are quiet.
      if (!decision.made_settings) return {};
      return "Zolvo keeps its settings, logs and scripts in " + decision.folder.path +
             "; its settings file zolvo.ini was made there now from the shipped settings "
             "(Options > Setup changes them).\n";
  }
  return {};
}

void connect_to_url(Session& session, const IrcUrl& url) {
  if (!url.channel.empty()) open_chat_window(session, url.channel, Opener::person);
  // The old connection is ended before the session's server fields are changed to the new address.
  disconnect_from_server(session);
  // An address carries no password, so one kept from the previous server must not go to this host.
  session.server_password.set("");
  session.server_host.set(url.host);
  session.server_port.set(port_text(url));
  // A lost connection comes back to the address, not to the server list.
  session.own_entry.set(server_entry_text(url.host, port_text(url), ""));
  // The identity of the settings file; where it names none, the login's.
  auto setting = [](const char* key) { return settings_file()->path(key); };
  // The settings are read at each call, so the nickname and user id follow the file's present
  // values rather than what the session used before.
  const std::string nick = setting("nickname"), userid = setting("userid");
  session.nick.set(nick.empty() ? nick_from_login(login_name()) : nick);
  session.user_id.set(userid.empty() ? userid_from_login(login_name()) : userid);
  session.real_name.set(setting("realname"));
  start_ident_thread();
  // A reader is started, and the front end told the server's name, only while no reader holds the
  // session.
  if (session.reader_id.load() == 0) {
    start_reader_thread(session);
    front_end().server_named(session, session.server_host.get());
  }
}

}  // namespace startup
