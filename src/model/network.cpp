/*
 * Keeps one IRC network's channels and people current from server events and answers queries with
 * copies. Both maps are keyed by names folded under the server's case mapping. A channel's members
 * are seats (prefixes, last spoke), while people_ holds each person once, with the keys of the
 * channels they sit in; both sides must change together, and a person goes with their last
 * channel. Public methods take m_ and then call helpers that expect it held and do not lock. NAMES
 * replies gather in `heard` and replace the members only at names_end().
 */
#include "model/network.h"

#include <algorithm>
#include <tuple>

namespace model {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Sorts completions by plain ASCII folding whatever the network's mapping is; "Bob" and "bob" tie
// here, and the caller settles that by comparing bytes.
bool ascii_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
}

// Without multi-prefix a server reports only a member's highest prefix: a
// report that is the start of what is known ("@" of "@+") tells nothing
// new and keeps the rest.
std::string merge_reported(const std::string& known, std::string reported) {
  // An empty report would compare as a match, so it is tested first: it means no prefix, and "@+"
  // becomes "". A report of "+" against "@+" does not match the start and replaces it.
  if (!reported.empty() && known.compare(0, reported.size(), reported) == 0) return known;
  return reported;
}

// "nick!user@host" split as irc::split_user_host does (the model sits below
// the message layer): the nickname ends at "!" or "@", a bare word is a
// nickname alone.
void split_source(std::string_view word, std::string_view& nick, std::string_view& user,
                  std::string_view& host) {
  // "bob!b@host" ends the nickname at 3 and leaves "!b@host", giving user "b" and host "host".
  // "bob@host" skips the "!" branch and has no user; "bob!b" has no host.
  const std::size_t nick_end = word.find_first_of("!@");
  nick = word.substr(0, nick_end);
  user = host = {};
  // A bare word must return here: substr at npos would throw.
  if (nick_end == std::string_view::npos) return;
  std::string_view rest = word.substr(nick_end);
  if (rest[0] == '!') {
    rest.remove_prefix(1);
    const std::size_t at = rest.find('@');
    user = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at);
  }
  if (!rest.empty()) host = rest.substr(1);
}

// Letters come first, then the arguments that are not empty, in the same order: n, k with "x" and
// l with "5" give "+nkl x 5". No modes give an empty string, not "+".
std::string render_modes(const std::vector<std::pair<char, std::string>>& modes) {
  if (modes.empty()) return {};
  std::string out = "+";
  for (const auto& [letter, argument] : modes) out.push_back(letter);
  for (const auto& [letter, argument] : modes)
    if (!argument.empty()) out.append(" ").append(argument);
  return out;
}

}  // namespace

// ---- Helpers (under m_) ----------------------------------------------------

std::string NetworkModel::key(std::string_view name) const { return model::fold(features_.casemapping, name); }

// While the own nickname is unset nobody matches, not even an empty name.
bool NetworkModel::own(std::string_view nick) const {
  return !own_nick_.empty() && same(features_.casemapping, nick, own_nick_);
}

// The pointer leads into channels_: use it only while m_ is held and the channel is not erased.
NetworkModel::ChannelState* NetworkModel::find(std::string_view channel) {
  auto it = channels_.find(key(channel));
  return it == channels_.end() ? nullptr : &it->second;
}

const NetworkModel::ChannelState* NetworkModel::find(std::string_view channel) const {
  auto it = channels_.find(key(channel));
  return it == channels_.end() ? nullptr : &it->second;
}

NetworkModel::Person* NetworkModel::person(std::string_view nick) {
  auto it = people_.find(key(nick));
  return it == people_.end() ? nullptr : &it->second;
}

// True only for the first refusal since the channel last had room, so a full channel can be
// reported once and not for each person turned away.
bool NetworkModel::refuse(ChannelState& ch) {
  const bool first = !ch.told_full;
  ch.told_full = true;
  return first;
}

