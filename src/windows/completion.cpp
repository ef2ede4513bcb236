#include "windows/completion.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>

#include "common/text.h"
#include "config/settings.h"

namespace completion {
namespace {

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = text::lower(c);
  return out;
}

std::size_t names_limit() {
  const int limit = settings().names_limit.load();
  return limit < 1 ? 1 : static_cast<std::size_t>(limit);
}

// The channel's member for `nick`, made when new; nullptr when the channel
// holds its limit already. Under b.m.
Member* place(Book& b, std::string_view channel, std::string_view nick, bool& first_refusal) {
  std::string key = folded(channel);
  auto& members = b.channels[key];
  std::string who = folded(nick);
  if (auto it = members.find(who); it != members.end()) return &it->second;
  if (members.size() >= names_limit()) {
    first_refusal = b.full.insert(std::move(key)).second;
    return nullptr;
  }
  return &members[std::move(who)];
}

// A channel that holds fewer names than the limit again is told anew when
// it next fills. Under b.m.
void note_removal(Book& b, const std::string& key, std::size_t left) {
  if (left < names_limit()) b.full.erase(key);
}

}  // namespace

bool joined(Book& b, std::string_view channel, std::string_view nick) {
  if (channel.empty() || nick.empty()) return false;
  std::lock_guard lock(b.m);
  bool first_refusal = false;
  if (Member* m = place(b, channel, nick, first_refusal)) m->nick.assign(nick);
  return first_refusal;
}

bool spoke(Book& b, std::string_view channel, std::string_view nick) {
  if (channel.empty() || nick.empty()) return false;
  std::lock_guard lock(b.m);
  bool first_refusal = false;
  if (Member* m = place(b, channel, nick, first_refusal)) {
    m->nick.assign(nick);
    m->spoke = ++b.said;
  }
  return first_refusal;
}

void left(Book& b, std::string_view channel, std::string_view nick) {
  std::lock_guard lock(b.m);
  const std::string key = folded(nick);
  if (channel.empty()) {
    for (auto& [name, members] : b.channels)
      if (members.erase(key) != 0) note_removal(b, name, members.size());
    return;
  }
  auto it = b.channels.find(folded(channel));
  if (it != b.channels.end() && it->second.erase(key) != 0)
    note_removal(b, it->first, it->second.size());
}

void renamed(Book& b, std::string_view old_nick, std::string_view new_nick) {
  if (new_nick.empty()) return;
  std::lock_guard lock(b.m);
  const std::string from = folded(old_nick), to = folded(new_nick);
  for (auto& [name, members] : b.channels) {
    auto it = members.find(from);
    if (it == members.end()) continue;
    Member m = it->second;
    members.erase(it);
    m.nick = std::string(new_nick);
    members[to] = m;
    note_removal(b, name, members.size());  // the new name may have been there
  }
}

void forget_channel(Book& b, std::string_view channel) {
  std::lock_guard lock(b.m);
  const std::string key = folded(channel);
  b.channels.erase(key);
  b.full.erase(key);
}

bool is_member(Book& b, std::string_view channel, std::string_view nick) {
  std::lock_guard lock(b.m);
  auto it = b.channels.find(folded(channel));
  return it != b.channels.end() && it->second.count(folded(nick)) != 0;
}

void forget_all(Book& b) {
  std::lock_guard lock(b.m);
  b.channels.clear();
  b.full.clear();
  b.said = 0;
}

std::vector<std::string> candidates(Book& b, std::string_view channel, std::string_view prefix,
                                    const std::vector<std::string>& more) {
  std::map<std::string, Member> pool;
  {
      std::lock_guard lock(b.m);
    auto it = b.channels.find(folded(channel));
    if (it != b.channels.end()) pool.insert(it->second.begin(), it->second.end());
  }
  for (const std::string& n : more)
    if (!n.empty()) pool.try_emplace(folded(n), Member{n, 0});
  std::vector<const Member*> hits;
  for (const auto& [key, m] : pool)
    if (text::istarts_with(m.nick, prefix)) hits.push_back(&m);
  std::stable_sort(hits.begin(), hits.end(), [](const Member* a, const Member* b) {
    if (a->spoke != b->spoke) return a->spoke > b->spoke;
    return folded(a->nick) < folded(b->nick);
  });
  std::vector<std::string> out;
  out.reserve(hits.size());
  for (const Member* m : hits) out.push_back(m->nick);
  return out;
}

std::size_t word_start(const std::string& line, std::size_t cursor) {
  cursor = std::min(cursor, line.size());
  std::size_t start = cursor;
  while (start > 0 && line[start - 1] != ' ') --start;
  return start;
}

Edit complete_with(Cycle& st, const std::string& line, std::size_t cursor,
                   const std::vector<std::string>* fresh) {
  if (fresh) {
    cursor = std::min(cursor, line.size());
    const std::size_t start = word_start(line, cursor);
    if (start == cursor || fresh->empty()) {
      st.active = false;
      return {line, cursor, false};
    }
    st.matches = *fresh;
    st.index = 0;
    st.word_start = start;
    st.tail = line.substr(cursor);
  } else {
    st.index = (st.index + 1) % st.matches.size();
  }
  const std::string suffix = st.word_start == 0 ? ": " : " ";
  std::string tail = st.tail;
  // Completing before a blank does not double it.
  if (!tail.empty() && tail[0] == ' ') tail.erase(0, 1);
  Edit e;
  e.line = line.substr(0, st.word_start) + st.matches[st.index] + suffix;
  e.cursor = e.line.size();
  e.line += tail;
  e.changed = true;
  st.line = e.line;
  st.cursor = e.cursor;
  st.active = true;
  return e;
}

}  // namespace completion
