/*
 * Turns events into the lines the windows show. shown() picks the path: a message goes to
 * message(), which also fills in the speaker and the words, and any other event gets its sentence
 * from a text_of overload and its person from PersonOf. These two depend on each other: PersonOf
 * gives the number of bytes text_of writes before the nickname, so a sentence that starts
 * differently needs a new offset there. The mode sentence and the typing text take plain values
 * and stand apart from that path. Nothing here keeps state between calls.
 */
#include "present/formats.h"

#include <string_view>

#include "common/text.h"

namespace present {

namespace {

// A reason in brackets after a sentence, or nothing when there is none.
std::string bracketed(const std::string& reason) {
  // The result brings its own leading blank, so callers put %s right behind a word: "bye " gives "
  // (bye)", and a reason of blanks alone gives nothing.
  std::string_view r = text::skip_blanks(reason);
  while (!r.empty() && r.back() == ' ') r.remove_suffix(1);
  return r.empty() ? std::string() : " (" + std::string(r) + ")";
}

}  // namespace

std::string action_line(std::string_view nick, std::string_view words) {
  // The three are taken off in any mix, so "waves \x01\r" ends as "waves".
  while (!words.empty() && (words.back() == ' ' || words.back() == '\x01' || words.back() == '\r'))
    words.remove_suffix(1);
  std::string line = "* ";
  line += nick;
  // Without words the line is "* bob", with no blank at its end.
  if (!words.empty()) {
    line += ' ';
    line += words;
  }
  return line;
}

Shown message(const event::Message& m) {
  Shown s;
  s.speaker = m.from.name();
  s.said = m.text;
  // "<bob> hi", "*bob* hi" and "* bob waves" put the nickname one or two
  // bytes in; "**bob** hi" two.
  s.person = m.from.nick;
  s.person_at = m.kind == event::MessageKind::privmsg ? 1 : 2;
  switch (m.kind) {
    case event::MessageKind::action:
      s.text = action_line(s.speaker, m.text);
      break;
    case event::MessageKind::notice:
      // A server's notice names nobody: "**** Looking up your hostname".
      s.speaker = m.from.nick;
      // With an empty nickname the two pairs of asterisks meet as "****", and speaker and person
      // are both empty.
      s.text = text::format("**%s** %s", s.speaker.c_str(), m.text.c_str());
      break;
    case event::MessageKind::privmsg: {
      // Room for the timestamp the window puts in front, so that stamping
      // the line copies nothing.
      std::string& line = s.text;
      line.reserve(24 + s.speaker.size() + m.text.size() + 4);
      // The user's own words get angle brackets in a private window too: "<me> hi" when sent,
      // "*bob* hi" when received.
      const bool angled = m.to_channel || m.own;
      line += angled ? '<' : '*';
      line += s.speaker;
      line += angled ? "> " : "* ";
      line += m.text;
      break;
    }
  }
  // The user's own words as the typed echo shows them: no speaker, so no
  // highlight or completion counts them as someone else's.
  if (m.own) {
    // Cleared only here because the text above was built from the speaker. person and person_at
    // stay, so the user's nickname can still be found in the line.
    s.speaker.clear();
    s.said.clear();
  }
  return s;
}

std::string text_of(const event::Join& e) {
  return text::format("*** %s is joining channel %s ***", e.who.name().c_str(), e.channel.c_str());
}

std::string text_of(const event::Part& e) {
  return text::format("*** %s is leaving channel %s%s ***", e.who.name().c_str(),
                      e.channel.c_str(), bracketed(e.reason).c_str());
}

std::string text_of(const event::Quit& e) {
  return text::format("*** %s has left%s ***", e.who.name().c_str(), bracketed(e.reason).c_str());
}

std::string text_of(const event::Kick& e) {
  // This sentence starts with "You", not with a nickname after "*** "; PersonOf tests the same
  // flag and names nobody.
  if (e.self)
    return text::format("You were kicked from %s by %s%s", e.channel.c_str(),
                        e.by.name().c_str(), bracketed(e.reason).c_str());
  return text::format("*** %s was kicked from %s by %s%s ***", e.kicked.c_str(), e.channel.c_str(),
                      e.by.name().c_str(), bracketed(e.reason).c_str());
}

std::string text_of(const event::NickChange& e) {
  return text::format("*** %s changed nickname to %s ***", e.who.name().c_str(),
                      e.new_nick.c_str());
}

std::string text_of(const event::ModeChange& e) {
  return text::format("*** %s sets mode %s", e.by.name().c_str(), e.changes.c_str());
}

std::string text_of(const event::TopicChange& e) {
  // The sentence goes on with " ***" after the topic, so blanks at its end would widen that gap.
  std::string_view topic = e.topic;
  while (!topic.empty() && topic.back() == ' ') topic.remove_suffix(1);
  return text::format("*** %s changed topic to %s ***", e.by.name().c_str(),
                      std::string(topic).c_str());
}

std::string text_of(const event::Invite& e) {
  if (!e.for_me)
    return text::format("*** %s invited %s to %s ***", e.by.name().c_str(), e.invited.c_str(),
                        e.channel.c_str());
  return text::format("**%s** You are invited to %s", e.by.name().c_str(), e.channel.c_str());
}

std::string text_of(const event::StandardReply& e) {
  // Indexed by the numeric value of the kind: the order must match the enum's, and a kind added
  // there needs a word here, or the index runs past the end.
  static constexpr const char* kinds[] = {"Failure", "Warning", "Note"};
  std::string text = e.text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text::format("%s: %s: %s", kinds[static_cast<int>(e.kind)], e.command.c_str(),
                      text.c_str());
}

std::string text_of(const event::MassChange& e) {
  std::string names;
  // Nicknames a and b with more = 3 give "a, b and 3 more"; with more = 0 the list is just "a, b".
  for (const std::string& n : e.nicks) names += (names.empty() ? "" : ", ") + n;
  if (e.more > 0) names += text::format(" and %zu more", e.more);
  const std::string servers = e.servers.empty() ? std::string() : " (" + e.servers + ")";
  if (e.split)
    return text::format("*** Netsplit%s: %s left %s ***", servers.c_str(), names.c_str(),
                        e.channel.c_str());
  return text::format("*** Netjoin%s: %s came back to %s ***", servers.c_str(), names.c_str(),
                      e.channel.c_str());
}

std::string text_of(const event::Refusal& e) {
  // The refusals of a join have sentences of their own.
  struct Sentence {
    const char* numeric;
    // Holds exactly one %s, for the channel; a second would read an argument that is not passed.
    const char* format;
  };
  static constexpr Sentence join_refusals[] = {
      {"471", "Channel %s is full ***"},
      {"473", "Channel %s is invite only ***"},
      {"474", "You are banned from channel %s ***"},
  };
  // A match returns at once, so the server's own reason and any undelivered text are left out of
  // these three sentences.
  for (const Sentence& s : join_refusals)
    if (e.numeric == s.numeric) return text::format(s.format, e.conversation.c_str());
  std::string reason = e.reason;
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  if (!e.undelivered.empty())
    return text::format("*** Not delivered to %s (%s): %s", e.conversation.c_str(), reason.c_str(),
                        e.undelivered.c_str());
  return text::format("*** %s: %s", e.conversation.c_str(), reason.c_str());
}

std::string channel_modes_sentence(const std::string& channel, const std::string& modes,
                                   const std::vector<std::pair<char, std::string>>& letters) {
  struct Meaning {
    char mode;
    const char* words;  // %s: the mode's argument
  };
  // Each text is used as a format with the mode's argument passed along. Only 'l' has a %s; the
  // others ignore the argument, so the key of 'k' is not repeated in the words.
  static constexpr Meaning meanings[] = {
      {'n', "no messages from outside"}, {'t', "only operators set the topic"},
      {'i', "invitation only"},          {'m', "moderated"},
      {'s', "secret"},                   {'p', "private"},
      {'k', "a key is needed"},          {'l', "at most %s members"},
  };
  std::string said;
  // The words follow the order of the letters, not of the table: n, then l with "10", gives "no
  // messages from outside, at most 10 members". A letter missing from the table adds nothing.
  for (const auto& [letter, argument] : letters)
    for (const Meaning& m : meanings) {
      if (m.mode != letter) continue;
      // Without its number the sentence would read "at most  members", so the limit is left to the
      // mode string.
      if (letter == 'l' && argument.empty()) break;
      said += (said.empty() ? "" : ", ") + text::format(m.words, argument.c_str());
      break;
    }
  if (said.empty()) return text::format("*** %s has modes %s", channel.c_str(), modes.c_str());
  return text::format("*** %s has modes %s: %s", channel.c_str(), modes.c_str(), said.c_str());
}

namespace {

// The person a line is about: the events' sentences start with them,
// after "*** " (or "**" for an invitation to the user). Lines about the
// user's own kick, refusals, replies and netsplits name nobody.
struct PersonOf {
  // 4 is the length of "*** ", which the text_of overloads for these events write before the name.
  std::pair<std::string, std::size_t> operator()(const event::Join& e) const { return {e.who.nick, 4}; }
  std::pair<std::string, std::size_t> operator()(const event::Part& e) const { return {e.who.nick, 4}; }
  std::pair<std::string, std::size_t> operator()(const event::Quit& e) const { return {e.who.nick, 4}; }
  std::pair<std::string, std::size_t> operator()(const event::NickChange& e) const {
    return {e.who.nick, 4};
  }
  std::pair<std::string, std::size_t> operator()(const event::ModeChange& e) const {
    return {e.by.nick, 4};
  }
  std::pair<std::string, std::size_t> operator()(const event::TopicChange& e) const {
    return {e.by.nick, 4};
  }
  std::pair<std::string, std::size_t> operator()(const event::Kick& e) const {
    if (e.self) return {};
    return {e.kicked, 4};
  }
  std::pair<std::string, std::size_t> operator()(const event::Invite& e) const {
    // "**bob** You are invited" has the nickname at byte 2, "*** bob invited" at byte 4; the flag
    // is the one text_of tests.
    return {e.by.nick, e.for_me ? 2 : 4};
  }
  // Overload resolution prefers an exact non-template match, so this takes the events without an
  // operator above. A new event about a person compiles without one, but its line then names
  // nobody.
  template <class Other>
  std::pair<std::string, std::size_t> operator()(const Other&) const {
    return {};
  }
};

}  // namespace

Shown shown(const event::Event& e) {
  return std::visit(
      [](const auto& ev) -> Shown {
        // ev is a const reference, so the type is decayed first; otherwise the comparison would
        // never hold.
        if constexpr (std::is_same_v<std::decay_t<decltype(ev)>, event::Message>) {
          return message(ev);
        } else {
          auto [person, at] = PersonOf{}(ev);
          // Speaker and said stay empty: the sentence is the program's, not someone's words.
          return Shown{text_of(ev), {}, {}, std::move(person), at};
        }
      },
      e);
}

std::string typing_text(const std::vector<std::string>& typists) {
  // Three names at most: the strip is one short line.
  constexpr std::size_t named = 3;
  const std::size_t n = typists.size();
  if (n == 0) return {};
  if (n == 1) return typists[0] + " is typing\u2026";
  std::string names;
  if (n <= named) {
    // Stops before the last name, which "and" joins: "alice, bob and carol are typing…".
    for (std::size_t i = 0; i + 1 < n; ++i) names += (i ? ", " : "") + typists[i];
    return names + " and " + typists[n - 1] + " are typing\u2026";
  }
  // Only two names are written here, one fewer than the limit. Five typists give two names and 5 -
  // 2 = 3 others; four give 2 others, so the plural always fits.
  for (std::size_t i = 0; i < named - 1; ++i) names += (i ? ", " : "") + typists[i];
  return text::format("%s and %zu others are typing\u2026", names.c_str(), n - (named - 1));
}

}  // namespace present
