#include "protocol/ignore.h"

#include <mutex>

#include "common/clock.h"
#include "common/text.h"
#include "windows/output.h"

IgnoreList::~IgnoreList() {
  while (ignore_corr* gone = head) {
    head = gone->next;
    delete gone;
  }
}

namespace {

ignore_corr** find_link(IgnoreList& list, std::string_view nick) {
  for (ignore_corr** link = &list.head; *link; link = &(*link)->next)
    if (text::iequals((*link)->nick, nick)) return link;
  return nullptr;
}

int delete_locked(IgnoreList& list, std::string_view nick) {
  ignore_corr** link = find_link(list, nick);
  if (!link) return 0;
  ignore_corr* gone = *link;
  *link = gone->next;
  delete gone;
  return 1;
}
}  // namespace

ignore_corr* add_ignore_corr(IgnoreList& list, std::string_view nick, int seconds) {
  std::lock_guard lock(list.mutex);
  const long long now = zclock::now();
  if (ignore_corr** link = find_link(list, text::cut(nick, text::name_cap))) {
    (*link)->seconds = seconds;
    (*link)->start_time = now;
    return *link;
  }
  auto* entry = new ignore_corr{text::cut(nick, text::name_cap), now, seconds, nullptr};
  ignore_corr** tail = &list.head;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
  return entry;
}

int delete_ignore_corr(IgnoreList& list, std::string_view nick) {
  std::lock_guard lock(list.mutex);
  return delete_locked(list, nick);
}

int check_ignore(IgnoreList& list, std::string_view nick) {
  std::lock_guard lock(list.mutex);
  ignore_corr** link = find_link(list, nick);
  if (!link) return 0;
  if (zclock::now() - (*link)->start_time > (*link)->seconds) {
    delete_locked(list, nick);
    return 0;
  }
  return 1;
}

void print_ignore_list(IgnoreList& list, nick_corr* window) {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(list.mutex);
    for (ignore_corr* e = list.head; e; e = e->next)
      lines.push_back(text::format("Ignoring %s for %i seconds\n", e->nick.c_str(), e->seconds));
  }
  for (std::string& line : lines) print_local_msg(1, window, std::move(line));
}

void clear_ignore_list(IgnoreList& list) {
  std::lock_guard lock(list.mutex);
  while (list.head) delete_locked(list, list.head->nick);
}
