/*
 * Keeps each conversation record in three structures at once: a vector that owns it and gives it
 * its number, a hash index by folded name, and a linked list of atomic pointers. Appends and index
 * lookups take mutex_, while walks along the list take no lock. The free functions build on this
 * to get from a window id to its record, and to request, open, title and dismiss chat windows. A
 * request from any thread sets window_pending, which stays set until open_requested_window has
 * dealt with it.
 */
#include "windows/registry.h"

#include <mutex>
#include <vector>

#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "net/sockets.h"

namespace {
// Looked-up names are cut like stored ones, so a long name finds its record.
std::string_view as_stored(std::string_view name) { return name.substr(0, text::name_cap); }

}  // namespace

std::string Conversations::key(std::string_view name) const {
  return model::fold(mapping_, as_stored(name));
}

// Rebuilds the index alone, so record pointers and numbers held elsewhere stay good. emplace
// leaves an existing key untouched and owned_ runs oldest first, which is how the older of two
// clashing names wins; the younger stays reachable through the list and its number.
void Conversations::use_casemapping(model::CaseMapping mapping) {
  std::unique_lock lock(mutex_);
  if (mapping == mapping_) return;
  mapping_ = mapping;
  by_name_.clear();
  for (const auto& rec : owned_) by_name_.emplace(key(rec->name), rec.get());
}

Conversation::Conversation(Session& owner, std::string_view n, std::uint32_t place)
    : session(owner), number(place), name(text::cut(n, text::name_cap)) {}

Conversation* Conversations::find(std::string_view name) const {
  std::shared_lock lock(mutex_);
  const auto found = by_name_.find(key(name));
  return found == by_name_.end() ? nullptr : found->second;
}

// Search and append share one exclusive lock, so two threads adding the same name get the same
// record. Growth of owned_ moves the owning pointers, not the records they point to.
Conversation* Conversations::add(std::string_view name) {
  std::unique_lock lock(mutex_);
  std::string key = this->key(name);
  if (const auto found = by_name_.find(key); found != by_name_.end()) return found->second;
  // The size before the append is the new record's index: with three records held, it gets number
  // 3 and lands in owned_[3].
  auto rec = std::make_unique<Conversation>(owner_, name, static_cast<std::uint32_t>(owned_.size()));
  Conversation* added = rec.get();
  owned_.push_back(std::move(rec));
  by_name_.emplace(std::move(key), added);
  // Fully built before it becomes visible to threads walking the list.
  if (tail_) tail_->next.store(added);
  else head_.store(added);
  tail_ = added;
  return added;
}

Conversation* Conversations::at(std::uint32_t number) const {
  std::shared_lock lock(mutex_);
  return number < owned_.size() ? owned_[number].get() : nullptr;
}

std::size_t Conversations::size() const {
  std::shared_lock lock(mutex_);
  return owned_.size();
}

// Closed records all hold 0 in window, so a search for 0 would return the first closed one;
// conversation_of_window turns 0 away beforehand.
Conversation* Conversations::of_window(WindowId window) const {
  for (Conversation* r = head(); r; r = r->next.load())
    if (r->window.load() == window) return r;
  return nullptr;
}

Conversation* conversation_of_window(WindowId window) {
  if (window == 0) return nullptr;
  for (Session* s : client().sessions())
    if (Conversation* rec = s->conversations.of_window(window)) return rec;
  return nullptr;
}

Conversation* conversation_of_who_window(WindowId window) {
  if (window == 0) return nullptr;
  for (Session* s : client().sessions())
    for (Conversation* r = s->conversations.head(); r; r = r->next.load())
      if (r->who_window.load() == window || r->options_window.load() == window) return r;
  return nullptr;
}

void request_remote_window(Session& session, std::string_view name) {
  Conversation* rec = session.conversations.add(name);
  // The exchange lets one caller through: if two threads ask together, the second reads back 1 and
  // leaves. An open window ends the test before the flag is touched.
  if (rec->window.load() != 0 || rec->window_pending.exchange(1) != 0) return;
  front_end().request_window(session, std::string(name), Opener::remote);
}

void follow_nick_change(Session& session, std::string_view old_nick, std::string_view new_nick) {
  if (old_nick.empty() || new_nick.empty()) return;
  front_end().nick_changed(session, std::string(old_nick), std::string(new_nick));
}

void refresh_window_list() { front_end().window_list_changed(); }

std::string chat_title(const Conversation* rec, std::string_view suffix) {
  // A topic keeps the blank its line ended with; a title has no use for it.
  while (!suffix.empty() && suffix.back() == ' ') suffix.remove_suffix(1);
  std::string title;
  if (!suffix.empty())
    title = text::format("%s - %s", rec ? rec->name.c_str() : "", std::string(suffix).c_str());
  else if (rec && !rec->is_channel())
    title = text::format("%s - Private Chat", rec->name.c_str());
  else if (rec)
    title = rec->name;
  // While more than one network is open, connected or not, every title
  // says which one it belongs to.
  if (rec && !rec->name.empty() && client().several_networks_open())
    title += " (" + network_name(rec->session) + ")";
  // The marker goes on before the cut, so a long topic loses characters from its end, perhaps the
  // network name, and not the marker. An unseen private window reads "* bob - Private Chat".
  if (rec && rec->unseen.load()) title.insert(0, unseen_marker);
  title = text::cut(title, 512);
  if (settings().language_filter.load() == 1) filter_inbound(title);
  return title;
}

int open_chat_window(Session& session, std::string_view name, Opener by) {
  Conversation* rec = session.conversations.add(name);
  if (WindowId open = rec->window.load()) {
    if (by == Opener::person) front_end().raise_window(open);
    return 0;
  }
  // Set before the window is created, so that a title built during creation already carries the
  // marker.
  rec->unseen.store(by == Opener::person ? 0 : 1);
  front_end().create_chat_window(*rec, by);
  refresh_window_list();
  return 1;
}

void win_dismissed(WindowId window) {
  if (Conversation* rec = conversation_of_window(window)) {
    // Membership is read here before it is reset below. A channel still at unknown gets a PART
    // too, since its join may yet be confirmed.
    if (rec->is_channel() && rec->session.reader_id.load() != 0 &&
        rec->membership.load() != Membership::put_out)
      write_to_server(0, *rec, "/PART " + rec->name);
    rec->membership.store(Membership::unknown);
    front_end().chat_window_closed(*rec);
    // Cleared after chat_window_closed, which therefore still finds the window's id in the record.
    rec->window.store(0);
    rec->who_window.store(0);
    rec->options_window.store(0);
    // The chat's worker closes its own socket; shutting it down wakes the
    // worker's receive, which a close from here would leave blocked.
    if (std::shared_ptr<DccChatLink> chat = rec->dcc_chat.take()) chat->shut_down();
  }
  refresh_window_list();
}