// The member's seat, made (with its person) when new; nullptr when the
// channel holds its limit already.
NetworkModel::Seat* NetworkModel::seat(ChannelState& ch, const std::string& channel_key,
                                       std::string_view nick, bool& first_refusal) {
  std::string nick_key = key(nick);
  // Looked up before the limit is tested, so someone already seated is not refused in a full
  // channel. first_refusal is written only on a refusal; callers set it to false beforehand.
  if (auto it = ch.members.find(nick_key); it != ch.members.end()) return &it->second;
  if (ch.members.size() >= member_limit_) {
    first_refusal = refuse(ch);
    return nullptr;
  }
  // Finds the person if another channel already brought them in, so their user, host and account
  // are kept. nick_key is moved from last, when nothing else needs it.
  Person& p = people_[nick_key];
  p.nick.assign(nick);
  p.channels.insert(channel_key);
  return &ch.members[std::move(nick_key)];
}

// Takes away the seat and the person's link back to the channel together. nick_key must not refer
// to the key stored in ch.members, because it is read again after that entry is erased.
void NetworkModel::unseat(ChannelState& ch, const std::string& channel_key, const std::string& nick_key) {
  if (ch.members.erase(nick_key) == 0) return;
  if (auto p = people_.find(nick_key); p != people_.end()) {
    p->second.channels.erase(channel_key);
    if (p->second.channels.empty()) people_.erase(p);
  }
  note_removal(ch);
}

// A channel that holds fewer than the limit again reports its next
// refusal anew.
void NetworkModel::note_removal(ChannelState& ch) const {
  if (ch.members.size() < member_limit_) ch.told_full = false;
}

void NetworkModel::leave(std::string_view channel, std::string_view nick) {
  const std::string channel_key = key(channel);
  auto it = channels_.find(channel_key);
  if (it == channels_.end()) return;
  if (!own(nick)) {
    unseat(it->second, channel_key, key(nick));
    return;
  }
  // The user's own leaving drops the whole channel. The members' links back are removed first,
  // while the list still tells who they are; people seen only here are forgotten.
  for (const auto& [nick_key, s] : it->second.members) {
    auto p = people_.find(nick_key);
    if (p == people_.end()) continue;
    p->second.channels.erase(channel_key);
    if (p->second.channels.empty()) people_.erase(p);
  }
  channels_.erase(it);
}

// The symbols that are prefixes on this server, once each, highest first.
std::string NetworkModel::ordered_prefixes(std::string_view symbols) const {
  // On a server with the prefixes "@+", the symbols "+x@+" give "@+": "x" has no rank, and the
  // second "+" is already in.
  std::string out;
  for (char c : symbols)
    if (features_.prefix_rank(c) >= 0 && out.find(c) == std::string::npos) out.push_back(c);
  std::sort(out.begin(), out.end(),
            [this](char a, char b) { return features_.prefix_rank(a) < features_.prefix_rank(b); });
  return out;
}

