#pragma once
// The settings file "zolvo.ini" (key=value lines in the working directory)
// and the globals that carry settings through the run.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/shared_text.h"
#include "config/appearance.h"

struct NetworkList;

// The settings file as the program last read or stored it: its key=value
// pairs, never changed once made. The file is read at start-up and again
// only when the program stores a value or reload_settings_file() is
// called, never per key; a store or a reload makes a new snapshot and swaps
// it in whole, so a thread holding one keeps a consistent view. Values that
// could not be stored (Settings::unsaved) stand over the file's.
class IniValues {
 public:
  // Where the values came from: no file (or one that could not be read), a
  // file refused for being over 1 MB, or the file.
  enum class Source { none, too_large, file };
  // A key's value as the first line of that key gives it (" " for an empty
  // value); `refused` when it holds a NUL or a carriage return.
  struct Entry {
    std::string value;
    bool refused = false;
    bool operator==(const Entry&) const = default;
  };
  // By key folded to lower case.
  using Entries = std::map<std::string, Entry, std::less<>>;

  IniValues() = default;
  IniValues(Source source, Entries file, const std::map<std::string, std::string>& unsaved);

  // The value of `name` (whole key, case ignored): " " for an empty value;
  // nothing when the key is absent, its value holds a NUL or a carriage
  // return (so it never reaches the server; the general window names the
  // key once), or the file was not read (over 1 MB: said once).
  std::optional<std::string> find(std::string_view name) const;
  // find's value, or " " (what an absent key reads as).
  std::string text(std::string_view name) const;
  // A folder or program: empty when absent or empty (a lone blank in front
  // of file names would name other files).
  std::string path(std::string_view name) const;
  // True when the value is "yes", case ignored.
  bool yes(std::string_view name) const;
  // False when there was no file to read or it was over 1 MB.
  bool file_read() const { return source_ == Source::file; }

  Source source() const { return source_; }
  const Entries& file_entries() const { return file_; }
  // The keys (folded to lower case, in order) that start with `prefix`,
  // case ignored, whose values are not refused.
  std::vector<std::string> keys_starting(std::string_view prefix) const;
  // Keys (folded) whose value differs between this snapshot and `other`.
  std::vector<std::string> changed_keys(const IniValues& other) const;

 private:
  Source source_ = Source::none;
  Entries file_;    // as the file has them
  Entries values_;  // with the unsaved values over them
};

// The snapshot the program runs with (any thread).
std::shared_ptr<const IniValues> settings_file();

// Reads "zolvo.ini" again into a new snapshot: for a file changed by
// something other than this program. Typed settings (Settings) whose keys
// changed follow.
void reload_settings_file();

// The snapshot's look-up in the old form: 1 and the value when found; 0
// and " " when absent or refused; 0 with dst unchanged when the file was
// not read.
int read_ini(const std::string& name, std::string& dst);

// Stores name=text: replaces every line of that key in place or appends one.
// Writes a temporary file beside "zolvo.ini" and renames it over, keeping
// the permission bits, so the file is never left half-written. Returns 0 on
// success, nonzero when the file is missing, over 1 MB or cannot be
// replaced; the value then holds for the rest of the run (it stands over
// the file's) and Settings::unsaved counts the failure. Either way the
// snapshot is swapped and typed settings whose keys changed follow.
int write_ini(const std::string& name, const std::string& text);

// Replaces every line whose key starts with `prefix` (case ignored) by
// `lines` (key, value) in one rewrite of the file, as write_ini stores one:
// they take the place of the first line replaced, or go at the end. On
// failure the new values hold for the run, and the keys that would have
// gone read as empty.
int write_ini_lines(std::string_view prefix,
                    const std::vector<std::pair<std::string, std::string>>& lines);

// Why the last store failed, for the person: "zolvo.ini: <reason>".
std::string last_store_failure();

// Reads up to n integers from s the way "%i %i ..." values are read: blanks
// skipped, an optional sign, "0x" hexadecimal and leading-zero octal
// accepted. Stops at the first text that is not a number; returns how many
// it read (out keeps the rest).
int scan_ints(std::string_view s, int* out, int n);

// Start-up: rings, CTCP markers, flood limits, engine settings. First
// removes what an interrupted store left: temporary files beside the
// settings file (remove_stale_temporaries); then reads the file and fills
// every typed setting from it.
void init_startup();
// Whether the line of setting `name` is longer than a settings line holds,
// so that read_ini gives its value cut short.
bool setting_line_cut(const std::string& name);
// A settings file that holds a password (sasl_password, a server entry
// with one, or a network's) and that others may read is made readable by its owner alone.
// Answers the line that tells so, or nothing when nothing was changed.
std::string protect_settings_file();
void remove_stale_temporaries();

// The settings the program runs with, typed: read from the file at
// start-up and when Setup changes them, then read by any thread. One per
// process (client().settings(), settings() for short). Switches are 1 on,
// 0 off.
struct Settings {
  // Folders ("default_log_path", "default_script_path", "default_alias_path",
  // "dcc_default_path").
  SharedText log_folder{127}, script_folder{127}, alias_folder{127}, dcc_folder{127};
  SharedText sound_player{127};   // "sound_player"
  SharedText sound_argument{31};  // "sound_invocation"
  SharedText quit_message{127}, kick_message{127}, away_message{127};

