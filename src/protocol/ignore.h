#pragma once
// The ignore list: nicknames and nick!user@host masks whose lines the parser
// drops for a number of seconds, or until they are taken off the list. A word with neither "!" nor "@" is matched
// against the sender's nickname alone, any other against the whole source;
// both may hold "*" and "?" and compare under the network's casemapping. Added and listed on the user-interface thread, checked (and
// expired entries removed) on the reader thread; one lock covers every walk.
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

#include "model/casemapping.h"

struct IgnoreEntry {
  std::string nick;        // nickname (at most 31 characters) or mask, as typed
  long long start_time;    // when made or last renewed
  int seconds;             // how long, from start_time; ignore_forever: no end
  IgnoreEntry* next;
};

// The ignore list of one session.
class IgnoreList {
 public:
  IgnoreList() = default;
  ~IgnoreList();
  IgnoreList(const IgnoreList&) = delete;
  IgnoreList& operator=(const IgnoreList&) = delete;
  std::mutex mutex;             // covers every walk
  IgnoreEntry* head = nullptr;
};

struct Conversation;

// The seconds of an entry that stays until it is taken off the list.
inline constexpr int ignore_forever = std::numeric_limits<int>::max();

// A nickname cut to 31 characters, a mask to 255 (room for a whole host).
std::string ignore_entry_text(std::string_view word);

// An entry already there for the same nickname or mask (compared under
// `casemapping`) is renewed or removed.
IgnoreEntry* add_ignore(IgnoreList& list, std::string_view nick, int seconds,
                        model::CaseMapping casemapping = model::CaseMapping::rfc1459);
int remove_ignore(IgnoreList& list, std::string_view nick,
                  model::CaseMapping casemapping = model::CaseMapping::rfc1459);
// 1 when `source` ("nick!user@host", or a nickname alone) matches an entry
// still running; entries found run out are removed on the way.
int check_ignore(IgnoreList& list, std::string_view source,
                 model::CaseMapping casemapping = model::CaseMapping::rfc1459);
// Lists the entries in `window`, each with the seconds it has left (entries
// run out are removed), or says that nobody is ignored.
void print_ignore_list(IgnoreList& list, Conversation* window);
// Tests: empty the list.
void clear_ignore_list(IgnoreList& list);
