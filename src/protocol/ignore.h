#pragma once
// The ignore list: nicknames whose lines the parser drops for a number of
// seconds. Added and listed on the user-interface thread, checked (and
// expired entries removed) on the reader thread; one lock covers every walk.
#include <mutex>
#include <string>
#include <string_view>

struct ignore_corr {
  std::string nick;        // at most 31 characters, compared ignoring case
  long long start_time;    // when made or last renewed
  int seconds;             // how long, from start_time
  ignore_corr* next;
};

// The ignore list of one session.
class IgnoreList {
 public:
  IgnoreList() = default;
  ~IgnoreList();
  IgnoreList(const IgnoreList&) = delete;
  IgnoreList& operator=(const IgnoreList&) = delete;
  std::mutex mutex;             // covers every walk
  ignore_corr* head = nullptr;
};

struct nick_corr;

ignore_corr* add_ignore_corr(IgnoreList& list, std::string_view nick, int seconds);
int delete_ignore_corr(IgnoreList& list, std::string_view nick);
int check_ignore(IgnoreList& list, std::string_view nick);
// Lists the entries in `window`.
void print_ignore_list(IgnoreList& list, nick_corr* window);
// Tests: empty the list.
void clear_ignore_list(IgnoreList& list);
