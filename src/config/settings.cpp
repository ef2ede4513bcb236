#include "config/settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"
#include "config/networks.h"
#include "config/rexx.h"
#include "protocol/connection.h"
#include "windows/features.h"
#include "windows/history.h"
#include "windows/output.h"
#include "windows/remote_windows.h"
#include "core/client.h"


namespace {

constexpr const char* ini_name = "zolvo.ini";
// A settings line keeps this many characters; the rest of a longer line is
// read as a line of its own.
constexpr std::size_t max_line = 511;
// Settings take a few kilobytes; a larger file is no settings file the
// program wrote, and is refused rather than held in memory.
constexpr std::size_t max_file_size = 1 << 20;

// Bytes no setting may hold: a line break would end the line it goes into
// on the server, and a NUL would end it early.
constexpr std::string_view line_breakers{"\0\r\n", 3};

// One line of the file: `raw` is its bytes as stored (line end included),
// `content` what the line says (no line feed, no carriage return before it).
struct Line {
  std::string_view raw;
  std::string_view content;
};

std::vector<Line> split_lines(std::string_view data) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t nl = data.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? data.size() : nl;
    if (end - pos > max_line) {
      lines.push_back({data.substr(pos, max_line), data.substr(pos, max_line)});
      pos += max_line;
      continue;
    }
    std::string_view content = data.substr(pos, end - pos);
    if (nl != std::string_view::npos && !content.empty() && content.back() == '\r')
      content.remove_suffix(1);
    std::size_t next = nl == std::string_view::npos ? end : nl + 1;
    lines.push_back({data.substr(pos, next - pos), content});
    pos = next;
  }
  return lines;
}

// True when the line is a setting line of key `name`; value gets the text
// after the first "=".
bool matches(std::string_view content, std::string_view name, std::string_view* value) {
  if (content.empty() || content[0] == ':' || content[0] == ' ') return false;
  std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) return false;
  if (!text::iequals(content.substr(0, eq), name)) return false;
  if (value) *value = content.substr(eq + 1);
  return true;
}

// The file's settings: per key, the first line's value. Comment lines and
// lines without "=" are no settings.
IniValues::Entries parse_settings(std::string_view data) {
  IniValues::Entries entries;
  for (const Line& line : split_lines(data)) {
    const std::string_view content = line.content;
    if (content.empty() || content[0] == ':' || content[0] == ' ') continue;
    const std::size_t eq = content.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key(content.substr(0, eq));
    for (char& c : key) c = text::lower(c);
    if (entries.count(key)) continue;
    const std::string_view value = content.substr(eq + 1);
    IniValues::Entry entry;
    entry.refused = value.find_first_of(line_breakers) != std::string_view::npos;
    if (!entry.refused) entry.value = value.empty() ? std::string(" ") : std::string(value);
    entries.emplace(std::move(key), std::move(entry));
  }
  return entries;
}

// Reads the rest of fd into out; false on a read error or past `limit`
// bytes.
bool read_all(int fd, std::string& out, std::size_t limit) {
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > limit) return false;
  }
}

// Says once that the settings file is too large to be read; not before the
// general window is there to say it.
void tell_too_large() {
  if (program_conversation().window.load() == 0) return;
  if (settings().file_too_large_told.exchange(true)) return;
  print_local_msg(1, &program_conversation(),
                  text::format("%s is larger than 1 MB and is not read: the settings are the "
                               "defaults until it is smaller\n",
                               ini_name));
}

// The whole settings file from fd; false when it cannot be read, and when
// it is over max_file_size (said in the general window).
bool read_settings(int fd, std::string& data) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(max_file_size)) {
    tell_too_large();
    return false;
  }
  if (read_all(fd, data, max_file_size)) return true;
  if (data.size() > max_file_size) tell_too_large();  // it grew meanwhile
  return false;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One store is one line: a line break inside a value would add lines of
// its own to the file.
std::string_view one_line(std::string_view s) {
  return s.substr(0, s.find_first_of(line_breakers));
}

// Names a refused key in the general window, once per key; not before the
// window is there to say it.
void tell_refused(const std::string& name) {
  if (program_conversation().window.load() == 0) return;
  {
    Settings::RefusedKeys& refused = settings().refused_keys;
    std::lock_guard lock(refused.mutex);
    if (!refused.told.insert(text::cut(name, text::name_cap)).second) return;
  }
  print_local_msg(1, &program_conversation(),
                  text::format("Setting %s ignored: its value holds a NUL or a line break\n",
                               text::cut(name, text::name_cap).c_str()));
}

