#include "config/logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/parser.h"
#include "windows/features.h"
#include "windows/output.h"
#include "windows/registry.h"

namespace {

constexpr const char* debug_log_file = "debug.log";
constexpr const char* general_log_file = "main.log";
// The joined file name keeps 515 characters with its ".log".
constexpr std::size_t file_name_cap = 511;
// A replayed line keeps this many characters.
constexpr std::size_t replay_line_cap = 253;

// Lines from every thread reach their files whole and one after another.

// "~" or "~/" at the start of the log folder setting is the home folder.
std::string expand_home(const std::string& folder) {
  if (folder != "~" && folder.compare(0, 2, "~/") != 0) return folder;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return folder;
  return std::string(home) + folder.substr(1);
}

// The folder part of a log file's path; empty for the working folder.
std::string folder_of(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Makes `folder` and every missing folder above it, private to the user
// (logs hold private conversations). Answers 0 or the error.
int make_folders(const std::string& folder) {
  for (std::size_t at = 0; at != std::string::npos;) {
    at = folder.find('/', at + 1);
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

int open_log(const std::string& file) {
  return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

// Appends the line whole or not at all: when the disk takes only part of
// it, the file is cut back to where it ended. Answers 0 or the error.
int append_whole(int fd, const std::string& line) {
  struct stat st {};
  const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      if (rest.size() != line.size() && before >= 0 && S_ISREG(st.st_mode))
        (void)::ftruncate(fd, before);
      return err;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Under the log lock. A failure not told yet adds its line to `tell`.
void append_line(const std::string& file, const std::string& line,
                 std::vector<std::string>& tell) {
  const std::string folder = folder_of(file);
  int fd = open_log(file);
  if (fd < 0 && errno == ENOENT && !folder.empty()) {
    if (const int err = make_folders(folder)) {
      if (client().logs.failed_folders.insert(folder).second)
        tell.push_back(text::format("Cannot make the log folder %s: %s\n", folder.c_str(),
                                    std::strerror(err)));
      return;
    }
    fd = open_log(file);
  }
  const int err = fd < 0 ? errno : append_whole(fd, line);
  if (fd >= 0) ::close(fd);
  if (err == 0) {
    client().logs.failed_files.erase(file);
    client().logs.failed_folders.erase(folder);
  } else if (client().logs.failed_files.insert(file).second) {
    tell.push_back(
        text::format("Cannot write the log file %s: %s\n", file.c_str(), std::strerror(err)));
  }
}

// A name from the network as one part of a file name: every "/" and "."
// becomes "_", so it names no other folder, and no part holds a dot.
std::string file_part(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '.') c = '_';
  return name;
}

// A network's name as the name of its log folder: its dots stay
// ("irc.oftc.net"), but a "/" or a leading "." (as "..") could name
// another folder and becomes "_".
std::string folder_part(std::string name) {
  for (char& c : name)
    if (c == '/') c = '_';
  if (name.empty() || name[0] == '.') name.insert(0, "_");
  return name;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Appends the file `from` to `to` and removes it. Answers 0 or the error.
int append_file(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = open_log(to);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return err;
  }
  std::string all;
  char buf[65536];
  ssize_t n;
  int err = 0;
  while ((n = ::read(in, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if ((err = append_whole(out, std::string(buf, std::size_t(n)))) != 0) break;
  }
  ::close(in);
  ::close(out);
  if (err == 0) ::unlink(from.c_str());
  return err;
}

}  // namespace

std::string log_file_name(const std::string& folder, const std::string& window_name) {
  // A window name comes from the network: it must not name another folder
  // or file. The folder is the user's and stays as written, dots and all.
  return text::cut(text::join_path(folder, file_part(window_name)), file_name_cap) + ".log";
}

std::string debug_log_text(const std::string& line) {
  std::size_t word = 0;
  if (!line.empty() && line[0] == ':') {
    word = line.find(' ');
    if (word == std::string::npos) return line;
    word = line.find_first_not_of(' ', word);
    if (word == std::string::npos) return line;
  } else if (!line.empty() && line[0] == '/') {
    word = 1;
  }
  const std::size_t end = line.find(' ', word);
  if (end == std::string::npos) return line;
  const std::string_view command = std::string_view(line).substr(word, end - word);
  const std::size_t arg = line.find_first_not_of(' ', end);
  if (arg == std::string::npos) return line;
  if (text::iequals(command, "PASS")) return line.substr(0, end) + " ********";
  // A SASL login travels in AUTHENTICATE lines: only the mechanism names
  // and the "+" and "*" markers may show.
  if (text::iequals(command, "AUTHENTICATE")) {
    std::string_view a = std::string_view(line).substr(arg);
    while (!a.empty() && (a.back() == '\r' || a.back() == '\n' || a.back() == ' '))
      a.remove_suffix(1);
    for (const char* shown : {"+", "*", "PLAIN", "EXTERNAL"})
      if (a == shown) return line;
    return line.substr(0, end) + " ********";
  }
  return line;
}

namespace {

// Under the log lock: a network named anew (its 005 arrives after the
// first lines, named after the host) takes the files of this run along,
// so that each conversation keeps one file.
void move_network_files(LogState::NetworkFiles& net, const std::string& name,
                        std::vector<std::string>& tell) {
  const std::string from_folder = text::join_path(net.log_folder, net.name);
  const std::string to_folder = text::join_path(net.log_folder, name);
  if (const int err = make_folders(to_folder)) {
    tell.push_back(text::format("Cannot make the log folder %s: %s\n", to_folder.c_str(),
                                std::strerror(err)));
    return;
  }
  for (const std::string& file : net.files) {
    const std::string from = text::join_path(from_folder, file), to = text::join_path(to_folder, file);
    if (!exists(from)) continue;
    const int err = exists(to) || ::rename(from.c_str(), to.c_str()) != 0 ? append_file(from, to) : 0;
    if (err != 0)
      tell.push_back(text::format("Cannot move the log file %s to %s: %s\n", from.c_str(),
                                  to.c_str(), std::strerror(err)));
  }
  ::rmdir(from_folder.c_str());  // only when nothing else is in it
}

// A network beside the first keeps its files in a folder of its own,
// named after it (no two open networks share a name), so two networks'
// "#linux" never share a file; the first network's files are those of a
// program with one network. Under the log lock.
std::string network_folder(const std::string& folder, const Session& session,
                           std::vector<std::string>& tell) {
  if (&session == &client().session()) return folder;
  const std::string name = folder_part(network_name(session));
  LogState::NetworkFiles& net = client().logs.networks[session.id()];
  if (net.log_folder != folder) {
    // A new log folder (Setup) starts afresh there.
    net = {folder, name, {}};
  } else if (net.name != name) {
    move_network_files(net, name, tell);
    net.name = name;
  }
  return text::join_path(folder, name);
}

// A private conversation with someone called "main" or "debug" would
// write into the general window's log or the debug log: its file takes a
// second dot, which no window name keeps after file_part.
bool program_file_name(std::string_view part) {
  return text::iequals(part, "main") || text::iequals(part, "debug");
}

// The file name of a window's log, without its folder: the name folded as
// the network compares names, so that "#Chan" and "#chan" (or, under the
// RFC's rule, "#a[1]" and "#a{1}") keep one log from run to run.
std::string window_log_base(const Conversation& rec) {
  const std::string part = file_part(rec.session.model.fold(rec.name));
  if (rec.is_channel() || !program_file_name(part)) return log_file_name("", part);
  return part + ".private.log";
}

constexpr const char* default_log_stamp = "[%Y-%m-%d %H:%M:%S]";

// The time a log line starts with, and the blank after it.
std::string log_stamp() {
  const std::optional<std::string> format = settings_file()->find("log_timestamp_format");
  std::string stamp = format_stamp(
      format && !text::skip_blanks(*format).empty() ? *format : default_log_stamp,
      shown_line_time());
  if (!stamp.empty() && stamp.back() != ' ') stamp += ' ';
  return stamp;
}

// Under the log lock: the line in the file of rec's network's folder.
void append_network_line(const Conversation& rec, const std::string& folder, const std::string& base,
                         const std::string& line, std::vector<std::string>& tell) {
  append_line(text::join_path(network_folder(folder, rec.session, tell), base), line, tell);
  const auto net = client().logs.networks.find(rec.session.id());
  if (net != client().logs.networks.end()) net->second.files.insert(base);
}

}  // namespace

void write_log(Conversation* rec, const std::string& text) {
  std::vector<std::string> tell;
  {
    std::lock_guard lock(client().logs.mutex);
    const std::string folder = expand_home(settings().log_folder.get());
    if (rec && !rec->name.empty()) {
      const bool channel = rec->name[0] == '#';
      if ((!channel && settings().log_private.load()) || (channel && settings().log_channel.load()))
        append_network_line(*rec, folder, window_log_base(*rec),
                            log_stamp() + rec->name + "--" + text + "\n", tell);
    } else if (rec && rec == rec->session.conversations.head() && settings().log_channel.load()) {
      append_network_line(*rec, folder, general_log_file, log_stamp() + "--" + text + "\n", tell);
    }
    if (settings().debug_log.load() == 1) append_line(debug_log_file, text + "\n", tell);
  }
  // Told outside the lock: the line is shown, and so logged, in its turn.
  // A file that fails again for it has been told already.
  for (std::string& line : tell) {
    print_local_msg(1, rec ? rec->session.conversations.head() : &program_conversation(),
                    std::move(line));
  }
}

void write_debug_log(Session& session, const std::string& line) {
  write_log(session.conversations.head(), debug_log_text(line));
}

void print_tester(Session& session) {
  std::FILE* f = std::fopen(debug_log_file, "re");
  if (!f) return;
  // Replayed lines are logged again while debug logging is on; only what
  // the file held at the start is replayed, so the replay always ends.
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0) {
    std::fclose(f);
    return;
  }
  const auto present = static_cast<std::size_t>(st.st_size);
  std::size_t consumed = 0;
  char* buf = nullptr;
  std::size_t cap = 0;
  ssize_t n;
  while ((n = ::getline(&buf, &cap, f)) > 0) {
    consumed += static_cast<std::size_t>(n);
    if (consumed > present) break;  // a line written after the start
    std::string test_line(buf, static_cast<std::size_t>(n));
    if (test_line.back() == '\n') test_line.pop_back();
    test_line = text::cut(test_line, replay_line_cap);
    parse_msg(session, test_line);
  }
  std::free(buf);
  std::fclose(f);
}

void start_print_tester(Session& session) {
  // Nobody waits for the replay; it ends at the end of the file. Sessions
  // stay for the rest of the run.
  std::thread([&session] { print_tester(session); }).detach();
}
