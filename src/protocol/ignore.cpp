#include "protocol/ignore.h"

#include <mutex>

#include "common/clock.h"
#include "common/text.h"
#include "irc/mask.h"
#include "irc/message.h"
#include "windows/output.h"

IgnoreList::~IgnoreList() {
  while (IgnoreEntry* gone = head) {
    head = gone->next;
    delete gone;
  }
}

namespace {

constexpr std::size_t mask_cap = 255;

bool is_mask(std::string_view word) { return word.find_first_of("!@") != std::string_view::npos; }

// A mask meets the source in its whole form: "bob@h" is "bob!@h" to it, so
// "*!*@h" holds a sender whose server leaves the user out.
bool matches(const IgnoreEntry& e, std::string_view source, model::CaseMapping casemapping) {
  const irc::UserHost parts = irc::split_user_host(source);
  if (!is_mask(e.nick)) return irc::mask_match(e.nick, parts.nick, casemapping);
  if (source.find('!') != std::string_view::npos) return irc::mask_match(e.nick, source, casemapping);
  std::string whole(parts.nick);
  whole.append("!").append(parts.user).append("@").append(parts.host);
  return irc::mask_match(e.nick, whole, casemapping);
}

IgnoreEntry** find_link(IgnoreList& list, std::string_view nick, model::CaseMapping casemapping) {
  for (IgnoreEntry** link = &list.head; *link; link = &(*link)->next)
    if (model::same(casemapping, (*link)->nick, nick)) return link;
  return nullptr;
}

int delete_locked(IgnoreList& list, std::string_view nick,
                  model::CaseMapping casemapping = model::CaseMapping::rfc1459) {
  IgnoreEntry** link = find_link(list, nick, casemapping);
  if (!link) return 0;
  IgnoreEntry* gone = *link;
  *link = gone->next;
  delete gone;
  return 1;
}
}  // namespace

std::string ignore_entry_text(std::string_view word) {
  return text::cut(word, is_mask(word) ? mask_cap : text::name_cap);
}

IgnoreEntry* add_ignore(IgnoreList& list, std::string_view nick, int seconds,
                        model::CaseMapping casemapping) {
  std::lock_guard lock(list.mutex);
  const long long now = zclock::now();
  if (IgnoreEntry** link = find_link(list, ignore_entry_text(nick), casemapping)) {
    (*link)->seconds = seconds;
    (*link)->start_time = now;
    return *link;
  }
  auto* entry = new IgnoreEntry{ignore_entry_text(nick), now, seconds, nullptr};
  IgnoreEntry** tail = &list.head;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
  return entry;
}

int remove_ignore(IgnoreList& list, std::string_view nick, model::CaseMapping casemapping) {
  std::lock_guard lock(list.mutex);
  return delete_locked(list, nick, casemapping);
}

int check_ignore(IgnoreList& list, std::string_view source, model::CaseMapping casemapping) {
  std::lock_guard lock(list.mutex);
  const long long now = zclock::now();
  for (IgnoreEntry** link = &list.head; *link;) {
    IgnoreEntry* e = *link;
    if (!matches(*e, source, casemapping)) {
      link = &e->next;
    } else if (e->seconds != ignore_forever && now - e->start_time > e->seconds) {
      *link = e->next;
      delete e;
    } else {
      return 1;
    }
  }
  return 0;
}

void print_ignore_list(IgnoreList& list, Conversation* window) {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(list.mutex);
    const long long now = zclock::now();
    for (IgnoreEntry** link = &list.head; *link;) {
      IgnoreEntry* e = *link;
      const long long left = e->seconds - (now - e->start_time);
      if (e->seconds == ignore_forever) {
        lines.push_back(text::format("Ignoring %s until /unignore\n", e->nick.c_str()));
      } else if (left < 0) {
        *link = e->next;
        delete e;
        continue;
      } else {
        lines.push_back(text::format("Ignoring %s for %lld more seconds\n", e->nick.c_str(), left));
      }
      link = &e->next;
    }
  }
  if (lines.empty()) lines.emplace_back("Nobody is ignored\n");
  for (std::string& line : lines) print_local_msg(1, window, std::move(line));
}

// The name passed is a view into the entry being deleted; delete_locked reads it only while
// searching, before the delete.
void clear_ignore_list(IgnoreList& list) {
  std::lock_guard lock(list.mutex);
  while (list.head) delete_locked(list, list.head->nick);
}
