// Per-network model costs: forced joins to many channels, a huge NAMES
// listing, quits and renames of people in many channels. Prints the time of
// each; the model must stay linear in what an event touches.
//
//   model [--channels N] [--names N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/network.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads a monotonic clock, so a change of the system time during a run can't distort a result.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int channels = 35000, names = 10000;
  // Arguments are taken in pairs, and the i + 1 bound keeps argv[i + 1] valid; a last option
  // without a value is ignored and its default stays.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--channels")) channels = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--names")) names = std::atoi(argv[i + 1]);
  }
  model::NetworkModel m;
  m.set_own_nick("me");
  // The extra one makes room for "me", which is listed in #big besides the generated names: 10001
  // by default.
  m.set_member_limit(static_cast<std::size_t>(names) + 1);

  auto start = Clock::now();
  for (int i = 0; i < channels; ++i) m.join("#chan" + std::to_string(i), "me");
  std::printf("%d joins to new channels: %.1f ms\n", channels, ms_since(start));

  start = Clock::now();
  // Reuses the channel names of the first loop, so this adds a second person to existing channels.
  // Building the strings is part of the time.
  for (int i = 0; i < channels; ++i) m.join("#chan" + std::to_string(i), "roamer", "u", "h");
  std::printf("%d joins of one person: %.1f ms\n", channels, ms_since(start));

  start = Clock::now();
  m.nick_change("roamer", "wanderer");
  std::printf("a rename in %d channels: %.1f ms\n", channels, ms_since(start));
  start = Clock::now();
  // Has to use the new nick, since the rename above has already replaced "roamer".
  m.quit("wanderer");
  std::printf("a quit from %d channels: %.1f ms\n", channels, ms_since(start));

  std::vector<std::string> words{"@me"};
  for (int i = 0; i < names; ++i) words.push_back("+n" + std::to_string(i) + "!user@host.example");
  m.join("#big", "me");
  start = Clock::now();
  // With the defaults, 10001 words make 251 lines, the last holding one word; std::min stops that
  // slice at the end.
  for (std::size_t at = 0; at < words.size(); at += 40) {
    const std::vector<std::string> line(words.begin() + at,
                                        words.begin() + std::min(words.size(), at + 40));
    m.names("#big", line);
  }
  m.names_end("#big");
  std::printf("NAMES of %d in lines of 40: %.1f ms\n", names, ms_since(start));

  start = Clock::now();
  const auto snapshot = m.channel("#big");
  std::printf("a snapshot of %zu members: %.1f ms\n", snapshot->members.size(), ms_since(start));
  start = Clock::now();
  // By default 111 generated nicks start with "n99": n99 itself, n990 to n999 and n9900 to n9999.
  const auto found = m.completions("#big", "n99");
  std::printf("completions among %d: %.1f ms (%zu found)\n", names, ms_since(start), found.size());
  return 0;
}
