#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "core/front_end.h"

extern char** environ;

std::string sound_argument(std::string_view file) {
  // Only a file name travels: no folder the remote user chose.
  const std::size_t slash = file.rfind('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  if (file.empty() || file == "." || file == "..") return {};
  std::string argument = settings().sound_argument.get();
  // Without a prefix a name starting with "-" would read as an option.
  if (argument.empty() && file[0] == '-') argument = "./";
  argument += file;
  return text::cut(argument, text::line_cap);
}

void call_sound(const std::string& player, const std::string& argument) {
  // One player at a time: a request while one plays is skipped, and costs
  // neither a process nor a thread.
  if (client().sound_playing.exchange(true)) return;
  std::string program = text::cut(player, text::path_cap);
  std::string arg = text::cut(argument, text::path_cap);
  // The argument is one word of the player's argument vector: no shell
  // ever reads it.
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    client().sound_playing.store(false);
    front_end().beep(750, 250);
    front_end().beep(250, 250);
    return;
  }
  // The sound plays on while the program goes on; a waiter collects the
  // player when it ends, so no ended player lingers, and lets the next
  // request play.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    client().sound_playing.store(false);
  }).detach();
}