// A line that holds a login password: sasl_password, or a server entry
// with one ("host:port:password").
bool holds_password(std::string_view content) {
  std::string_view value;
  if (matches(content, "sasl_password", &value)) return !value.empty();
  if (const std::size_t eq = content.find('=');
      eq != std::string_view::npos && content[0] != ':' && content[0] != ' ' &&
      is_network_password_key(content.substr(0, eq)))
    return eq + 1 < content.size();
  if (!matches(content, "server", &value)) return false;
  for (std::string_view w = text::next_word(value); !w.empty(); w = text::next_word(value))
    if (!split_server_entry(std::string(w)).password.empty()) return true;
  return false;
}

// The temporary file beside `target` that replace_file writes: the folder,
// and the name's pattern ".zolvo.ini.XXXXXX" up to its six last letters.
struct TemporaryName {
  std::string dir, prefix;
};
TemporaryName temporary_name(const std::string& target) {
  std::string::size_type slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return {dir, "." + base + "."};
}

// Writes `content` to a new file beside `target` and renames it over
// `target`, with the old file's permission bits and owner. On failure the
// target is untouched and the new file is gone.
bool replace_file(const std::string& target, const struct stat& old, std::string_view content) {
  const auto [dir, prefix] = temporary_name(target);
  std::string tmp = dir + "/" + prefix + "XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = write_all(fd, content) && ::fsync(fd) == 0 &&
            ::fchmod(fd, old.st_mode & 07777) == 0;
  if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
    (void)!::fchown(fd, old.st_uid, old.st_gid);  // only root may; others keep their own
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

int to_int(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// A key as the snapshot and the unsaved values keep it: keys are matched
// ignoring case.
std::string folded_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = text::lower(c);
  return key;
}

// Rewrites the settings file with what `edit` makes of its content. On
// success `stored_file` gets the new content.
template <class Edit>
int rewrite_file(const Edit& edit, std::string& stored_file) {
  // Opened for update as a check: a missing or read-only settings file is
  // never replaced, and the program never creates one.
  int fd = ::open(ini_name, O_RDWR | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st {};
  std::string data;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_settings(fd, data);
  ::close(fd);
  if (!ok) return 1;

  // A settings file reached through a symbolic link is replaced where it
  // really lives, so the link stays and the rename never crosses devices.
  char* real = ::realpath(ini_name, nullptr);
  if (!real) return 1;
  std::string target(real);
  std::free(real);

  std::string out = edit(data);
  // A file that holds a login password is kept from other users' eyes.
  struct stat mode = st;
  for (const Line& line : split_lines(out))
    if (holds_password(line.content)) mode.st_mode &= ~07077u;
  if (!replace_file(target, mode, out)) return 1;
  stored_file = std::move(out);
  return 0;
}

// A last line without its line feed must not run into a new one.
void end_line(std::string& out) {
  if (!out.empty() && out.back() != '\n') out += '\n';
}

// Stores name=text in the file. On success `stored_file` gets its new
// content.
int store_in_file(const std::string& name, const std::string& text, std::string& stored_file) {
  const std::string stored =
      std::string(one_line(name)) + "=" + std::string(one_line(text)) + "\n";
  return rewrite_file(
      [&](std::string_view data) {
        std::string out;
        out.reserve(data.size() + stored.size() + 1);
        bool found = false;
        for (const Line& line : split_lines(data)) {
          if (matches(line.content, name, nullptr)) {
            out += stored;
            found = true;
          } else {
            out += line.raw;
          }
        }
        if (!found) {
          end_line(out);
          out += stored;
        }
        return out;
      },
      stored_file);
}

// The key of a setting line, or nothing for a comment or a line without "=".
std::optional<std::string_view> key_of(std::string_view content) {
  if (content.empty() || content[0] == ':' || content[0] == ' ') return std::nullopt;
  const std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return content.substr(0, eq);
}

int store_lines_in_file(std::string_view prefix,
                        const std::vector<std::pair<std::string, std::string>>& lines,
                        std::string& stored_file) {
  std::string block;
  for (const auto& [key, value] : lines)
    block += std::string(one_line(key)) + "=" + std::string(one_line(value)) + "\n";
  return rewrite_file(
      [&](std::string_view data) {
        std::string out;
        out.reserve(data.size() + block.size() + 1);
        bool placed = false;
        for (const Line& line : split_lines(data)) {
          const std::optional<std::string_view> key = key_of(line.content);
          if (!key || !text::istarts_with(*key, prefix)) {
            out += line.raw;
            continue;
          }
          if (!placed) {
            end_line(out);
            out += block;
          }
          placed = true;
        }
        if (!placed) {
          end_line(out);
          out += block;
        }
        return out;
      },
      stored_file);
}

// ---- the typed settings each key fills -----------------------------------------------

struct SwitchKey {
  const char* key;
  std::atomic<int> Settings::*flag;
};
const SwitchKey switch_keys[] = {
    {"log_private", &Settings::log_private},
    {"log_channel", &Settings::log_channel},
    {"default_to_top_window", &Settings::default_to_top},
    {"default_private_to_top_window", &Settings::private_to_top},
    {"default_notice_to_top_window", &Settings::notice_to_top},
    {"autolaunch_private_window", &Settings::autolaunch_private_window},
    {"beep_on_private_msg", &Settings::beep_on_private_msg},
    {"dcc_receive_enable", &Settings::dcc_receive},
    {"dcc_chat_enable", &Settings::dcc_chat},
};

// `path`: a folder or program (empty when absent or empty); otherwise the
// text as it reads (" " when absent).
struct TextKey {
  const char* key;
  SharedText Settings::*text;
  bool path;
};
const TextKey text_keys[] = {
    {"default_log_path", &Settings::log_folder, true},
    {"alias_path", &Settings::alias_folder, true},
    {"script_path", &Settings::script_folder, true},
    {"sound_player", &Settings::sound_player, true},
    {"sound_invocation", &Settings::sound_argument, true},
    {"dcc_default_path", &Settings::dcc_folder, true},
    {"disc_server_msg", &Settings::quit_message, false},
    {"kick_msg", &Settings::kick_message, false},
    {"away_msg", &Settings::away_message, false},
};

void fill_flood(const IniValues& v) {
  int flood[3] = {0, 0, 0};
  if (const auto value = v.find("flood_control")) scan_ints(*value, flood, 3);
  settings().ctcp_flood_count.store(flood[0]);
  settings().ctcp_flood_interval.store(flood[1]);
  settings().ctcp_flood_pause.store(flood[2]);
}

void fill_interval(const IniValues& v) {
  const auto value = v.find("interval");
  settings().notify_interval.store(value ? to_int(text::leading_number(*value)) : 400);
}

// The ident responder's port: 113 unless the user needs another (an
// ordinary user may not bind ports below 1024).
void fill_ident_port(const IniValues& v) {
  const auto value = v.find("ident_port");
  const long long port = value ? text::leading_number(*value) : 113;
  settings().ident_port.store(port >= 1 && port <= 65535 ? static_cast<int>(port) : 113);
}

void fill_dcc_block_size(const IniValues& v) {
  int b = 1024;
  if (const auto value = v.find("dcc_send_size")) {
    const long long n = text::leading_number(text::skip_blanks(*value));
    b = n > 2048 ? 2048 : int(n);
  }
  settings().dcc_block_size.store(b < 256 ? 256 : b > 2048 ? 2048 : b);
}

void fill_dcc_send_ahead(const IniValues& v) {
  settings().dcc_send_ahead.store(v.yes("dcc_send_ahead") ? 1 : 0);
}

void fill_dcc_auto_resume(const IniValues& v) {
  settings().dcc_auto_resume.store(v.yes("dcc_auto_resume") ? 1 : 0);
}

void fill_window_layout(const IniValues& v) {
  const std::optional<std::string> value = v.find("window_layout");
  const bool one = value && text::iequals(std::string(text::skip_blanks(*value)), "one");
  settings().window_layout.store(one ? Settings::WindowLayout::one : Settings::WindowLayout::separate);
}

struct FillKey {
  const char* key;
  void (*fill)(const IniValues&);
};
const FillKey fill_keys[] = {
    {"flood_control", fill_flood},
    {"interval", fill_interval},
    {"ident_port", fill_ident_port},
    {"dcc_send_size", fill_dcc_block_size},
    {"dcc_send_ahead", fill_dcc_send_ahead},
    {"dcc_auto_resume", fill_dcc_auto_resume},
    {"window_layout", fill_window_layout},
    {"auto_window_limit", [](const IniValues&) { init_remote_window_limits(); }},
};

// Fills the typed settings of the `changed` keys from `v` (all of them
// when `changed` is null). Keys that did not change leave their settings
// alone: a value the program set for the run stays until its key does.
void fill_typed(const IniValues& v, const std::vector<std::string>* changed) {
  const auto wanted = [changed](std::string_view key) {
    return !changed || std::find(changed->begin(), changed->end(), key) != changed->end();
  };
  for (const FillKey& f : fill_keys)
    if (wanted(f.key)) f.fill(v);
  for (const TextKey& t : text_keys)
    if (wanted(t.key)) (settings().*t.text).set(t.path ? v.path(t.key) : v.text(t.key));
  for (const SwitchKey& s : switch_keys)
    if (wanted(s.key)) (settings().*s.flag).store(v.yes(s.key) ? 1 : 0);
  if (std::any_of(feature_setting_keys.begin(), feature_setting_keys.end(), wanted))
    read_feature_settings();
  if (!changed || std::any_of(changed->begin(), changed->end(), network_list_follows))
    refresh_network_list(v);
}

// Swaps `next` in. Typed settings follow the keys that changed, or every
// key when `everything`. The caller holds Settings::File::storing.
void install(std::shared_ptr<const IniValues> next, bool everything) {
  Settings::File& file = settings().file;
  std::shared_ptr<const IniValues> old;
  {
    std::lock_guard lock(file.mutex);
    old = std::exchange(file.values, next);
  }
  if (everything) {
    fill_typed(*next, nullptr);
    return;
  }
  const std::vector<std::string> changed = next->changed_keys(*old);
  if (!changed.empty()) fill_typed(*next, &changed);
}

// A snapshot of file entries with the unsaved values over them.
std::shared_ptr<const IniValues> snapshot(IniValues::Source source, IniValues::Entries entries) {
  Settings::UnsavedValues& unsaved = settings().unsaved;
  std::lock_guard lock(unsaved.mutex);
  return std::make_shared<const IniValues>(source, std::move(entries), unsaved.by_key);
}

// The file as it is on disk now.
std::shared_ptr<const IniValues> read_snapshot() {
  int fd = ::open(ini_name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return snapshot(IniValues::Source::none, {});
  struct stat st {};
  const bool too_large =
      ::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(max_file_size);
  std::string data;
  const bool ok = read_settings(fd, data);
  ::close(fd);
  if (ok) return snapshot(IniValues::Source::file, parse_settings(data));
  return snapshot(too_large || data.size() > max_file_size ? IniValues::Source::too_large
                                                            : IniValues::Source::none,
                  {});
}

}  // namespace

IniValues::IniValues(Source source, Entries file, const std::map<std::string, std::string>& unsaved)
    : source_(source), file_(std::move(file)), values_(file_) {
  for (const auto& [key, value] : unsaved)
    values_[key] = Entry{value.empty() ? std::string(" ") : value, false};
}

std::optional<std::string> IniValues::find(std::string_view name) const {
  const auto found = values_.find(folded_key(name));
  if (found != values_.end()) {
    if (!found->second.refused) return found->second.value;
    tell_refused(std::string(name));
    return std::nullopt;
  }
  if (source_ == Source::too_large) tell_too_large();
  return std::nullopt;
}

std::string IniValues::text(std::string_view name) const {
  return find(name).value_or(" ");
}

std::string IniValues::path(std::string_view name) const {
  std::string v = text(name);
  return v == " " ? std::string() : v;
}

bool IniValues::yes(std::string_view name) const {
  const auto v = find(name);
  return v && text::iequals(*v, "yes");
}

std::vector<std::string> IniValues::changed_keys(const IniValues& other) const {
  std::vector<std::string> changed;
  for (const auto& [key, entry] : values_) {
    const auto there = other.values_.find(key);
    if (there == other.values_.end() || !(there->second == entry)) changed.push_back(key);
  }
  for (const auto& [key, entry] : other.values_)
    if (!values_.count(key)) changed.push_back(key);
  return changed;
}

std::vector<std::string> IniValues::keys_starting(std::string_view prefix) const {
  const std::string folded = folded_key(prefix);
  std::vector<std::string> keys;
  for (auto at = values_.lower_bound(folded);
       at != values_.end() && at->first.compare(0, folded.size(), folded) == 0; ++at)
    if (!at->second.refused) keys.push_back(at->first);
  return keys;
}

std::shared_ptr<const IniValues> settings_file() {
  Settings::File& file = settings().file;
  std::lock_guard lock(file.mutex);
  return file.values;
}

void reload_settings_file() {
  std::lock_guard storing(settings().file.storing);
  install(read_snapshot(), false);
}

int scan_ints(std::string_view s, int* out, int n) {
  std::string buf(s);  // strtol needs a terminated text
  const char* p = buf.c_str();
  int count = 0;
  while (count < n) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 0);
    if (end == p) break;
    out[count++] = to_int(v);
    p = end;
  }
  return count;
}

