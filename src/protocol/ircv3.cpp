#include "protocol/ircv3.h"

#include <algorithm>

#include "common/text.h"
#include "core/session.h"

// The label counter is not reset either, so a label from before the loss is not handed out again
// for another window.
void Ircv3State::clear() {
  std::lock_guard lock(m_);
  echoes_.clear();
  labels_.clear();
  batches_.clear();
  // The message ids seen stay: the history fetched after a reconnect
  // overlaps what was shown before the loss.
  monitored_.clear();
  away_told_.clear();
  registration_over_.store(false);
}

// True when the nick's message differs from the one last told, or when none is remembered. A new
// nick arriving at a full table empties it whole, which costs at most one repeated notice per
// nick.
bool Ircv3State::away_news(const std::string& nick, const std::string& message) {
  std::lock_guard lock(m_);
  auto it = away_told_.find(nick);
  if (it != away_told_.end() && it->second == message) return false;
  if (it == away_told_.end() && away_told_.size() >= max_echoes) away_told_.clear();
  away_told_[nick] = message;
  return true;
}

// After this, even an unchanged message counts as news again.
void Ircv3State::forget_away(const std::string& nick) {
  std::lock_guard lock(m_);
  away_told_.erase(nick);
}

namespace {

// Names joined with commas into lines of at most ~400 bytes after `head`.
void comma_lines(const std::string& head, const std::vector<std::string>& names,
                 std::vector<std::string>& out) {
  std::string line;
  for (const std::string& n : names) {
    // The 1 is the comma: at 390 bytes a name of 9 still fits, one of 10 starts a new line. A name
    // longer than the limit goes out alone, uncut.
    if (!line.empty() && line.size() + n.size() + 1 > 400) {
      out.push_back(head + line);
      line.clear();
    }
    line += (line.empty() ? "" : ",") + n;
  }
  if (!line.empty()) out.push_back(head + line);
}

}  // namespace

// Returns only the difference from the last call and records the new set at once, so the caller
// has to send every line. With a and b monitored and the list "b c", the result is "MONITOR - a"
// and "MONITOR + c"; the same list again gives nothing. After clear() all names are added anew.
std::vector<std::string> Ircv3State::monitor_changes(
    const std::string& list, std::size_t limit,
    const std::function<std::string(std::string_view)>& fold) {
  // A notify list is a few names; the bound only keeps a huge setting
  // from becoming a flood.
  constexpr std::size_t most = 512;
  if (limit == 0 || limit > most) limit = most;
  // Keyed by the folded name, so two spellings of one nick take one place and the first spelling
  // is sent.
  std::map<std::string, std::string> wanted;
  std::string_view rest = list;
  for (std::string_view w = text::next_word(rest); !w.empty() && wanted.size() < limit;
       w = text::next_word(rest))
    // A comma would split the name on the server's side.
    if (w.find(',') == std::string_view::npos) wanted.emplace(fold(w), std::string(w));
  std::lock_guard lock(m_);
  std::vector<std::string> gone, added;
  for (const auto& [key, name] : monitored_)
    if (!wanted.count(key)) gone.push_back(name);
  for (const auto& [key, name] : wanted)
    if (!monitored_.count(key)) added.push_back(name);
  std::vector<std::string> lines;
  // Removals go first, so the server has room for the additions when its limit is nearly reached.
  comma_lines("MONITOR - ", gone, lines);
  comma_lines("MONITOR + ", added, lines);
  monitored_ = std::move(wanted);
  return lines;
}

void Ircv3State::expect_echo(std::string target, std::string text) {
  std::lock_guard lock(m_);
  if (echoes_.size() >= max_echoes) echoes_.pop_front();
  echoes_.emplace_back(std::move(target), std::move(text));
}

// Removes one entry only: a message sent twice is expected twice. The target must already be
// folded, as echo_key stores it.
bool Ircv3State::take_echo(const std::string& target, const std::string& text) {
  std::lock_guard lock(m_);
  auto it = std::find(echoes_.begin(), echoes_.end(), std::make_pair(target, text));
  if (it == echoes_.end()) return false;
  echoes_.erase(it);
  return true;
}

std::string Ircv3State::new_label(std::string window, bool unasked) {
  std::lock_guard lock(m_);
  std::string label = "z" + std::to_string(++next_label_);
  if (labels_.size() >= max_labels) labels_.pop_front();
  labels_.push_back(Label{label, std::move(window), unasked});
  return label;
}

bool Ircv3State::label_window(std::string_view label, std::string& window, bool* unasked) const {
  std::lock_guard lock(m_);
  for (const Label& l : labels_)
    if (l.label == label) {
      window = l.window;
      if (unasked) *unasked = l.unasked;
      return true;
    }
  return false;
}

void Ircv3State::open_batch(std::string ref, std::string type, std::vector<std::string> params,
                            std::string label) {
  std::lock_guard lock(m_);
  // With the table full a new reference is not recorded: its type and label read as empty and
  // close_batch returns an empty batch. A reference already open may still be reopened, which
  // discards what it had gathered.
  if (batches_.size() >= max_batches && !batches_.count(ref)) return;
  if (params.size() > 8) params.resize(8);
  Batch& b = batches_[std::move(ref)];
  b = Batch{};
  b.type = text::cut(type, 64);
  b.params = std::move(params);
  b.label = std::move(label);
}

