#pragma once
// Start-up of an installed program: the folder it works in when no -d
// folder is given, the settings a new user starts with, and an irc:// or
// ircs:// address from the command line (a desktop opens irc:// links with
// "zolvo URL"). No toolkit.
#include <optional>
#include <string>
#include <string_view>

class Session;

namespace startup {

// An irc:// or ircs:// address taken apart and checked.
struct IrcUrl {
  std::string host;     // a name, a dotted IPv4 address or an IPv6 address (no brackets)
  int port = 0;         // 1-65535; 6667 (irc) or 6697 (ircs) when the address names none
  bool tls = false;     // ircs://
  std::string channel;  // "#name", or empty: connect only
};

// Takes "irc://host[:port][/channel]" or "ircs://..." apart. The channel
// may be written "#chan", "%23chan" or "chan" (all meaning #chan). Anything
// else is refused with the reason in *why: another scheme, a user name, a
// query, a port outside 1-65535, a host that is no host name or address, a
// channel with blanks, commas, colons, control or non-ASCII characters,
// another channel prefix than "#", or the ",isnick"-style suffixes.
std::optional<IrcUrl> parse_irc_url(std::string_view text, std::string* why);
// The check the channel of an address passes, for any channel name the
// person gives: "chan" becomes "#chan"; empty when it is taken, else why
// not ("the channel name is longer than 50 characters").
std::string channel_refusal(std::string& channel);
// The session's port text for the address: "6667", or "+6697" for TLS.
std::string port_text(const IrcUrl& url);
// Whether a command-line word is meant as an address (irc: or ircs:,
// in any case) rather than an option or some other word.
bool looks_like_irc_url(std::string_view word);

// Where the program keeps its settings, logs and scripts when started
// without -d: $XDG_CONFIG_HOME/zolvo when that is an absolute path, else
// HOME/.config/zolvo with HOME from the environment or, failing that, the
// password database (passwd_home). Empty when there is no home folder.
std::string config_folder(const char* xdg_config_home, const char* home,
                          const std::string& passwd_home);

enum class FolderReason {
  given,         // -d DIR: the caller has moved there already
  start_folder,  // the start folder holds a zolvo.ini: kept, as before installs
  config,        // the user's configuration folder
};
struct FolderChoice {
  FolderReason reason = FolderReason::config;
  std::string path;  // the folder to work in (for "given", empty: stay)
};
// The rule, without touching the disk.
FolderChoice choose_folder(bool home_given, bool start_has_settings,
                           const std::string& start_folder, const std::string& config);

// The shipped settings with the user's identity in place of @NICK@ and
// @USERID@ (from the login name, as scripts/run-local fills them).
std::string fill_identity(std::string_view shipped, std::string_view login);

// The shipped settings: the installed copy (share/zolvo/zolvo.ini beside
// the program's bin folder), else the copy built into the program.
std::string shipped_settings();

// Makes `folder` (and its missing parents, mode 0700) and, when it holds
// no zolvo.ini, writes `settings` there readable by the user alone (0600).
// Returns false with the reason in *why. *made says whether the settings
// file was written now.
bool prepare_folder(const std::string& folder, const std::string& settings, bool* made,
                    std::string* why);

// What start-up decided, for the general window once it is up.
struct Decision {
  FolderChoice folder;
  bool made_settings = false;
};

// Chooses the working folder for a start without -d (or records that -d
// was given), prepares and enters it. Returns false with the reason in *why.
bool enter_folder(bool home_given, Decision* decision, std::string* why);

// The line the general window shows about the folder (empty: nothing to
// say), once, after start-up.
std::string folder_notice(const Decision& decision);

// Connects the session to the address as the connection dialog does, with
// the identity of the settings file. A channel's window is opened first, so
// that it is joined once the server has welcomed the user (the windows of
// channels are rejoined at every registration). User-interface thread.
void connect_to_url(Session& session, const IrcUrl& url);

}  // namespace startup
