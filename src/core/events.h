#pragma once
// What happened on a network, as the engine understands it: a server line
// is parsed once and handled as one of these values. The presentation
// (present/formats.h) turns an event into the program's shown text; the
// routing (core/routing.h) says which conversations it belongs to; the
// output path logs, highlights and completes from the event's words, never
// by reading a shown line back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace event {

// Who a line came from: a person (nick, user, host) or a server.
struct Source {
  std::string nick, user, host;
  std::string server;  // set only when the source is a server
  const std::string& name() const { return nick.empty() ? server : nick; }
};

enum class MessageKind { privmsg, notice, action };

// A PRIVMSG, NOTICE or CTCP ACTION someone sent to a channel or to the user.
struct Message {
  Source from;
  std::string target;  // the channel, or the user's own nickname
  MessageKind kind = MessageKind::privmsg;
  std::string text;
  bool to_channel = false;
  // The user's own line as the server sent it back (echo-message, or
  // another client of the same bouncer): shown with the target.
  bool own = false;
};

struct Join {
  Source who;
  std::string channel;
  bool self = false;
};

struct Part {
  Source who;
  std::string channel, reason;
  bool self = false;
};

// Someone left the network; `channels` are those of the user's channels
// the person was in.
struct Quit {
  Source who;
  std::string reason;
  std::vector<std::string> channels;
};

struct Kick {
  Source by;
  std::string channel, kicked, reason;
  bool self = false;  // the user was kicked
};

struct NickChange {
  Source who;
  std::string new_nick;
  std::vector<std::string> channels;  // shared with the user
  bool self = false;
};

struct ModeChange {
  Source by;
  std::string target;   // a channel, or the user's nickname
  std::string changes;  // the mode words as received: "+o bob"
};

struct TopicChange {
  Source by;
  std::string channel, topic;
};

// `invited` is the user, or (invite-notify) someone else a member of the
// channel invited.
struct Invite {
  Source by;
  std::string channel;
  std::string invited;
  bool for_me = true;
};

// A standard reply (FAIL, WARN, NOTE) about a command.
struct StandardReply {
  enum class Kind { failure, warning, note } kind = Kind::failure;
  std::string command, code, text;
};

// The end of a netsplit or netjoin batch, one per channel: who left with
// the split, or came back with the join. At most `max_names` are named;
// `more` counts the rest.
struct MassChange {
  static constexpr std::size_t max_names = 20;
  bool split = true;
  std::string channel;
  std::vector<std::string> nicks;
  std::size_t more = 0;
  std::string servers;  // "a.example b.example", when the batch named them
};

// The server refused something the user did in a conversation: a line to
// a channel (404), a mode or kick without the rights (482), a join (471,
// 473, 474, 475, 477). `undelivered` is the text that did not arrive, when
// known.
struct Refusal {
  std::string numeric;
  std::string conversation;
  std::string reason;
  std::string undelivered;
};

using Event = std::variant<Message, Join, Part, Quit, Kick, NickChange, ModeChange, TopicChange,
                           Invite, Refusal, StandardReply, MassChange>;

}  // namespace event
