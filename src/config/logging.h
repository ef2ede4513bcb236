#pragma once
// Conversation logs (one file per window, "main.log" for the general
// window) and the debug log of raw protocol lines with its replay.
// write_log and write_debug_log are declared in config/hooks.h.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

// What the logs share in the process (the client holds it): the lock each
// line is written under, and the files and folders told as failing (told
// again only after writing them worked once more).
class Session;

struct LogState {
  std::mutex mutex;
  std::set<std::string> failed_files, failed_folders;
  // Where each network beside the first keeps its logs this run (by
  // session id): the log folder, the folder named after the network in
  // it, and the files written there. A network renamed (by its 005) takes
  // those files along to its new folder.
  struct NetworkFiles {
    std::string log_folder, name;
    std::set<std::string> files;
  };
  std::map<std::uint32_t, NetworkFiles> networks;
};

// The log file of a channel or private window: in the log folder (with or
// without a trailing "/"), the window name with every "/" and "." turned
// into "_", then ".log". write_log starts each line with its time (the
// "log_timestamp_format" setting, "[%Y-%m-%d %H:%M:%S]" when absent; the
// time the server put on the line, else now), keeps a later network's
// files in a folder of the log folder named after the network (moved along
// when the network's name changes), and names a private
// conversation with "main" or "debug" "main.private.log" or
// "debug.private.log", so no conversation writes into the general
// window's log, another network's files or the debug log. It reads a leading "~/" of the folder as the home folder,
// makes a missing folder (0700) and creates files 0600; a line the disk
// cannot take whole is taken back, and a file or folder that cannot be
// written is told once in the general window.
std::string log_file_name(const std::string& folder, const std::string& window_name);

// A protocol line as the debug log keeps it: the argument of PASS is
// written as "********".
std::string debug_log_text(const std::string& line);

// Replays "debug.log" through the inbound parser as `session`'s lines (the
// network the replay was asked for in), as far as the file reached when
// the replay began. Runs on the calling thread.
void print_tester(Session& session);
// Starts print_tester on a thread of its own.
void start_print_tester(Session& session);