// Sorting by key makes the result independent of the hash set's order. The names returned are the
// channels' own spellings, not the folded keys.
std::vector<std::string> NetworkModel::names_of(const std::unordered_set<std::string>& channel_keys) const {
  std::vector<std::string> sorted(channel_keys.begin(), channel_keys.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> out;
  out.reserve(sorted.size());
  for (const std::string& k : sorted)
    if (auto it = channels_.find(k); it != channels_.end()) out.push_back(it->second.name);
  return out;
}

// Joins the person's details with the seat's into a copy that stays usable after m_ is released.
Member NetworkModel::snapshot(const std::string& nick_key, const Seat& s) const {
  Member m;
  if (auto it = people_.find(nick_key); it != people_.end()) {
    const Person& p = it->second;
    m.nick = p.nick;
    m.user = p.user;
    m.host = p.host;
    m.account = p.account;
    m.real_name = p.real_name;
    m.away = p.away;
  }
  m.prefixes = s.prefixes;
  m.last_spoke = s.last_spoke;
  return m;
}

// ---- Connection ------------------------------------------------------------

void NetworkModel::set_own_nick(std::string_view nick) {
  std::lock_guard lock(m_);
  own_nick_.assign(nick);
}

void NetworkModel::isupport(const std::vector<std::string>& tokens) {
  std::lock_guard lock(m_);
  // The old values are saved before apply() so the rework below runs only on a real change. It
  // must come after apply(), because key() and prefix_rank() read the new features_.
  const CaseMapping was = features_.casemapping;
  const std::string symbols = features_.prefix_symbols;
  features_.apply(tokens);
  if (features_.casemapping != was) rekey();
  if (features_.prefix_symbols != symbols) reorder_prefixes();
}

// Everything keyed again under the new case mapping. Names that now fold
// alike were one name all along: the first record met is kept.
void NetworkModel::rekey() {
  // Old nickname key to new one: a seat has no nickname of its own, so its new key must be found
  // through the person.
  std::unordered_map<std::string, std::string> new_nick_key;
  std::unordered_map<std::string, Person> people;
  people.reserve(people_.size());
  for (auto& [old_key, p] : people_) {
    std::string k = key(p.nick);
    new_nick_key[old_key] = k;
    // The links hold channel keys of the old mapping; they are emptied here and built again from
    // the seats that are kept.
    p.channels.clear();
    // When the key is taken, try_emplace adds nothing and the later person is dropped. Under ascii
    // "a[" and "a{" are two people; under rfc1459 both fold to "a{" and one stays.
    people.try_emplace(std::move(k), std::move(p));
  }
  std::unordered_map<std::string, ChannelState> channels;
  channels.reserve(channels_.size());
  for (auto& [old_key, ch] : channels_) {
    std::string channel_key = key(ch.name);
    // A second channel folding to the same key is dropped with its seats; people who sat only
    // there have no links and go in the sweep below.
    if (channels.count(channel_key) != 0) continue;
    std::unordered_map<std::string, Seat> members;
    for (auto& [nick_key, s] : ch.members) {
      const std::string& k = new_nick_key[nick_key];
      if (members.try_emplace(k, std::move(s)).second) people[k].channels.insert(channel_key);
    }
    ch.members = std::move(members);
    std::unordered_map<std::string, Heard> heard;
    // Unlike seats, heard entries carry their nickname, so they are keyed again directly.
    for (auto& [nick_key, h] : ch.heard) heard.try_emplace(key(h.nick), std::move(h));
    ch.heard = std::move(heard);
    // Merged seats may have brought the channel below its limit.
    note_removal(ch);
    channels.emplace(std::move(channel_key), std::move(ch));
  }
  // A person whose every seat merged into another's is no longer anyone.
  for (auto it = people.begin(); it != people.end();)
    it = it->second.channels.empty() ? people.erase(it) : std::next(it);
  people_ = std::move(people);
  channels_ = std::move(channels);
}

// A new PREFIX: symbols the server no longer has are dropped, the rest
// ranked its new way.
void NetworkModel::reorder_prefixes() {
  for (auto& [k, ch] : channels_) {
    for (auto& [n, s] : ch.members) s.prefixes = ordered_prefixes(s.prefixes);
    // A NAMES list still being gathered is ranked again too, since names_end() takes these
    // prefixes as they stand.
    for (auto& [n, h] : ch.heard) h.prefixes = ordered_prefixes(h.prefixes);
  }
}

void NetworkModel::set_member_limit(std::size_t limit) {
  std::lock_guard lock(m_);
  // At least 1, so that the user's own seat fits in a new channel. Lowering the limit unseats
  // nobody here; it is tested when someone is added.
  member_limit_ = std::max<std::size_t>(limit, 1);
}

// The own nickname, the member limit and the said_ counter are kept; the server's features go back
// to their defaults, and with them the case mapping.
void NetworkModel::clear() {
  std::lock_guard lock(m_);
  channels_.clear();
  people_.clear();
  features_ = ServerFeatures();
  capabilities_.clear();
}

void NetworkModel::set_capabilities(std::set<std::string> enabled) {
  std::lock_guard lock(m_);
  // The new set replaces the old one: a capability missing from `enabled` is off afterwards.
  capabilities_.clear();
  capabilities_.insert(enabled.begin(), enabled.end());
}

bool NetworkModel::has_capability(std::string_view name) const {
  std::lock_guard lock(m_);
  return capabilities_.find(name) != capabilities_.end();
}

// ---- Membership ------------------------------------------------------------

bool NetworkModel::join(std::string_view channel, std::string_view nick, std::string_view user,
                        std::string_view host) {
  if (channel.empty() || nick.empty()) return false;
  std::lock_guard lock(m_);
  const std::string channel_key = key(channel);
  auto it = channels_.find(channel_key);
  if (it == channels_.end()) {
    // Only the user's own join makes a channel; another person's join to an unknown one is
    // ignored. The own nickname must therefore be set before the first join arrives.
    if (!own(nick)) return false;
    it = channels_.emplace(channel_key, ChannelState{}).first;
    it->second.name.assign(channel);
  }
  bool first_refusal = false;
  // A true result means a refusal to be reported, not success: a join that worked returns false.
  if (!seat(it->second, channel_key, nick, first_refusal)) return first_refusal;
  // A join that brings neither user nor host keeps what is known from elsewhere; if either is
  // given, both are written.
  if (!user.empty() || !host.empty()) {
    Person& p = people_[key(nick)];
    p.user.assign(user);
    p.host.assign(host);
  }
  return false;
}

void NetworkModel::part(std::string_view channel, std::string_view nick) {
  std::lock_guard lock(m_);
  leave(channel, nick);
}

void NetworkModel::kick(std::string_view channel, std::string_view nick) {
  std::lock_guard lock(m_);
  leave(channel, nick);
}

std::vector<std::string> NetworkModel::quit(std::string_view nick) {
  std::lock_guard lock(m_);
  auto p = people_.find(key(nick));
  if (p == people_.end()) return {};
  // The names are gathered before the next line moves the channel set out of the person. The
  // person is erased last, since p->first is the key by which the seats are removed.
  std::vector<std::string> touched = names_of(p->second.channels);
  const std::unordered_set<std::string> channel_keys = std::move(p->second.channels);
  for (const std::string& channel_key : channel_keys) {
    auto ch = channels_.find(channel_key);
    if (ch == channels_.end()) continue;
    ch->second.members.erase(p->first);
    note_removal(ch->second);
  }
  people_.erase(p);
  return touched;
}

std::vector<std::string> NetworkModel::nick_change(std::string_view old_nick, std::string_view new_nick) {
  if (new_nick.empty()) return {};
  std::lock_guard lock(m_);
  // Done before the person is looked up, so the own nickname follows even when the user sits in no
  // channel.
  if (own(old_nick)) own_nick_.assign(new_nick);
  const std::string from = key(old_nick), to = key(new_nick);
  auto p = people_.find(from);
  if (p == people_.end()) return {};
  p->second.nick.assign(new_nick);
  std::vector<std::string> touched = names_of(p->second.channels);
  // A change of case alone, "Bob" to "bob", keeps the key, and the new spelling is already stored.
  // Going on would find this same person as the stale record and erase them.
  if (from == to) return touched;
  // A record already under the new name is stale: the server gives a
  // nickname to one person at a time.
  if (auto stale = people_.find(to); stale != people_.end()) {
    // The stale seats must go before the rename: inserting a node does not replace an entry with
    // the same key, so the renamed seat would be lost.
    for (const std::string& channel_key : stale->second.channels)
      if (auto ch = channels_.find(channel_key); ch != channels_.end()) {
        ch->second.members.erase(to);
        note_removal(ch->second);
      }
    people_.erase(stale);
  }
  // Extracting gives a node whose key can be changed, so the person moves with all their details.
  // Their links need no change, as they hold channel keys.
  auto node = people_.extract(from);
  for (const std::string& channel_key : node.mapped().channels) {
    auto ch = channels_.find(channel_key);
    if (ch == channels_.end()) continue;
    auto s = ch->second.members.extract(from);
    if (s) {
      s.key() = to;
      ch->second.members.insert(std::move(s));
    }
    note_removal(ch->second);
  }
  node.key() = to;
  people_.insert(std::move(node));
  return touched;
}

bool NetworkModel::names(std::string_view channel, const std::vector<std::string>& words) {
  std::lock_guard lock(m_);
  ChannelState* ch = find(channel);
  if (!ch) return false;
  bool first_refusal = false;
  for (const std::string& word : words) {
    // Counts the leading prefix symbols: with "@+" as prefixes, "@+bob!b@h" gives skip 2, the
    // prefixes "@+" and the nickname "bob".
    std::size_t skip = 0;
    while (skip < word.size() && features_.prefix_rank(word[skip]) >= 0) ++skip;
    std::string_view nick, user, host;
    split_source(std::string_view(word).substr(skip), nick, user, host);
    // A word with nothing but prefix symbols names nobody.
    if (nick.empty()) continue;
    std::string nick_key = key(nick);
    auto it = ch->heard.find(nick_key);
    if (it == ch->heard.end()) {
      // The limit counts different nicknames heard. After a refusal the loop goes on, because a
      // later word may update someone already in the list.
      if (ch->heard.size() >= member_limit_) {
        if (refuse(*ch)) first_refusal = true;
        continue;
      }
      it = ch->heard.emplace(std::move(nick_key), Heard{}).first;
    }
    Heard& h = it->second;
    h.nick.assign(nick);
    h.prefixes = ordered_prefixes(std::string_view(word).substr(0, skip));
    h.user.assign(user);
    h.host.assign(host);
  }
  return first_refusal;
}

void NetworkModel::names_end(std::string_view channel) {
  std::lock_guard lock(m_);
  const std::string channel_key = key(channel);
  auto it = channels_.find(channel_key);
  // An end with nothing heard changes nothing; replacing the members with an empty list would
  // unseat everyone but the user.
  if (it == channels_.end() || it->second.heard.empty()) return;
  ChannelState& ch = it->second;
  std::unordered_map<std::string, Seat> members;
  // One place more for the user, who is kept even when not named.
  members.reserve(ch.heard.size() + 1);
  for (auto& [nick_key, h] : ch.heard) {
    Seat s;
    // The old seat is taken over so that last_spoke survives the new list and its prefixes can be
    // merged with those reported.
    if (auto old = ch.members.find(nick_key); old != ch.members.end()) s = std::move(old->second);
    s.prefixes = merge_reported(s.prefixes, std::move(h.prefixes));
    Person& p = people_[nick_key];
    p.nick = std::move(h.nick);
    // Without user and host in the reply, those already known stay.
    if (!h.user.empty() || !h.host.empty()) {
      p.user = std::move(h.user);
      p.host = std::move(h.host);
    }
    p.channels.insert(channel_key);
    members.emplace(nick_key, std::move(s));
  }
  // Those not named any more have left; the user stays in the channel
  // whatever the list says.
  for (auto& [nick_key, s] : ch.members) {
    if (members.count(nick_key) != 0) continue;
    auto p = people_.find(nick_key);
    if (p != people_.end() && own(p->second.nick)) {
      members.emplace(nick_key, std::move(s));
      continue;
    }
    // The old seat goes when ch.members is replaced below, so here only the person's link is
    // removed, and the person too if it was the last.
    if (p == people_.end()) continue;
    p->second.channels.erase(channel_key);
    if (p->second.channels.empty()) people_.erase(p);
  }
  ch.members = std::move(members);
  ch.heard.clear();
  note_removal(ch);
}

void NetworkModel::who_reply(std::string_view channel, std::string_view nick, std::string_view user,
                             std::string_view host, std::string_view flags, std::string_view real_name) {
  std::lock_guard lock(m_);
  // A reply about someone who shares no channel is ignored: a person without a channel would have
  // nothing to remove them later.
  Person* p = person(nick);
  if (!p) return;
  p->nick.assign(nick);
  // An empty user or host keeps the known one, while the real name is overwritten even by an empty
  // one.
  if (!user.empty()) p->user.assign(user);
  if (!host.empty()) p->host.assign(host);
  p->real_name.assign(real_name);
  // The first flag is "H" for here or "G" for gone; anything else leaves the away mark as it was.
  if (!flags.empty() && (flags[0] == 'H' || flags[0] == 'G')) p->away = flags[0] == 'G';
  ChannelState* ch = find(channel);
  // The person's details are stored by now. The prefixes need a seat, so a reply naming a channel
  // not held here ends at this point.
  if (!ch) return;
  auto s = ch->members.find(key(nick));
  if (s == ch->members.end()) return;
  std::string reported;
  // The first flag was read above. The min matters for empty flags, where substr(1) would throw.
  // "G*@" reports "@" when "*" is no prefix on this server.
  for (char c : flags.substr(std::min<std::size_t>(1, flags.size())))
    if (features_.prefix_rank(c) >= 0) reported.push_back(c);
  // Known "@+" with "@" reported stays "@+"; flags without a prefix clear it.
  s->second.prefixes = merge_reported(s->second.prefixes, ordered_prefixes(reported));
}

// ---- Modes -----------------------------------------------------------------

std::vector<ModeChange> NetworkModel::read_modes(std::string_view target, std::string_view modestring,
                                                 const std::vector<std::string>& args) const {
  // Arguments are handed out only for channels; letters in a nickname's modes get none.
  const bool channel = features_.is_channel(target);
  std::vector<ModeChange> changes;
  // Letters before the first sign count as added, and a sign holds until the next one.
  bool adding = true;
  std::size_t next = 0;
  for (char c : modestring) {
    if (c == '+' || c == '-') {
      adding = c == '+';
      continue;
    }
    if (c == ' ') continue;
    ModeChange change{adding, c, {}};
    // Arguments are used up from left to right by the modes that take one. When they run out, the
    // change is still returned, with an empty argument.
    if (channel && features_.mode_takes_argument(c, adding) && next < args.size()) change.argument = args[next++];
    changes.push_back(std::move(change));
  }
  return changes;
}

void NetworkModel::apply_modes(ChannelState& ch, const std::vector<ModeChange>& changes) {
  for (const ModeChange& c : changes) {
    // A mode with a prefix symbol belongs to a member's seat and not to the channel's modes; it is
    // skipped when the nickname has no seat.
    if (const char symbol = features_.prefix_for_mode(c.mode)) {
      auto s = ch.members.find(key(c.argument));
      if (s == ch.members.end()) continue;
      std::string& prefixes = s->second.prefixes;
      const std::size_t at = prefixes.find(symbol);
      // Setting "@" on someone with "+" gives "@+" after ranking. Setting a prefix they have, or
      // removing one they lack, changes nothing.
      if (c.adding && at == std::string::npos)
        prefixes = ordered_prefixes(prefixes + symbol);
      else if (!c.adding && at != std::string::npos)
        prefixes.erase(at, 1);
      continue;
    }
    // List modes such as bans add entries to a list, so they are not kept among the channel's
    // modes.
    if (features_.list_modes.find(c.mode) != std::string::npos) continue;
    // One entry per letter: "+l 5" and then "+l 10" leave a single l with "10" in its old place.
    // Removal goes by the letter and ignores the argument.
    auto kept = std::find_if(ch.modes.begin(), ch.modes.end(), [&](const auto& m) { return m.first == c.mode; });
    if (!c.adding) {
      if (kept != ch.modes.end()) ch.modes.erase(kept);
    } else if (kept != ch.modes.end()) {
      kept->second = c.argument;
    } else {
      ch.modes.emplace_back(c.mode, c.argument);
    }
  }
}

std::vector<ModeChange> NetworkModel::mode(std::string_view target, std::string_view modestring,
                                           const std::vector<std::string>& args) {
  std::lock_guard lock(m_);
  std::vector<ModeChange> changes = read_modes(target, modestring, args);
  // The changes are returned even if the target is a nickname or a channel not held; then nothing
  // is stored.
  if (ChannelState* ch = find(target)) apply_modes(*ch, changes);
  return changes;
}

std::vector<ModeChange> NetworkModel::channel_modes(std::string_view channel, std::string_view modestring,
                                                    const std::vector<std::string>& args) {
  std::lock_guard lock(m_);
  std::vector<ModeChange> changes = read_modes(channel, modestring, args);
  if (ChannelState* ch = find(channel)) {
    // The string is taken as the full set of modes, so the old ones go first. Members' prefixes
    // are not cleared.
    ch->modes.clear();
    apply_modes(*ch, changes);
  }
  return changes;
}

// ---- Channel details and people ---------------------------------------------

void NetworkModel::topic(std::string_view channel, std::string_view text, std::string_view setter,
                         std::int64_t time) {
  std::lock_guard lock(m_);
  if (ChannelState* ch = find(channel)) {
    ch->topic.assign(text);
    ch->topic_setter.assign(setter);
    ch->topic_time = time;
  }
}

void NetworkModel::topic_who_time(std::string_view channel, std::string_view setter, std::int64_t time) {
  std::lock_guard lock(m_);
  if (ChannelState* ch = find(channel)) {
    // The topic's text stays as topic() stored it.
    ch->topic_setter.assign(setter);
    ch->topic_time = time;
  }
}

void NetworkModel::created(std::string_view channel, std::int64_t time) {
  std::lock_guard lock(m_);
  if (ChannelState* ch = find(channel)) ch->created = time;
}

void NetworkModel::spoke(std::string_view channel, std::string_view nick) {
  std::lock_guard lock(m_);
  ChannelState* ch = find(channel);
  if (!ch) return;
  // said_ runs through all channels and only rises, so a higher number means spoken later;
  // completions() sorts by it.
  if (auto s = ch->members.find(key(nick)); s != ch->members.end()) s->second.last_spoke = ++said_;
}

void NetworkModel::set_account(std::string_view nick, std::string_view account) {
  std::lock_guard lock(m_);
  // "*" is how a server says that someone is logged out, stored as an empty account.
  if (Person* p = person(nick)) p->account.assign(account == "*" ? std::string_view() : account);
}

void NetworkModel::set_away(std::string_view nick, bool away) {
  std::lock_guard lock(m_);
  if (Person* p = person(nick)) p->away = away;
}

void NetworkModel::set_host(std::string_view nick, std::string_view user, std::string_view host) {
  std::lock_guard lock(m_);
  // Both are overwritten even when empty, unlike in who_reply().
  if (Person* p = person(nick)) {
    p->user.assign(user);
    p->host.assign(host);
  }
}

void NetworkModel::set_real_name(std::string_view nick, std::string_view real_name) {
  std::lock_guard lock(m_);
  if (Person* p = person(nick)) p->real_name.assign(real_name);
}

// ---- Queries ---------------------------------------------------------------

ServerFeatures NetworkModel::features() const {
  std::lock_guard lock(m_);
  return features_;
}

CaseMapping NetworkModel::casemapping() const {
  std::lock_guard lock(m_);
  return features_.casemapping;
}

std::string NetworkModel::own_nick() const {
  std::lock_guard lock(m_);
  return own_nick_;
}

bool NetworkModel::is_own_nick(std::string_view nick) const {
  std::lock_guard lock(m_);
  return own(nick);
}

bool NetworkModel::is_channel_name(std::string_view name) const {
  std::lock_guard lock(m_);
  return features_.is_channel(name);
}

bool NetworkModel::in_channel(std::string_view channel) const {
  std::lock_guard lock(m_);
  return find(channel) != nullptr;
}

std::optional<Channel> NetworkModel::channel(std::string_view channel) const {
  std::lock_guard lock(m_);
  const ChannelState* ch = find(channel);
  if (!ch) return std::nullopt;
  Channel out;
  out.name = ch->name;
  out.topic = ch->topic;
  out.topic_setter = ch->topic_setter;
  out.topic_time = ch->topic_time;
  out.modes = render_modes(ch->modes);
  out.created = ch->created;
  // Ranked by the highest prefix; no prefix ranks below every prefix.
  const int unranked = int(features_.prefix_symbols.size());
  // Pointers are sorted, not Members, so each person is copied once, in final order. They stay
  // valid because m_ is held until the return.
  std::vector<std::tuple<int, const std::string*, const Seat*>> order;
  order.reserve(ch->members.size());
  for (const auto& [nick_key, s] : ch->members)
    order.emplace_back(s.prefixes.empty() ? unranked : features_.prefix_rank(s.prefixes[0]), &nick_key, &s);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
    // Equal ranks go by the folded nickname, which is unique within a channel, so the order is the
    // same on each call.
    return *std::get<1>(a) < *std::get<1>(b);
  });
  out.members.reserve(order.size());
  for (const auto& [rank, nick_key, s] : order) out.members.push_back(snapshot(*nick_key, *s));
  return out;
}