  std::atomic<int> notify_interval{400};  // seconds between notify checks ("interval")
  // CTCP flood control ("flood_control"): more than ctcp_flood_count
  // requests within ctcp_flood_interval seconds pause answers for
  // ctcp_flood_pause seconds.
  std::atomic<int> ctcp_flood_count{0}, ctcp_flood_interval{0}, ctcp_flood_pause{0};
  std::atomic<int> log_private{0}, log_channel{0};
  // Where replies, private messages and notices show: 1 the window in
  // front, 0 the general window.
  std::atomic<int> default_to_top{0}, private_to_top{0}, notice_to_top{0};
  std::atomic<int> autolaunch_private_window{0}, beep_on_private_msg{0};
  std::atomic<int> dcc_receive{0}, dcc_chat{0};
  std::atomic<int> auto_connect{0};     // reconnect when the connection is lost
  std::atomic<int> language_filter{0};  // "lang_filter"
  std::atomic<int> debug_log{0};
  std::atomic<int> swedish{0};          // Swedish recoding of received text
  std::atomic<int> kick_rejoin{0};      // rejoin after a kick (REJOIN command)
  std::atomic<int> ident_port{113};
  // Bytes per DCC send block ("dcc_send_size", 256 to 2048, 1024 when
  // absent) and whether a send runs ahead of the acknowledgements
  // ("dcc_send_ahead").
  std::atomic<int> dcc_block_size{1024};
  std::atomic<int> dcc_send_ahead{0};
  // A received file that exists and is shorter than offered is resumed
  // without asking ("dcc_auto_resume").
  std::atomic<int> dcc_auto_resume{0};

  // The chat windows ("nick_completion", "timestamps", "timestamp_format",
  // "unread_marks", "highlight_words", "scrollback_lines", "show_colors").
  std::atomic<int> nick_completion{0};
  std::atomic<int> timestamps{0};
  SharedText timestamp_format{63};  // strftime fields, "[%H:%M] " by default
  std::atomic<int> unread_marks{0};
  SharedText highlight_words{511};  // blank-separated words
  std::atomic<int> scrollback_lines{201};
  // Names the membership record keeps per channel ("names_limit"): a
  // server naming millions would otherwise take memory without end.
  std::atomic<int> names_limit{10000};
  std::atomic<int> show_colors{0};  // mIRC codes shown, not stripped
  // The comforts of the chat windows: on unless their key says "no"
  // ("nick_colours", "spell_check"), and the spelling dictionary
  // ("spell_language", empty: the locale's).
  std::atomic<int> nick_colours{1};
  std::atomic<int> spell_check{1};
  SharedText spell_language{63};

  // How the windows are laid out ("window_layout"): each a window of its
  // own ("separate", also when absent or unknown) or all in one window
  // ("one"). The windows are built once, at start-up: a change shows at the
  // next start.
  enum class WindowLayout { separate, one };
  std::atomic<WindowLayout> window_layout{WindowLayout::separate};

  // The settings file was refused for its size and the user told so.
  std::atomic<bool> file_too_large_told{false};
  // Keys whose value was refused, each told once (any thread).
  struct RefusedKeys {
    std::mutex mutex;
    std::set<std::string> told;
  } refused_keys;

  // Values that could not be stored in the file, by key folded to lower
  // case: they hold until the program ends. `failures` counts failed
  // stores, `last_error` is the reason of the last (any thread).
  struct UnsavedValues {
    std::mutex mutex;
    std::map<std::string, std::string> by_key;
    int last_error = 0;
    std::atomic<int> failures{0};
  } unsaved;

  // The snapshot of the settings file: `values` is only ever replaced
  // whole, under `mutex`, which is held just to copy or swap the pointer.
  // `storing` lets one store or reload at a time read, write and swap.
  struct File {
    std::mutex mutex;
    std::shared_ptr<const IniValues> values = std::make_shared<const IniValues>();
    std::mutex storing;
  } file;

  // The network list as the settings give it (config/networks.h): only
  // ever replaced whole, under `mutex`.
  struct Networks {
    std::mutex mutex;
    std::shared_ptr<const NetworkList> list;
  } networks;

  // The chat font and colours (user-interface thread; colour indices, 0 for
  // none set).
  FontRecord font;
  int foreground_colour = 0, background_colour = 0, frame_colour = 0;
};

// client().settings().
Settings& settings();

// CTCP markers: the byte 1 followed by a word.
inline constexpr std::string_view PING = "\x01PING";
inline constexpr std::string_view ACTION = "\x01" "ACTION";
inline constexpr std::string_view SOUND = "\x01SOUND";
inline constexpr std::string_view VERSION = "\x01VERSION";
inline constexpr std::string_view VERSIONL = "\x01version";
inline constexpr std::string_view DCCSEND = "\x01" "DCC SEND";
inline constexpr std::string_view DCCCHAT = "\x01" "DCC CHAT";

// Flood-control state (reader thread).
