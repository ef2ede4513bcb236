#include "core/routing.h"

#include <algorithm>

#include "config/settings.h"
#include "core/client.h"
#include "present/formats.h"
#include "protocol/parsed_line.h"
#include "windows/output.h"
#include "windows/registry.h"

namespace routing {

namespace {

Place conversation(std::string name) { return {Place::Kind::conversation, std::move(name), {}}; }
Place general_or_top(TopRule rule) { return {Place::Kind::general_or_top, {}, rule}; }

// A conversation with a window (open, or asked for and on its way).
bool has_window(const Session& session, const std::string& name) {
  if (name.empty()) return false;
  const Conversation* rec = session.conversations.find(name);
  return rec && (rec->window.load() != 0 || rec->window_pending.load() != 0);
}

// Someone's line about themselves (a quit, a rename) goes where the person
// was: the general window (or the one in front), each shared channel whose
// window is open, and the private conversation with them.
std::vector<Place> about_a_person(const Session& session, const std::string& nick,
                                  const std::vector<std::string>& channels) {
  std::vector<Place> places{general_or_top(TopRule::default_to_top)};
  for (const std::string& channel : channels)
    if (has_window(session, channel)) places.push_back(conversation(channel));
  if (has_window(session, nick)) places.push_back(conversation(nick));
  return places;
}

struct PlacesOf {
  const Session& session;

  std::vector<Place> operator()(const event::Message& m) const {
    if (m.to_channel || m.own) return {conversation(m.target)};
    if (m.kind == event::MessageKind::notice) return {general_or_top(TopRule::notice_to_top)};
    return {conversation(m.from.nick)};
  }
  std::vector<Place> operator()(const event::Join& e) const { return {conversation(e.channel)}; }
  std::vector<Place> operator()(const event::Part& e) const { return {conversation(e.channel)}; }
  std::vector<Place> operator()(const event::Kick& e) const { return {conversation(e.channel)}; }
  std::vector<Place> operator()(const event::TopicChange& e) const {
    return {conversation(e.channel)};
  }
  std::vector<Place> operator()(const event::ModeChange& e) const {
    return {conversation(e.target)};
  }
  std::vector<Place> operator()(const event::Quit& e) const {
    return about_a_person(session, e.who.nick, e.channels);
  }
  std::vector<Place> operator()(const event::NickChange& e) const {
    return about_a_person(session, e.who.nick, e.channels);
  }
  std::vector<Place> operator()(const event::Invite& e) const {
    // Someone else's invitation is news of the channel it is to.
    if (!e.for_me) return {conversation(e.channel)};
    return {general_or_top(TopRule::default_to_top)};
  }
  // The parser shows a standard reply where the command was typed.
  std::vector<Place> operator()(const event::StandardReply&) const {
    return {general_or_top(TopRule::default_to_top)};
  }
  std::vector<Place> operator()(const event::MassChange& e) const {
    return {conversation(e.channel)};
  }
  std::vector<Place> operator()(const event::Refusal& e) const {
    // A join refused is said in the general window, and in the channel's
    // own window too when it has one.
    const bool join = e.numeric == "471" || e.numeric == "473" || e.numeric == "474" ||
                      e.numeric == "475";
    if (join) {
      std::vector<Place> places{{Place::Kind::general, {}, {}}};
      if (has_window(session, e.conversation)) places.push_back(conversation(e.conversation));
      return places;
    }
    return {conversation(e.conversation)};
  }
};

const std::atomic<int>& top_setting(TopRule rule) {
  switch (rule) {
    case TopRule::private_to_top:
      return settings().private_to_top;
    case TopRule::notice_to_top:
      return settings().notice_to_top;
    case TopRule::default_to_top:
      break;
  }
  return settings().default_to_top;
}

}  // namespace

std::vector<Place> places_of(const Session& session, const event::Event& e) {
  return std::visit(PlacesOf{session}, e);
}

std::vector<Conversation*> windows_of(Session& session, const std::vector<Place>& places) {
  std::vector<Conversation*> windows;
  for (const Place& place : places) {
    Conversation* rec = nullptr;
    switch (place.kind) {
      case Place::Kind::conversation:
        rec = place.name.empty() ? nullptr : session.conversations.find(place.name);
        break;
      case Place::Kind::general_or_top:
        rec = general_or_top(session, top_setting(place.rule));
        break;
      case Place::Kind::general:
        break;
    }
    // A conversation without a record shows in its own network's general
    // window; one whose window is closed goes there from the output path,
    // after its log has the line.
    if (!rec) rec = session.conversations.head();
    if (!rec) continue;
    if (std::find(windows.begin(), windows.end(), rec) == windows.end()) windows.push_back(rec);
  }
  return windows;
}

void show_event(Session& session, const event::Event& e) {
  present::Shown shown = present::shown(e);
  const std::vector<Conversation*> windows = windows_of(session, places_of(session, e));
  const Said said{shown.speaker, shown.said, shown.person, shown.person_at};
  for (Conversation* rec : windows) print_said(rec, shown.text, said);
}

}  // namespace routing
