#pragma once
// One IRC network as the engine knows it: the server's features, the
// user's own nickname, the channels the user is in and who is in them.
//
// The reader thread feeds it the events of the server's lines; the user
// interface and the command interpreter read it. One mutex guards it all,
// and every query returns a copy, so no caller ever holds a reference into
// the maps while another thread changes them.
//
// Names compare under the network's case mapping; a CASEMAPPING that
// changes after channels are held re-keys them. Lookups are hashed on
// folded names and each person keeps the channels they are in, so a quit
// or a rename costs the channels of that person, not of the network.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/casemapping.h"
#include "model/server_features.h"

namespace model {

struct Member {
  std::string nick;
  std::string prefixes;  // every prefix known, highest rank first ("@+")
  std::string user, host, account, real_name;
  bool away = false;
  std::uint64_t last_spoke = 0;  // order of the last line said here; 0: never
};

struct Channel {
  std::string name;  // as the server spells it
  std::string topic, topic_setter;
  std::int64_t topic_time = 0;
  std::string modes;  // the kept modes with their arguments, "+ntk key"
  std::int64_t created = 0;
  std::vector<Member> members;  // by prefix rank, then folded nickname
};

struct ModeChange {
  bool adding = true;
  char mode = 0;
  std::string argument;  // empty when the mode takes none or the line had none
  bool operator==(const ModeChange&) const = default;
};

class NetworkModel {
 public:
  static constexpr std::size_t default_member_limit = 10000;

  // ---- Connection ----
  void set_own_nick(std::string_view nick);
  // One 005 line's tokens (see ServerFeatures::apply).
  void isupport(const std::vector<std::string>& tokens);
  // The most members a channel keeps (at least 1); a limit lowered below
  // what a channel holds drops no one.
  void set_member_limit(std::size_t limit);
  // A lost connection: no channel is held any more and the next server may
  // differ. The own nickname stays: it is what the next registration asks
  // for.
  void clear();

  // ---- Events ----
  // The own nickname's join opens the channel; another's adds them to a
  // channel held and is ignored for others. A channel at its member limit
  // takes no new name: the call refused returns true the first time since
  // the channel last held fewer, so that the caller says so once.
  bool join(std::string_view channel, std::string_view nick, std::string_view user = {},
            std::string_view host = {});
  // The own nickname leaving forgets the channel.
  void part(std::string_view channel, std::string_view nick);
  void kick(std::string_view channel, std::string_view nick);
  // The channels (as the server spells them) the person was in, by folded
  // name: the windows a quit or rename is shown in.
  std::vector<std::string> quit(std::string_view nick);
  // The own nickname's rename changes the own nickname even outside every
  // channel.
  std::vector<std::string> nick_change(std::string_view old_nick, std::string_view new_nick);
  // One 353 line's words: each may carry several prefixes ("@+nick") and
  // be "nick!user@host". They are collected until names_end (366), which
  // makes them the channel's members; members named again keep what else
  // is known of them. A 366 with no 353 before it changes nothing: a
  // server that lists no one has not told us everyone left. Returns true
  // as join does when the collection meets the member limit.
  bool names(std::string_view channel, const std::vector<std::string>& words);
  void names_end(std::string_view channel);
  // A 352 line. `flags` starts with H (here) or G (gone) and carries the
  // member's prefixes; `channel` may be "*", which updates only the person.
  // Only people sharing a channel with the user are kept.
  void who_reply(std::string_view channel, std::string_view nick, std::string_view user,
                 std::string_view host, std::string_view flags, std::string_view real_name);
  // A MODE line: the changes with their arguments, read by the server's
  // CHANMODES and PREFIX. Prefix modes change members' prefixes, list modes
  // (bans) are only reported, the others are kept in the channel's modes.
  // A target that is no channel name (a user mode) takes no arguments.
  std::vector<ModeChange> mode(std::string_view target, std::string_view modestring,
                               const std::vector<std::string>& args);
  // A 324 line: the channel's whole set of kept modes.
  std::vector<ModeChange> channel_modes(std::string_view channel, std::string_view modestring,
                                        const std::vector<std::string>& args);
  // TOPIC (with its setter and time) or 332 (text alone; 333 follows).
  void topic(std::string_view channel, std::string_view text, std::string_view setter = {},
             std::int64_t time = 0);
  void topic_who_time(std::string_view channel, std::string_view setter, std::int64_t time);
  void created(std::string_view channel, std::int64_t time);
  // A member said something: nick completion offers recent speakers first.
  void spoke(std::string_view channel, std::string_view nick);
  // Details of a person in any channel held; "*" as account means logged
  // out.
  void set_account(std::string_view nick, std::string_view account);
  void set_away(std::string_view nick, bool away);
  void set_host(std::string_view nick, std::string_view user, std::string_view host);
  void set_real_name(std::string_view nick, std::string_view real_name);

