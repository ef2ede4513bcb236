#include "config/logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/parser.h"
#include "windows/registry.h"

namespace {

constexpr const char* debug_log_file = "debug.log";
constexpr const char* general_log_file = "main.log";
// The joined file name keeps 515 characters with its ".log".
constexpr std::size_t file_name_cap = 511;
// A replayed line keeps this many characters.
constexpr std::size_t replay_line_cap = 253;

// Lines from every thread reach their files whole and one after another.

void append_line(const std::string& file, const std::string& line) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;  // skipped; the next line tries again
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

void replace_all(std::string& s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
}

}  // namespace

std::string log_file_name(const std::string& prefix, const std::string& window_name) {
  // A window name comes from the network: it must not name another folder.
  std::string name = window_name;
  replace_all(name, '/', '_');
  std::string joined = text::cut(prefix + name, file_name_cap);
  replace_all(joined, '.', '_');
  return joined + ".log";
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

void write_log(nick_corr* rec, const std::string& text) {
  std::lock_guard lock(client().log_mutex);
  if (rec && !rec->name.empty()) {
    const bool channel = rec->name[0] == '#';
    if ((!channel && settings().log_private.load()) || (channel && settings().log_channel.load()))
      append_line(log_file_name(settings().log_folder.get(), rec->name), rec->name + "--" + text + "\n");
  } else if (rec && rec == session().windows.head() && settings().log_channel.load()) {
    append_line(settings().log_folder.get() + general_log_file, "--" + text + "\n");
  }
  if (settings().debug_log.load() == 1) append_line(debug_log_file, text + "\n");
}

void write_debug_log(const std::string& line) {
  write_log(session().windows.head(), debug_log_text(line));
}

void print_tester() {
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
    parse_msg(session(), test_line);
  }
  std::free(buf);
  std::fclose(f);
}

void start_print_tester() {
  // Nobody waits for the replay; it ends at the end of the file.
  std::thread(print_tester).detach();
}
