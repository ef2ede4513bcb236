#pragma once
// The Channel List's lines, kept once, here; the window shows them.
//
// A LIST reply can bring tens of thousands of channels, each either
// replacing the line of the same channel (whole name, ignoring case) or
// going to its place in ascending order. A name index finds the line to
// replace at once; new lines wait and are merged into the order in one
// pass when the view next settles the list, so filling is linear per
// settle instead of a search and a shift per line.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ChannelList {
 public:
  struct Entry {
    std::string text;
    std::string order;  // the first text, lower-cased: its place in the list
    int row = -1;       // -1 while it waits to be placed
  };

  // What a view hears, synchronously, as it happens.
  enum class Change { about_to_clear, cleared, changed };
  using Listener = void (*)(void* ctx, Change change);
  void set_listener(Listener listener, void* ctx);
  // Forgets the listener when it is still the one with this ctx.
  void drop_listener(void* ctx);

  void clear();
  // A line at the end, after every line placed or waiting (the bare names
  // of the preferred channels, in the setting's order).
  void append(std::string line);
  // At most this many channels are kept: far more than the largest
  // networks have, and a bound on what a server's LIST reply can make
  // the program hold.
  static constexpr std::size_t max_channels = 200'000;
  // What became of a reply line.
  enum class Put { kept, refused_first, refused };
  // A reply line: replaces the text of the line of the same channel, which
  // keeps its place, or goes to its sorted place while the list holds
  // fewer than max_channels (the first one refused after a clear says
  // so: refused_first).
  Put put(std::string line);

  // Placed lines, in order.
  int size() const { return int(rows_.size()); }
  const std::string& text(int row) const { return rows_[std::size_t(row)].entry->text; }
  const Entry* entry(int row) const { return rows_[std::size_t(row)].entry; }
  // The row of the channel's line, -1 when there is none or it still waits.
  int find(std::string_view name) const;

  // Settling, in the steps a view reports one by one.
  int waiting() const { return int(waiting_end_.size() + waiting_sorted_.size() - sorted_taken_); }
  // Waiting lines go to the end, at most `max` of them: appended ones
  // first, then new replies in the order they came.
  void place_at_end(int max = -1);
  bool needs_merge() const { return merge_from_ != none; }
  // The new replies placed at the end move to their sorted places.
  void merge();
  void settle() {
    place_at_end();
    merge();
  }
  // True once after a placed line's text changed.
  bool take_text_changes();

 private:
  void notify(Change change);
  Entry* add(std::string line, const std::string& key);

  // A placed line with the first 16 bytes of its order beside it, so that
  // merging mostly compares what lies in the row vector itself.
  struct Slot {
    std::uint64_t head[2];
    Entry* entry;
  };
  static Slot slot_of(Entry* e);

  std::deque<Entry> store_;
  std::vector<Slot> rows_;
  std::vector<Entry*> waiting_end_;
  std::vector<Entry*> waiting_sorted_;
  std::size_t sorted_taken_ = 0;  // waiting_sorted_ before this are placed
  static constexpr std::size_t none = std::size_t(-1);
  std::size_t merge_from_ = none;  // rows_ from here on still need merging
  bool refused_ = false;           // a reply was refused since the last clear
  std::unordered_map<std::string, Entry*> index_;
  bool text_changed_ = false;
  Listener listener_ = nullptr;
  void* ctx_ = nullptr;
};

// The channel name of a list line (up to its first blank), lower-cased.
std::string channel_key(std::string_view line);