int read_ini(const std::string& name, std::string& dst) {
  const std::shared_ptr<const IniValues> values = settings_file();
  if (std::optional<std::string> found = values->find(name)) {
    dst = std::move(*found);
    return 1;
  }
  if (values->file_read()) dst = " ";
  return 0;
}

int write_ini(const std::string& name, const std::string& text) {
  std::lock_guard storing(settings().file.storing);
  std::string content;
  const int failed = store_in_file(name, text, content);
  const int reason = errno;
  {
    Settings::UnsavedValues& unsaved = settings().unsaved;
    std::lock_guard lock(unsaved.mutex);
    if (failed == 0) {
      unsaved.by_key.erase(folded_key(name));
    } else {
      unsaved.by_key[folded_key(name)] = std::string(one_line(text));
      unsaved.last_error = reason;
      unsaved.failures.fetch_add(1);
    }
  }
  // What was stored is what the file now says; a failed store keeps the
  // file's values as they were, with the value that holds for the run.
  if (failed == 0) {
    install(snapshot(IniValues::Source::file, parse_settings(content)), false);
  } else {
    const std::shared_ptr<const IniValues> old = settings_file();
    install(snapshot(old->source(), old->file_entries()), false);
  }
  return failed;
}

int write_ini_lines(std::string_view prefix,
                    const std::vector<std::pair<std::string, std::string>>& lines) {
  std::lock_guard storing(settings().file.storing);
  std::string content;
  const int failed = store_lines_in_file(prefix, lines, content);
  const int reason = errno;
  const std::string folded_prefix = folded_key(prefix);
  {
    Settings::UnsavedValues& unsaved = settings().unsaved;
    std::lock_guard lock(unsaved.mutex);
    for (auto at = unsaved.by_key.lower_bound(folded_prefix);
         at != unsaved.by_key.end() && at->first.compare(0, folded_prefix.size(), folded_prefix) == 0;)
      at = unsaved.by_key.erase(at);
    if (failed != 0) {
      // What the file still holds under the prefix reads as empty (gone),
      // and the new lines stand over it.
      for (const std::string& key : settings_file()->keys_starting(prefix))
        unsaved.by_key[key] = "";
      for (const auto& [key, value] : lines)
        unsaved.by_key[folded_key(key)] = std::string(one_line(value));
      unsaved.last_error = reason;
      unsaved.failures.fetch_add(1);
    }
  }
  if (failed == 0) {
    install(snapshot(IniValues::Source::file, parse_settings(content)), false);
  } else {
    const std::shared_ptr<const IniValues> old = settings_file();
    install(snapshot(old->source(), old->file_entries()), false);
  }
  return failed;
}