Ircv3State::Batch Ircv3State::close_batch(const std::string& ref) {
  std::lock_guard lock(m_);
  auto it = batches_.find(ref);
  if (it == batches_.end()) return {};
  Batch b = std::move(it->second);
  batches_.erase(it);
  return b;
}

std::string Ircv3State::batch_type(const std::string& ref) const {
  std::lock_guard lock(m_);
  auto it = batches_.find(ref);
  return it == batches_.end() ? std::string() : it->second.type;
}

std::string Ircv3State::batch_label(const std::string& ref) const {
  std::lock_guard lock(m_);
  auto it = batches_.find(ref);
  return it == batches_.end() ? std::string() : it->second.label;
}

// Gathers the changes of a batch per channel, to be taken out together by close_batch. Names past
// max_names are only counted in `more`; a channel past the channel limit is dropped without a
// count.
void Ircv3State::note_mass_change(const std::string& ref, const std::string& channel,
                                  const std::string& nick) {
  std::lock_guard lock(m_);
  auto it = batches_.find(ref);
  if (it == batches_.end()) return;
  Batch& b = it->second;
  auto c = b.changes.find(channel);
  if (c == b.changes.end()) {
    if (b.changes.size() >= max_channels_per_batch) return;
    c = b.changes.emplace(channel, event::MassChange{}).first;
    // Any other batch type is recorded as not being a split.
    c->second.split = b.type == "netsplit";
    c->second.channel = channel;
    // The batch's parameters become one text with blanks between, "a.net b.net".
    for (const std::string& server : b.params)
      c->second.servers += (c->second.servers.empty() ? "" : " ") + server;
  }
  event::MassChange& m = c->second;
  if (m.nicks.size() < event::MassChange::max_names)
    m.nicks.push_back(nick);
  else
    ++m.more;
}

// An empty id is treated like any other, so the second line without one would count as seen;
// callers need a real id.
bool Ircv3State::first_sight(const std::string& msgid) {
  std::lock_guard lock(m_);
  if (msgids_.count(msgid)) return false;
  if (msgid_order_.size() >= max_msgids) {
    // Erased from the map before the pop, which destroys the string that front() refers to. The
    // two containers must hold the same ids.
    msgids_.erase(msgid_order_.front());
    msgid_order_.pop_front();
  }
  msgid_order_.push_back(msgid);
  msgids_.emplace(msgid, true);
  return true;
}

namespace {

thread_local Conversation* line_window = nullptr;
thread_local bool line_unasked = false;

// The command word of a line the client sends, upper case.
std::string command_of(std::string_view line) {
  std::string word(text::next_word(line));
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return word;
}

}  // namespace

Conversation* labeled_window() { return line_window; }
bool labeled_unasked() { return line_unasked; }

LabeledLine::LabeledLine(Session&, Conversation* rec, bool unasked)
    : before_(line_window), unasked_before_(line_unasked) {
  line_window = rec;
  line_unasked = unasked;
}
LabeledLine::~LabeledLine() {
  line_window = before_;
  line_unasked = unasked_before_;
}

// The result ends in a blank and goes directly before the line, as in "@label=z7 WHOIS bob". The
// early returns come before new_label, so lines sent without a label do not push older ones out of
// the table.
std::string label_prefix(Session& session, std::string_view line, const std::string& window) {
  if (!session.model.has_capability("labeled-response")) return {};
  const std::string command = command_of(line);
  for (const char* unanswered : {"PRIVMSG", "NOTICE", "PONG", "QUIT", "PASS", "CAP", ""})
    if (command == unanswered) return {};
  return "@label=" + session.ircv3.new_label(window) + " ";
}

std::string unasked_label_prefix(Session& session) {
  if (!session.model.has_capability("labeled-response")) return {};
  return "@label=" + session.ircv3.new_label("", true) + " ";
}

namespace {

// The folded target and the text of a PRIVMSG or NOTICE the user sends,
// when the server echoes them.
bool echo_key(Session& session, std::string_view line, std::string& target, std::string& said) {
  if (!session.model.has_capability("echo-message")) return false;
  const std::string command = command_of(line);
  if (command != "PRIVMSG" && command != "NOTICE") return false;
  text::next_word(line);
  const std::string_view to = text::next_word(line);
  line = text::skip_blanks(line);
  if (to.empty() || line.empty()) return false;
  if (line.front() == ':') line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  target = session.model.fold(to);
  said.assign(line);
  return true;
}

}  // namespace

bool expect_own_echo(Session& session, std::string_view line) {
  std::string target, said;
  if (!echo_key(session, line, target, said)) return false;
  session.ircv3.expect_echo(std::move(target), std::move(said));
  return true;
}

// Withdraws what expect_own_echo noted for the same line. Both build the key through echo_key, so
// it is found only while the capability and the casemapping are unchanged.
void forget_own_echo(Session& session, std::string_view line) {
  std::string target, said;
  if (echo_key(session, line, target, said)) session.ircv3.take_echo(target, said);
}
