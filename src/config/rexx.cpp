#include "config/rexx.h"

#include <rexxsaa.h>

#include <csignal>
#include <cstdio>
#include <mutex>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "windows/output.h"
#include "windows/registry.h"

namespace {

// A line of a script or alias file keeps this many characters.
constexpr std::size_t file_line_cap = 253;
// The argument handed to a script or alias procedure.
constexpr std::size_t argument_cap = 515;
// The caller's result buffer, as the interpreter sees it.
constexpr std::size_t result_buffer = 513;

// The CTCP marker and the command separator travel to a procedure in
// disguise, so that "|" in a result always separates commands.
constexpr char ctcp_marker = '\x01';
constexpr char marker_stand_in = '\x8E';
constexpr char separator = '|';
constexpr char separator_stand_in = '\xDE';

ScriptLists& lists() { return client().script_lists; }

std::shared_ptr<const RexxList> snapshot(const std::shared_ptr<const RexxList>& list) {
  std::lock_guard lock(lists().mutex);
  return list;
}

// One line of the file, "<procedure file> <rest>". False for comments,
// empty lines and lines without a rest.
bool parse_list_line(const std::string& folder, const std::string& line, RexxEntry& out) {
  if (line.empty() || line[0] == ':' || line[0] == ' ' || line[0] == '\r' || line[0] == '\n')
    return false;
  std::size_t blank = line.find(' ');
  if (blank == std::string::npos || blank + 1 == line.size()) return false;
  out.proc_file = text::cut(text::join_path(folder, line.substr(0, blank)), text::path_cap);
  out.text = text::cut(line.substr(blank + 1), text::path_cap);
  return true;
}

std::shared_ptr<const RexxList> load_list(const std::string& folder, const char* file) {
  auto list = std::make_shared<RexxList>();
  std::FILE* f = std::fopen(text::join_path(folder, file).c_str(), "re");
  if (!f) return list;
  char* buf = nullptr;
  std::size_t cap = 0;
  ssize_t n;
  while ((n = ::getline(&buf, &cap, f)) >= 0) {
    std::string line(buf, static_cast<std::size_t>(n));
    // The line end is no part of the text; trailing blanks are.
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    line = text::cut(line, file_line_cap);
    RexxEntry rec;
    if (parse_list_line(folder, line, rec)) list->push_back(std::move(rec));
  }
  std::free(buf);
  std::fclose(f);
  return list;
}

void replace_list(std::shared_ptr<const RexxList>& list, std::shared_ptr<const RexxList> fresh) {
  std::lock_guard lock(lists().mutex);
  list.swap(fresh);
  // The old list goes when its last reader lets go of it, outside the lock.
}

// The pieces of a procedure's result, each one command as the user could
// type it. "|" separates commands; a line break inside the result does as
// well, so no command ever carries one.
std::vector<std::string> result_commands(const std::string& result) {
  std::vector<std::string> commands;
  std::size_t start = 0;
  while (start <= result.size()) {
    std::size_t end = result.find_first_of("|\r\n", start);
    if (end == std::string::npos) end = result.size();
    std::string piece = result.substr(start, end - start);
    if (!piece.empty()) {
      for (char& c : piece)
        if (c == separator_stand_in) c = separator;
      commands.push_back(std::move(piece));
    }
    start = end + 1;
  }
  return commands;
}

// The interpreter takes over SIGHUP, SIGINT and SIGTERM while a procedure
// runs and leaves its own handlers behind, which would keep the program from
// ending when asked to. The first procedure to start keeps the program's
// handlers; the last one to end puts them back.
class KeepProgramSignals {
 public:
  KeepProgramSignals() {
    std::lock_guard lock(mutex_);
    if (running_++ == 0)
      for (std::size_t i = 0; i < std::size(signals_); ++i) ::sigaction(signals_[i], nullptr, &saved_[i]);
  }
  ~KeepProgramSignals() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0)
      for (std::size_t i = 0; i < std::size(signals_); ++i) ::sigaction(signals_[i], &saved_[i], nullptr);
  }
  KeepProgramSignals(const KeepProgramSignals&) = delete;
  KeepProgramSignals& operator=(const KeepProgramSignals&) = delete;

 private:
  static constexpr int signals_[] = {SIGHUP, SIGINT, SIGTERM};
  static inline std::mutex mutex_;
  static inline int running_ = 0;
  static inline struct sigaction saved_[std::size(signals_)];
};

}  // namespace

std::shared_ptr<const RexxList> script_head() { return snapshot(lists().scripts); }
std::shared_ptr<const RexxList> alias_head() { return snapshot(lists().aliases); }

void read_scr() {
  replace_list(lists().scripts, load_list(settings().script_folder.get(), "zolvo.scr"));
}

void read_als() {
  replace_list(lists().aliases, load_list(settings().alias_folder.get(), "zolvo.als"));
}

RexxOutcome run_rexx_procedure(const std::string& path, const std::string& argument) {
  // The interpreter looks a bare name up along its macro path; the user's
  // procedures live in the working directory.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  std::string arg = argument;
  RXSTRING args[1];
  MAKERXSTRING(args[0], arg.data(), static_cast<ULONG>(arg.size()));
  char buffer[result_buffer] = {};
  RXSTRING result;
  MAKERXSTRING(result, buffer, static_cast<ULONG>(result_buffer));
  SHORT rc = 0;
  KeepProgramSignals keep;
  const APIRET started = RexxStart(1, args, file.c_str(), nullptr, nullptr, RXCOMMAND, nullptr,
                                   &rc, &result);
  RexxOutcome out;
  out.started = static_cast<long>(static_cast<LONG>(started));
  out.rc = rc;
  if (result.strptr) {
    if (out.started == 0) out.result = std::string(result.strptr, result.strlength);
    if (result.strptr != buffer) RexxFreeMemory(result.strptr);
  }
  return out;
}

void call_rexx_proc(const std::string& proc, const std::string& text, Conversation& rec) {
  Session& session = rec.session;
  // The general window's procedures learn which server the line is from.
  const std::string window = rec.name.empty() ? session.server_host.get() : rec.name;
  std::string argument = text::cut(window + " " + text, argument_cap);
  for (char& c : argument)
    if (c == ctcp_marker) c = marker_stand_in;
  for (char& c : argument)
    if (c == separator) c = separator_stand_in;

  const RexxOutcome out = run_rexx_procedure(proc, argument);
  if (out.started != 0) {
    print_msg(1, &rec,
              text::format("Rexx Error %s RC = %d %d\n", proc.c_str(), int(out.started), out.rc));
    return;
  }
  if (!out.result) return;
  for (const std::string& command : result_commands(*out.result))
    write_to_server(1, rec, command);
}

std::vector<std::string> matching_triggers(const std::string& line) {
  const std::shared_ptr<const RexxList> list = script_head();
  std::vector<std::string> procs;
  for (const RexxEntry& trigger : *list)
    if (line.find(trigger.text) != std::string::npos) procs.push_back(trigger.proc_file);
  return procs;
}

bool run_alias(const std::string& word, const std::string& args, Conversation& win) {
  const std::shared_ptr<const RexxList> list = alias_head();
  for (const RexxEntry& alias : *list) {
    if (!text::iequals(word, alias.text)) continue;
    call_rexx_proc(alias.proc_file, args, win);
    return true;
  }
  return false;
}