  // The IRCv3 capabilities in effect on the connection (granted by CAP
  // ACK, taken back by CAP DEL); a new connection has none.
  void set_capabilities(std::set<std::string> enabled);
  bool has_capability(std::string_view name) const;

  // ---- Queries (copies) ----
  ServerFeatures features() const;
  CaseMapping casemapping() const;  // without copying the rest of the features
  std::string own_nick() const;
  bool is_own_nick(std::string_view nick) const;
  bool is_channel_name(std::string_view name) const;
  bool in_channel(std::string_view channel) const;
  std::optional<Channel> channel(std::string_view channel) const;
  std::vector<std::string> channel_names() const;  // by folded name
  std::vector<std::string> channels_of(std::string_view nick) const;
  bool is_member(std::string_view channel, std::string_view nick) const;
  std::optional<Member> member(std::string_view channel, std::string_view nick) const;
  // Members whose nickname starts with `prefix` under the case mapping: the
  // most recent speaker first, then the others alphabetically ignoring
  // ASCII case, the order nick completion has always offered.
  std::vector<std::string> completions(std::string_view channel, std::string_view prefix) const;
  bool same_name(std::string_view a, std::string_view b) const;
  std::string fold(std::string_view name) const;

 private:
  // One person, however many channels they share with the user.
  struct Person {
    std::string nick, user, host, account, real_name;
    bool away = false;
    std::unordered_set<std::string> channels;  // folded channel names
  };
  // A person's place in one channel.
  struct Seat {
    std::string prefixes;
    std::uint64_t last_spoke = 0;
  };
  // A name of a 353 line, kept until the 366.
  struct Heard {
    std::string nick, prefixes, user, host;
  };
  struct ChannelState {
    std::string name, topic, topic_setter;
    std::int64_t topic_time = 0, created = 0;
    std::vector<std::pair<char, std::string>> modes;  // in the order set
    std::unordered_map<std::string, Seat> members;    // by folded nickname
    std::unordered_map<std::string, Heard> heard;
    bool told_full = false;  // a refusal was reported since it last held fewer
  };

  // All below run under m_.
  std::string key(std::string_view name) const;
  bool own(std::string_view nick) const;
  ChannelState* find(std::string_view channel);
  const ChannelState* find(std::string_view channel) const;
  Seat* seat(ChannelState& ch, const std::string& channel_key, std::string_view nick, bool& first_refusal);
  bool refuse(ChannelState& ch);
  void unseat(ChannelState& ch, const std::string& channel_key, const std::string& nick_key);
  void leave(std::string_view channel, std::string_view nick);
  void note_removal(ChannelState& ch) const;
  Person* person(std::string_view nick);
  std::string ordered_prefixes(std::string_view symbols) const;
  std::vector<ModeChange> read_modes(std::string_view target, std::string_view modestring,
                                     const std::vector<std::string>& args) const;
  void apply_modes(ChannelState& ch, const std::vector<ModeChange>& changes);
  std::vector<std::string> names_of(const std::unordered_set<std::string>& channel_keys) const;
  Member snapshot(const std::string& nick_key, const Seat& s) const;
  void rekey();
  void reorder_prefixes();

  mutable std::mutex m_;
  ServerFeatures features_;
  std::string own_nick_;
  std::size_t member_limit_ = default_member_limit;
  std::uint64_t said_ = 0;
  std::unordered_map<std::string, ChannelState> channels_;  // by folded name
  std::unordered_map<std::string, Person> people_;          // by folded nickname
  std::set<std::string, std::less<>> capabilities_;
};

}  // namespace model
