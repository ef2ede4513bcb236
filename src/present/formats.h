#pragma once
// The shown texts of events: one table of formats, in one place. The output
// path gets each event's text together with who said it and what they said,
// so highlight, nick completion and the script triggers take those words
// from the event instead of reading the shown line back.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/events.h"

namespace present {

struct Shown {
  std::string text;     // the line as the window shows it
  std::string speaker;  // who said it, for someone's words; empty otherwise
  std::string said;     // the words said, when there is a speaker
  // The person the line is from or about (the speaker, the user for their
  // own words, who joined, left, was kicked, set a mode ...), and where
  // their nickname starts in `text`; empty for a line about nobody.
  std::string person;
  std::size_t person_at = 0;
};

// The text of a message as a channel or private window shows it: "<bob> hi",
// "*bob* hi" (private), "**bob** hi" (a notice), "* bob waves".
Shown message(const event::Message& m);

// An action as every window shows it, DCC chats included: "* bob waves".
// The closing CTCP marker, a carriage return and blanks at the end of
// `words` are not shown.
std::string action_line(std::string_view nick, std::string_view words);

// The event's line; `joined` for a Join, "*** bob is joining channel #a ***".
std::string text_of(const event::Join& e);
std::string text_of(const event::Part& e);
std::string text_of(const event::Quit& e);
std::string text_of(const event::Kick& e);
std::string text_of(const event::NickChange& e);
std::string text_of(const event::ModeChange& e);
std::string text_of(const event::TopicChange& e);
std::string text_of(const event::Invite& e);
std::string text_of(const event::Refusal& e);
std::string text_of(const event::StandardReply& e);
std::string text_of(const event::MassChange& e);

// A channel's modes (324) as a sentence: "*** #a has modes +ntl 10: no
// messages from outside, only operators set the topic, at most 10 members".
// Letters without a common meaning are named by the mode string alone.
// `modes` is the reply's text, `letters` each mode set with its argument.
std::string channel_modes_sentence(const std::string& channel, const std::string& modes,
                                   const std::vector<std::pair<char, std::string>>& letters);

// Any event's shown form.
Shown shown(const event::Event& e);

// The passing indicator of who is typing in a window: "alice is typing…",
// "alice and bob are typing…", "alice, bob and 3 others are typing…";
// empty when nobody is.
std::string typing_text(const std::vector<std::string>& typists);

}  // namespace present
