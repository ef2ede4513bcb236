/*
 * Keeps the lines in a deque that owns them, while the rows, both waiting queues and the name
 * index hold pointers into it; adding at the end of a deque leaves those pointers valid. New lines
 * enter through append or put and wait, place_at_end gives them rows, and merge then sorts the new
 * replies in. The listener hears of clearing and of lines added or replaced, but not of placing or
 * merging.
 */
#include "lists/channel_list.h"

#include <algorithm>

#include "common/text.h"


namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = text::lower(c);
  return out;
}

// Packs eight bytes with the first one highest, so comparing two numbers orders them as comparing
// the bytes would. Bytes past the end count as zero: "#ab" gives 0x2361620000000000, below "#abc".
std::uint64_t bytes_at(const std::string& order, std::size_t from) {
  std::uint64_t h = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    h = h << 8 | (i < order.size() ? static_cast<unsigned char>(order[i]) : 0u);
  return h;
}

}  // namespace

std::string channel_key(std::string_view line) { return lowered(line.substr(0, line.find(' '))); }

// The copied head stays right because order never changes after add; put rewrites only the text.
ChannelList::Slot ChannelList::slot_of(Entry* e) {
  return Slot{{bytes_at(e->order, 0), bytes_at(e->order, 8)}, e};
}

namespace {

template <typename S>
bool before(const S& a, const S& b) {
  if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
  if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
  // Reached only when the first 16 bytes tie, so the full strings decide.
  return a.entry->order < b.entry->order;
}

}  // namespace

void ChannelList::set_listener(Listener listener, void* ctx) {
  listener_ = listener;
  ctx_ = ctx;
}

void ChannelList::drop_listener(void* ctx) {
  if (ctx_ == ctx) set_listener(nullptr, nullptr);
}

void ChannelList::notify(Change change) {
  if (listener_) listener_(ctx_, change);
}

void ChannelList::clear() {
  notify(Change::about_to_clear);
  rows_.clear();
  waiting_end_.clear();
  waiting_sorted_.clear();
  sorted_taken_ = 0;
  index_.clear();
  store_.clear();
  merge_from_ = none;
  text_changed_ = false;
  refused_ = false;
  notify(Change::cleared);
}

ChannelList::Entry* ChannelList::add(std::string line, const std::string& key) {
  std::string order = lowered(line);
  store_.push_back(Entry{std::move(line), std::move(order), -1});
  Entry* e = &store_.back();
  // A name listed twice is found by its first line, as a search from the
  // top would find it.
  index_.emplace(key, e);
  return e;
}

void ChannelList::append(std::string line) {
  const std::string key = channel_key(line);
  waiting_end_.push_back(add(std::move(line), key));
  notify(Change::changed);
}

ChannelList::Put ChannelList::put(std::string line) {
  const std::string key = channel_key(line);
  if (auto it = index_.find(key); it != index_.end()) {
    Entry* e = it->second;
    e->text = std::move(line);
    // A line still waiting needs no flag: its new text is what gets placed later.
    if (e->row >= 0) text_changed_ = true;
  } else if (store_.size() >= max_channels) {
    const bool first = !refused_;
    refused_ = true;
    return first ? Put::refused_first : Put::refused;
  } else {
    waiting_sorted_.push_back(add(std::move(line), key));
  }
  notify(Change::changed);
  return Put::kept;
}

int ChannelList::find(std::string_view name) const {
  auto it = index_.find(lowered(name));
  return it == index_.end() ? -1 : it->second->row;
}

// With two appended lines and five replies waiting, a max of 4 places both appended lines and two
// replies, leaving three. A negative max becomes the largest size_t, so everything is placed.
void ChannelList::place_at_end(int max) {
  if (waiting() == 0) return;
  // Lines appended at the end stay out of the sorting.
  if (!waiting_end_.empty()) merge();
  std::size_t room = max < 0 ? std::size_t(-1) : std::size_t(max);
  std::size_t ends = std::min(room, waiting_end_.size());
  for (std::size_t i = 0; i < ends; ++i) {
    waiting_end_[i]->row = int(rows_.size());
    rows_.push_back(slot_of(waiting_end_[i]));
  }
  waiting_end_.erase(waiting_end_.begin(), waiting_end_.begin() + std::ptrdiff_t(ends));
  room -= ends;
  const std::size_t sorted = std::min(room, waiting_sorted_.size() - sorted_taken_);
  if (sorted == 0) return;
  // Batches placed before a merge share one unsorted tail, so its start is kept from the first of
  // them.
  if (!needs_merge()) merge_from_ = rows_.size();
  for (std::size_t i = 0; i < sorted; ++i) {
    Entry* e = waiting_sorted_[sorted_taken_ + i];
    e->row = int(rows_.size());
    rows_.push_back(slot_of(e));
  }
  sorted_taken_ += sorted;
  if (sorted_taken_ == waiting_sorted_.size()) {
    waiting_sorted_.clear();
    sorted_taken_ = 0;
  }
}

void ChannelList::merge() {
  if (!needs_merge()) return;
  const auto mid = rows_.begin() + std::ptrdiff_t(merge_from_);
  // Stable throughout: equal lines keep their arrival order, and a new line
  // goes after the lines already equal to it.
  std::stable_sort(mid, rows_.end(), before<Slot>);
  std::inplace_merge(rows_.begin(), mid, rows_.end(), before<Slot>);
  // Any row may have shifted, and find answers from this number.
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].entry->row = int(i);
  merge_from_ = none;
}

bool ChannelList::take_text_changes() {
  const bool changed = text_changed_;
  text_changed_ = false;
  return changed;
}
