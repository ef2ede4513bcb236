#include "windows/completion.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>

#include "common/text.h"
#include "core/client.h"

namespace completion {
namespace {

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = text::lower(c);
  return out;
}

Book& book() { return session().members; }

}  // namespace

void joined(std::string_view channel, std::string_view nick) {
  if (channel.empty() || nick.empty()) return;
  Book& b = book();
  std::lock_guard lock(b.m);
  Member& m = b.channels[folded(channel)][folded(nick)];
  m.nick = std::string(nick);
}

void spoke(std::string_view channel, std::string_view nick) {
  if (channel.empty() || nick.empty()) return;
  Book& b = book();
  std::lock_guard lock(b.m);
  Member& m = b.channels[folded(channel)][folded(nick)];
  m.nick = std::string(nick);
  m.spoke = ++b.said;
}

void left(std::string_view channel, std::string_view nick) {
  Book& b = book();
  std::lock_guard lock(b.m);
  const std::string key = folded(nick);
  if (channel.empty()) {
    for (auto& [name, members] : b.channels) members.erase(key);
    return;
  }
  auto it = b.channels.find(folded(channel));
  if (it != b.channels.end()) it->second.erase(key);
}

void renamed(std::string_view old_nick, std::string_view new_nick) {
  if (new_nick.empty()) return;
  Book& b = book();
  std::lock_guard lock(b.m);
  const std::string from = folded(old_nick), to = folded(new_nick);
  for (auto& [name, members] : b.channels) {
    auto it = members.find(from);
    if (it == members.end()) continue;
    Member m = it->second;
    members.erase(it);
    m.nick = std::string(new_nick);
    members[to] = m;
  }
}

void forget_channel(std::string_view channel) {
  Book& b = book();
  std::lock_guard lock(b.m);
  b.channels.erase(folded(channel));
}

bool is_member(std::string_view channel, std::string_view nick) {
  Book& b = book();
  std::lock_guard lock(b.m);
  auto it = b.channels.find(folded(channel));
  return it != b.channels.end() && it->second.count(folded(nick)) != 0;
}

void forget_all() {
  Book& b = book();
  std::lock_guard lock(b.m);
  b.channels.clear();
  b.said = 0;
}

std::vector<std::string> candidates(std::string_view channel, std::string_view prefix,
                                    const std::vector<std::string>& more) {
  std::map<std::string, Member> pool;
  {
    Book& b = book();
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