std::vector<std::string> NetworkModel::channel_names() const {
  std::lock_guard lock(m_);
  // Sorted by folded key through pointers, so no ChannelState is copied for the sake of its name.
  std::vector<const std::pair<const std::string, ChannelState>*> sorted;
  sorted.reserve(channels_.size());
  for (const auto& entry : channels_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::vector<std::string> out;
  out.reserve(sorted.size());
  for (auto* entry : sorted) out.push_back(entry->second.name);
  return out;
}

std::vector<std::string> NetworkModel::channels_of(std::string_view nick) const {
  std::lock_guard lock(m_);
  auto p = people_.find(key(nick));
  return p == people_.end() ? std::vector<std::string>() : names_of(p->second.channels);
}

bool NetworkModel::is_member(std::string_view channel, std::string_view nick) const {
  std::lock_guard lock(m_);
  const ChannelState* ch = find(channel);
  return ch && ch->members.count(key(nick)) != 0;
}

std::optional<Member> NetworkModel::member(std::string_view channel, std::string_view nick) const {
  std::lock_guard lock(m_);
  const ChannelState* ch = find(channel);
  if (!ch) return std::nullopt;
  const std::string nick_key = key(nick);
  auto s = ch->members.find(nick_key);
  if (s == ch->members.end()) return std::nullopt;
  return snapshot(nick_key, s->second);
}

std::vector<std::string> NetworkModel::completions(std::string_view channel, std::string_view prefix) const {
  // The hits are copies, so the lock covers only the gathering, and the sorting below runs without
  // it.
  std::vector<std::pair<std::uint64_t, std::string>> hits;
  {
    std::lock_guard lock(m_);
    const ChannelState* ch = find(channel);
    if (!ch) return {};
    // Folded like the keys it is compared with, so "BO" finds "bob"; an empty prefix matches every
    // member.
    const std::string folded_prefix = key(prefix);
    for (const auto& [nick_key, s] : ch->members) {
      if (nick_key.compare(0, folded_prefix.size(), folded_prefix) != 0) continue;
      if (auto p = people_.find(nick_key); p != people_.end()) hits.emplace_back(s.last_spoke, p->second.nick);
    }
  }
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    // The latest speaker comes first. Equal numbers go alphabetically without regard to ASCII
    // case, and the last comparison by bytes settles what is left.
    if (a.first != b.first) return a.first > b.first;
    if (ascii_less(a.second, b.second)) return true;
    if (ascii_less(b.second, a.second)) return false;
    return a.second < b.second;
  });
  std::vector<std::string> out;
  out.reserve(hits.size());
  for (auto& h : hits) out.push_back(std::move(h.second));
  return out;
}

bool NetworkModel::same_name(std::string_view a, std::string_view b) const {
  std::lock_guard lock(m_);
  return same(features_.casemapping, a, b);
}

std::string NetworkModel::fold(std::string_view name) const {
  std::lock_guard lock(m_);
  // The result holds for the present case mapping only: after isupport() changes it, a folded name
  // kept elsewhere may no longer match.
  return key(name);
}

}  // namespace model