std::string last_store_failure() {
  Settings::UnsavedValues& unsaved = settings().unsaved;
  std::lock_guard lock(unsaved.mutex);
  return text::format("%s: %s", ini_name,
                      unsaved.last_error ? std::strerror(unsaved.last_error) : "cannot be written");
}

void remove_stale_temporaries() {
  // Beside the file itself when "zolvo.ini" is a link, as replace_file
  // writes them.
  char* real = ::realpath(ini_name, nullptr);
  const std::string target = real ? std::string(real) : std::string(ini_name);
  std::free(real);
  const auto [dir, prefix] = temporary_name(target);
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) return;
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
    const std::string path = dir + "/" + std::string(name);
    struct stat st {};
    // Only the program's own leftovers: plain files of this user.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me)
      ::unlink(path.c_str());
  }
  ::closedir(folder);
}

bool setting_line_cut(const std::string& name) {
  int fd = ::open(ini_name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string data;
  const bool ok = read_settings(fd, data);
  ::close(fd);
  if (!ok) return false;
  std::string_view rest = data;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > max_line && matches(line.substr(0, max_line), name, nullptr)) return true;
  }
  return false;
}

std::string protect_settings_file() {
  int fd = ::open(ini_name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string data;
  bool holds = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 &&
      read_settings(fd, data))
    for (const Line& line : split_lines(data))
      if (holds_password(line.content)) holds = true;
  const mode_t tight = st.st_mode & 07700;
  const bool changed = holds && ::fchmod(fd, tight) == 0;
  ::close(fd);
  if (!changed) return {};
  return text::format("%s holds a password and others could read it: it is now readable by you "
                      "alone (mode %04o)\n",
                      ini_name, static_cast<unsigned>(tight));
}

void init_startup() {
  remove_stale_temporaries();
  init_cmd_buf();
  client().ident_thread_id.store(0);
  {
    std::lock_guard storing(settings().file.storing);
    install(read_snapshot(), true);
  }
  read_scr();
  read_als();
}
