#pragma once
// Which conversations an event belongs to, and showing it there. The
// routing reads the network's model (who is in which channel) and the
// windows that are open; the texts come from present/formats.h.
#include <string>
#include <vector>

#include "core/events.h"

class Session;
struct Conversation;

namespace routing {

// The settings that send a kind of line to the window in front instead of
// the general window.
enum class TopRule { default_to_top, private_to_top, notice_to_top };

struct Place {
  enum class Kind { conversation, general, general_or_top } kind = Kind::general;
  std::string name;                         // the channel or nickname (conversation)
  TopRule rule = TopRule::default_to_top;   // general_or_top
  bool operator==(const Place&) const = default;
};

// The places an event shows in, before they are resolved to windows: a
// conversation without an open window shows in its network's general
// window.
std::vector<Place> places_of(const Session& session, const event::Event& e);

// The windows those places are now, each once.
std::vector<Conversation*> windows_of(Session& session, const std::vector<Place>& places);

// Presents the event and shows it in each of its windows.
void show_event(Session& session, const event::Event& e);

}  // namespace routing
