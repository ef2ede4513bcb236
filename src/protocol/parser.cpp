#include "protocol/parser.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>

#include "common/clock.h"
#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "core/events.h"
#include "core/routing.h"
#include "present/formats.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/ctcp.h"
#include "protocol/ignore.h"
#include "protocol/ircv3.h"
#include "protocol/parsed_line.h"
#include "protocol/tags.h"
#include "protocol/transforms.h"
#include "protocol/typing.h"
#include "windows/features.h"
#include "windows/output.h"
#include "core/front_end.h"
#include "windows/registry.h"

// ---- the pieces of a line ------------------------------------------------------

namespace {

std::string joined(const ParsedLine& p, std::size_t from, bool colon_before_last) {
  const std::vector<std::string>& params = p.message.params;
  if (from >= params.size()) return {};
  std::size_t size = p.line_end.size() + params.size() - from + 1;
  for (std::size_t i = from; i < params.size(); ++i) size += params[i].size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = from; i < params.size(); ++i) {
    if (i > from) out += ' ';
    if (colon_before_last && i + 1 == params.size()) out += ':';
    out += params[i];
  }
  out += p.line_end;
  return out;
}

}  // namespace

std::string ParsedLine::text_from(std::size_t i) const { return joined(*this, i, false); }

std::string ParsedLine::colon_text_from(std::size_t i) const { return joined(*this, i, true); }

std::string ParsedLine::error_text() const { return std::string(line.substr(0, first_cut)); }

namespace {

// Where the error lines cut the received line: after the command of a line
// without a source, after the nickname of a user source, after the server
// of a server source; the whole line when that part is missing.
std::size_t error_cut(const ParsedLine& p) {
  const std::string_view line = p.line;
  if (line.empty() || line[0] != ':') {
    if (p.command.empty()) return line.size();
    return line.find_first_not_of(' ') + p.command.size();
  }
  if (p.message.from_user()) return 1 + p.nick.size();
  return p.server.empty() ? line.size() : 1 + p.server.size();
}

// The line after its tag section, unless nothing follows the tags.
std::string_view after_tags(std::string_view line) {
  if (line.empty() || line[0] != '@') return line;
  std::string_view rest = line;
  text::next_word(rest);
  rest = text::skip_blanks(rest);
  return rest.empty() ? line : rest;
}

}  // namespace

ParsedLine::ParsedLine(const irc::Message& m, std::string_view received, bool ended_with_cr)
    : message(m), line(after_tags(received)) {
  nick = m.nick();
  user_host = m.user_host();
  server = m.server();
  command = m.command;
  if (ended_with_cr) line_end = line.substr(line.size() - 1);
  first_cut = error_cut(*this);
}

LineEnd parse_error(Session& session, int number, const ParsedLine& p) {
  print_msg(0, session.conversations.head(), text::format("PARSE ERROR%i %s\n", number, p.error_text().c_str()));
  return LineEnd::at_once;
}

Conversation* top_window(const Session& session) {
  if (WindowId focus = front_end().focused_window())
    if (Conversation* rec = session.conversations.of_window(focus)) return rec;
  return session.conversations.head();
}

Conversation* general_or_top(const Session& session, const std::atomic<int>& to_top) {
  return to_top.load() == 1 ? top_window(session) : session.conversations.head();
}

namespace {

// The record of a channel or nickname; an empty name has none (the general
// window's empty name must not be found by a line that lacks its word).
Conversation* record_of(const Session& session, std::string_view name) {
  return name.empty() ? nullptr : session.conversations.find(name);
}

// The window a record's messages go to: its own, or the general window.
// A channel's own conversation, or its network's general one when it has
// none.
const Conversation& conversation_or_general(const Session& session, const Conversation* rec) {
  return rec ? *rec : session.conversations.general();
}

std::string str(std::string_view v) { return std::string(v); }

// The batch the line being handled belongs to ("" for none) and its type.
struct BatchOf {
  std::string ref, type;
};
thread_local BatchOf line_batch;

// ---- checks --------------------------------------------------------------------

// The words every line needs: a command, and for a user source a nickname
// and what follows its "!". False when the line ends here (error shown, or
// the sender is ignored); `end` then says how.
bool check_line(Session& session, const ParsedLine& p, LineEnd& end) {
  int error = 0;
  if (p.line.empty() || p.line[0] != ':') {
    if (p.command.empty()) error = 1;
  } else if (p.message.from_user()) {
    if (p.nick.empty()) error = 2;
    else if (p.user_host.empty()) error = 3;
    else if (p.command.empty()) error = 4;
  } else if (p.server.empty()) {
    error = 5;
  } else if (p.command.empty()) {
    error = 6;
  }
  if (error != 0) {
    end = parse_error(session, error, p);
    return false;
  }
  if (p.has_nick() && check_ignore(session.ignore_list, p.message.source, session.model.casemapping())) {
    end = LineEnd::at_once;
    return false;
  }
  return true;
}

// ---- who and what -----------------------------------------------------------------

event::Source source_of(const ParsedLine& p) {
  event::Source from;
  from.nick = p.nick_text();
  const std::size_t at = p.user_host.find('@');
  from.user = str(p.user_host.substr(0, at));
  if (at != std::string_view::npos) from.host = str(p.user_host.substr(at + 1));
  if (from.nick.empty()) from.server = str(p.server);
  return from;
}

bool is_me(const Session& session, std::string_view nick) {
  return !nick.empty() && session.model.same_name(nick, session.nick.get());
}

// The model hears the user's nickname from the session, which the
// registration and the user's own NICK keep.
void sync_own_nick(Session& session) { session.model.set_own_nick(session.nick.get()); }

// A parameter without blanks at its ends: reasons shown in brackets.
std::string trimmed_param(const ParsedLine& p, std::size_t i) {
  std::string_view v = text::skip_blanks(p.param(i));
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return str(v);
}

// The words of an ACTION request: what follows "ACTION ", its closing
// marker shown as a blank.
std::string action_words(const std::string& said) {
  std::string words = said;
  const std::size_t last = words.rfind('\x01');
  if (last != std::string::npos && last > 0) words[last] = ' ';
  const std::size_t blank = words.find(' ');
  return blank == std::string::npos ? std::string() : words.substr(blank + 1);
}

bool is_action(const std::string& said) {
  return said.size() >= 7 && said[0] == '\x01' && said.compare(1, 6, "ACTION") == 0;
}

// ---- messages ---------------------------------------------------------------------

event::Message message_of(const ParsedLine& p, const std::string& said, bool to_channel) {
  event::Message m;
  m.from = source_of(p);
  m.target = str(p.param(0));
  m.to_channel = to_channel;
  if (is_action(said)) {
    m.kind = event::MessageKind::action;
    m.text = action_words(said);
  } else {
    m.text = said;
  }
  return m;
}

// Shows someone's message in rec's window: a SOUND request in its own form,
// anything else as its event.
void show_message(Session& session, Conversation* rec, const event::Message& m) {
  std::string sound;
  if (m.kind == event::MessageKind::privmsg &&
      ctcp_display_line(session, m.from.nick, m.text, sound)) {
    print_msg(0, rec, std::move(sound));
    return;
  }
  present::Shown shown = present::message(m);
  print_said(rec, std::move(shown.text),
             Said{std::move(shown.speaker), std::move(shown.said), std::move(shown.person),
                  shown.person_at});
}

LineEnd private_message(Session& session, const ParsedLine& p, const std::string& said) {
  const event::Message m = message_of(p, said, false);
  if (settings().beep_on_private_msg.load() == 1) front_end().beep(5000, 5);
  Conversation* rec = record_of(session, p.nick);
  if (rec && rec->window.load() != 0) {
    show_message(session, rec, m);
    return LineEnd::notify_check;
  }
  if (settings().autolaunch_private_window.load() == 1 && p.has_nick()) {
    // The sender's window opens behind the window the person types in;
    // the line waits for it (or shows in the general window when too many
    // windows came from the server lately).
    request_remote_window(session, p.nick);
    show_message(session, session.conversations.find(p.nick), m);
    return LineEnd::at_once;
  }
  show_message(session, general_or_top(session, settings().private_to_top), m);
  return LineEnd::notify_check;
}

// The user's own PRIVMSG or NOTICE coming back: the echo of a line shown
// when it was sent is dropped (the typed echo stands for it); one sent by
// another client of the same account (a bouncer) is shown with its target.
// A CTCP request of the user's own is never answered or shown again.
LineEnd own_message(Session& session, const ParsedLine& p, event::MessageKind kind) {
  const std::string target = str(p.param(0));
  const std::string text = str(p.param(1));
  if (session.ircv3.take_echo(session.model.fold(target), text)) return LineEnd::notify_check;
  if (!text.empty() && text[0] == '\x01' && !is_action(text)) return LineEnd::notify_check;
  event::Message m = message_of(p, text, session.model.is_channel_name(target));
  if (kind == event::MessageKind::notice) m.kind = kind;
  m.own = true;
  routing::show_event(session, m);
  return LineEnd::notify_check;
}

// A line of a chat history the server sent back (draft/chathistory): said
// in its conversation with its date in front, as a record, not as words
// said now (no beep, highlight or trigger, no CTCP answered).
LineEnd history_line(Session& session, const ParsedLine& p, event::MessageKind kind) {
  const std::string target = str(p.param(0));
  const bool own = is_me(session, p.nick);
  event::Message m = message_of(p, str(p.param(1)), session.model.is_channel_name(target));
  if (kind == event::MessageKind::notice) m.kind = kind;
  m.own = own;
  const std::string where = m.to_channel || own ? target : p.nick_text();
  std::string date = "?";
  std::int64_t seconds = 0;
  if (server_time_seconds(p.message.tag("time"), seconds)) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    char buf[32] = {};
    if (::localtime_r(&t, &local) && std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local))
      date = buf;
  }
  Conversation* rec = record_of(session, where);
  print_msg(0, rec ? rec : session.conversations.head(),
            "[" + date + "] " + present::message(m).text);
  return LineEnd::notify_check;
}

// On joining, the last lines of the channel when the server keeps them:
// "history_lines" (50 unless set; 0 asks for none), no more than the
// server's CHATHISTORY limit.
void ask_history(Session& session, std::string_view channel) {
  if (!session.model.has_capability("draft/chathistory")) return;
  long long lines = 50;
  if (const std::optional<std::string> set = settings_file()->find("history_lines"))
    lines = text::leading_number(*set);
  const model::ServerFeatures features = session.model.features();
  if (auto it = features.other.find("CHATHISTORY"); it != features.other.end()) {
    const long long most = text::leading_number(it->second);
    if (most > 0 && lines > most) lines = most;
  }
  if (lines <= 0) return;
  lines = std::min(lines, 1000LL);
  // After a reconnect (or a part) only what came since the last message
  // seen there: the gap.
  const std::string key = session.model.fold(channel);
  send_by_program(session.conversations.general(),
                  text::format("/CHATHISTORY LATEST %s %s %lld", str(channel).c_str(),
                               session.history.reference(key).c_str(), lines));
  // Its live lines wait for the history, which is older.
  session.history.hold(key, zclock::now());
}

LineEnd on_privmsg(Session& session, const ParsedLine& p) {
  std::string_view target = p.param(0);
  if (target.empty()) return parse_error(session, 7, p);
  if (!p.has_param(1)) return parse_error(session, 8, p);
  if (line_batch.type == "chathistory") return history_line(session, p, event::MessageKind::privmsg);
  if (is_me(session, p.nick)) return own_message(session, p, event::MessageKind::privmsg);
  typing_ended(session, p.nick, target);
  const std::string said = p.text_from(1);
  if (handle_ctcp_request(session, p.nick_text(), said)) return LineEnd::at_once;
  if (is_me(session, target)) return private_message(session, p, said);
  // A channel, or any other target: no beep for these. One without a
  // window shows in this network's general window.
  Conversation* rec = record_of(session, target);
  show_message(session, rec ? rec : session.conversations.head(), message_of(p, said, true));
  return LineEnd::notify_check;
}

LineEnd on_notice(Session& session, const ParsedLine& p) {
  std::string_view target = p.param(0);
  if (target.empty()) return parse_error(session, 9, p);
  if (!p.has_param(1)) return parse_error(session, 10, p);
  if (line_batch.type == "chathistory") return history_line(session, p, event::MessageKind::notice);
  if (is_me(session, p.nick)) return own_message(session, p, event::MessageKind::notice);
  typing_ended(session, p.nick, target);
  const std::string said = p.text_from(1);
  // The answer to the user's own CTCP PING.
  switch (handle_ping_answer(session, p.nick_text(), said, p.error_text())) {
    case PingAnswer::shown:
      return LineEnd::notify_check;
    case PingAnswer::error:
      return LineEnd::at_once;
    case PingAnswer::none:
      break;
  }
  if (settings().beep_on_private_msg.load() == 1) front_end().beep(950, 5);
  event::Message m;
  m.from = source_of(p);
  m.target = str(target);
  m.kind = event::MessageKind::notice;
  m.text = said;
  // A notice to a channel belongs in that channel.
  m.to_channel = !is_me(session, target) && session.model.is_channel_name(target);
  routing::show_event(session, m);
  return LineEnd::notify_check;
}

// ---- channel membership ------------------------------------------------------------

LineEnd on_join(Session& session, const ParsedLine& p) {
  std::string_view channel = p.param(0);
  if (channel.empty()) return parse_error(session, 13, p);
  const event::Source who = source_of(p);
  const bool me = is_me(session, p.nick);
  if (me) sync_own_nick(session);
  session.model.set_member_limit(std::size_t(std::max(1, settings().names_limit.load())));
  const bool full = p.has_nick() && session.model.join(channel, who.nick, who.user, who.host);
  // extended-join: JOIN <channel> <account> :<real name>.
  if (p.has_nick() && p.param_count() >= 3) {
    session.model.set_account(p.nick, p.param(1));
    session.model.set_real_name(p.nick, p.param(2));
  }
  Conversation* rec = record_of(session, channel);
  if (!me && line_batch.type == "netjoin") {
    // Said once for everyone when the batch ends.
    session.ircv3.note_mass_change(line_batch.ref, str(channel), who.nick);
    if (p.has_nick())
      front_end().nick_list_changed(conversation_or_general(session, rec), NickChange::add, p.nick_text());
    return LineEnd::notify_check;
  }
  // The user is in a channel without a window (a bouncer replaying its
  // channels, a forced join, a join typed in another window after the
  // channel's own was closed): the channel gets its window, and its lines
  // go there from now on.
  if (me && !(rec && rec->window.load() != 0)) {
    request_remote_window(session, channel);
    rec = record_of(session, channel);
  }
  if (me && rec) rec->membership.store(Membership::joined);
  routing::show_event(session, event::Join{who, str(channel), me});
  if (me) ask_history(session, channel);
  if (p.has_nick())
    front_end().nick_list_changed(conversation_or_general(session, rec), NickChange::add, p.nick_text());
  if (full && rec) tell_names_full(rec);
  return LineEnd::notify_check;
}

LineEnd on_part(Session& session, const ParsedLine& p) {
  std::string_view channel = p.param(0);
  if (channel.empty()) return parse_error(session, 15, p);
  const bool me = is_me(session, p.nick);
  if (me) sync_own_nick(session);
  if (p.has_nick()) {
    typing_ended(session, p.nick, channel);
    session.model.part(channel, p.nick);
  }
  Conversation* rec = record_of(session, channel);
  // The window stays with its scrollback; closing it now sends no PART,
  // and /JOIN typed there goes back in.
  if (me && rec) rec->membership.store(Membership::put_out);
  routing::show_event(session, event::Part{source_of(p), str(channel), trimmed_param(p, 1), me});
  if (p.has_nick())
    front_end().nick_list_changed(conversation_or_general(session, rec), NickChange::remove, p.nick_text());
  return LineEnd::notify_check;
}

LineEnd on_ping(Session& session, const ParsedLine& p) {
  if (!p.has_param(0)) return parse_error(session, 16, p);
  // The token goes back whole, as the trailing parameter: it may hold
  // blanks or start with a colon.
  send_by_program(session.conversations.general(), "/PONG :" + str(p.param(0)));
  return LineEnd::notify_check;
}

// From MODE on, a missing word is shown as empty text: these commands have
// no error line of their own.

// A mode change reads as an event: "*** alicia sets mode +o zedster".
LineEnd on_mode(Session& session, const ParsedLine& p) {
  std::string_view target = p.param(0);
  if (!target.empty() && p.has_param(1)) {
    std::vector<std::string> arguments;
    for (std::size_t i = 2; i < p.param_count(); ++i) arguments.push_back(str(p.param(i)));
    session.model.mode(target, p.param(1), arguments);
    if (session.model.is_channel_name(target)) front_end().channel_members_changed(session, str(target));
  }
  event::Source by = source_of(p);
  routing::show_event(session, event::ModeChange{by, str(target), p.text_from(1)});
  return LineEnd::notify_check;
}

LineEnd on_invite(Session& session, const ParsedLine& p) {
  // INVITE <nick> <channel>: the channel is the last parameter.
  const std::string channel = p.has_param(1) ? p.text_from(p.param_count() - 1) : std::string();
  // invite-notify: a member of a channel invited someone else.
  const std::string invited = str(p.param(0));
  const bool for_me = invited.empty() || is_me(session, invited);
  routing::show_event(session,
                      event::Invite{source_of(p), for_me ? channel : trimmed_param(p, 1), invited, for_me});
  return LineEnd::notify_check;
}

LineEnd on_kick(Session& session, const ParsedLine& p) {
  std::string_view channel = p.param(0);
  std::string_view kicked = p.param(1);
  const bool me = is_me(session, kicked);
  if (me) sync_own_nick(session);
  if (!kicked.empty()) {
    typing_ended(session, kicked, channel);
    session.model.kick(channel, kicked);
  }
  Conversation* rec = record_of(session, channel);
  routing::show_event(session, event::Kick{source_of(p), str(channel), str(kicked),
                                           trimmed_param(p, 2), me});
  if (!kicked.empty())
    front_end().nick_list_changed(conversation_or_general(session, rec), NickChange::remove, str(kicked));
  if (!me) return LineEnd::notify_check;
  // The channel's window stays, with its scrollback; /JOIN typed there goes
  // back in.
  if (settings().kick_rejoin.load() == 1)
    rejoin_channels(session, 0);
  else if (rec)
    rec->membership.store(Membership::put_out);
  return LineEnd::notify_check;
}

LineEnd on_topic(Session& session, const ParsedLine& p) {
  std::string_view channel = p.param(0);
  std::string topic = p.text_from(1);
  session.model.topic(channel, p.param(1), p.nick, zclock::now());
  Conversation* rec = record_of(session, channel);
  routing::show_event(session, event::TopicChange{source_of(p), str(channel), topic});
  if (rec) {
    strip_mirc(topic);
    front_end().set_title_suffix(*rec, std::move(topic));
  }
  return LineEnd::notify_check;
}

LineEnd on_nick(Session& session, const ParsedLine& p) {
  std::string new_nick = str(p.param(0));
  const bool me = is_me(session, p.nick);
  if (me) sync_own_nick(session);
  // Without both names there is nothing to follow: an empty name would
  // match the first entry of every list.
  const bool follow = p.has_nick() && !new_nick.empty();
  if (follow) typing_ended_everywhere(session, p.nick);
  std::vector<std::string> channels;
  if (follow) channels = session.model.nick_change(p.nick, new_nick);
  if (follow && me) session.nick.set(new_nick);
  routing::show_event(session, event::NickChange{source_of(p), new_nick, channels, me});
  if (follow) {
    front_end().nick_list_changed_everywhere(
        session, NickChange::rename, text::format("%s %s", p.nick_text().c_str(), new_nick.c_str()));
    follow_nick_change(session, p.nick_text(), new_nick);
  }
  return LineEnd::notify_check;
}

LineEnd on_quit(Session& session, const ParsedLine& p) {
  std::vector<std::string> channels;
  if (p.has_nick()) {
    typing_ended_everywhere(session, p.nick);
    channels = session.model.quit(p.nick);
  }
  if (line_batch.type == "netsplit") {
    for (const std::string& channel : channels)
      session.ircv3.note_mass_change(line_batch.ref, channel, p.nick_text());
  } else {
    routing::show_event(session, event::Quit{source_of(p), trimmed_param(p, 0), channels});
  }
  if (p.has_nick()) {
    front_end().nick_list_changed_everywhere(session, NickChange::remove, p.nick_text());
  }
  return LineEnd::notify_check;
}

// ---- what the capabilities tell of people ---------------------------------------------
// Kept in the model; none is a line in a window.

// AWAY [:message] (away-notify): with a message the person is away.
LineEnd on_away(Session& session, const ParsedLine& p) {
  if (!p.has_nick()) return LineEnd::notify_check;
  const bool away = !text::skip_blanks(p.param(0)).empty();
  session.model.set_away(p.nick, away);
  // Back: the next away message is news again.
  if (!away) session.ircv3.forget_away(session.model.fold(p.nick));
  return LineEnd::notify_check;
}

// ACCOUNT <account> (account-notify): "*" is logged out.
LineEnd on_account(Session& session, const ParsedLine& p) {
  if (p.has_nick() && p.has_param(0)) session.model.set_account(p.nick, p.param(0));
  return LineEnd::notify_check;
}

// CHGHOST <user> <host>
LineEnd on_chghost(Session& session, const ParsedLine& p) {
  if (p.has_nick() && p.has_param(1)) session.model.set_host(p.nick, p.param(0), p.param(1));
  return LineEnd::notify_check;
}

// SETNAME :<real name>
LineEnd on_setname(Session& session, const ParsedLine& p) {
  if (p.has_nick() && p.has_param(0)) session.model.set_real_name(p.nick, p.param(0));
  return LineEnd::notify_check;
}

// ACK answers a labeled command that had no reply.
LineEnd nothing_shown(Session&, const ParsedLine&) { return LineEnd::notify_check; }

// TAGMSG carries tags alone: a typing notice shows as the window's passing
// indicator, never as a line. One from a history is long past.
LineEnd on_tagmsg(Session& session, const ParsedLine& p) {
  if (line_batch.type == "chathistory" || !p.has_nick()) return LineEnd::notify_check;
  std::string_view typing = p.message.tag("+typing");
  if (typing.empty()) typing = p.message.tag("+draft/typing");
  typing_heard(session, p.nick, p.param(0), typing);
  return LineEnd::notify_check;
}

// ERROR is the server's last word before it closes the connection
// ("Closing link: ... [Server shutting down]", or the quit message), said
// as such rather than as a bare quote.
LineEnd on_error(Session& session, const ParsedLine& p) {
  std::string said = p.text_from(0);
  while (!said.empty() && said.back() == ' ') said.pop_back();
  print_msg(0, session.conversations.head(),
            said.empty() ? std::string("The server is closing the connection\n")
                         : "The server is closing the connection: " + said + "\n");
  return LineEnd::notify_check;
}

// BATCH +ref type [params] opens a batch, BATCH -ref ends it. The lines of
// a netsplit or netjoin are said once per channel as the batch ends.
LineEnd on_batch(Session& session, const ParsedLine& p) {
  const std::string_view ref = p.param(0);
  if (ref.size() < 2) return LineEnd::notify_check;
  if (ref[0] == '+') {
    std::vector<std::string> params;
    for (std::size_t i = 2; i < p.param_count(); ++i) params.push_back(str(p.param(i)));
    session.ircv3.open_batch(str(ref.substr(1)), str(p.param(1)), std::move(params),
                             str(p.message.tag("label")));
  } else if (ref[0] == '-') {
    Ircv3State::Batch batch = session.ircv3.close_batch(str(ref.substr(1)));
    for (const auto& [channel, change] : batch.changes) routing::show_event(session, change);
    // The history is in: the live lines held for it follow.
    if (batch.type == "chathistory" && !batch.params.empty())
      session.history.release(session.model.fold(batch.params[0]));
  }
  return LineEnd::notify_check;
}

// FAIL, WARN and NOTE <command> <code> [<context>...] :<text>: said where
// the command was typed: its label's window, the window of the channel or
// nickname the reply is about, the window of a recent question, else the
// general window (or the one in front).
LineEnd on_standard_reply(Session& session, const ParsedLine& p) {
  event::StandardReply r;
  r.kind = text::iequals(p.command, "FAIL")   ? event::StandardReply::Kind::failure
           : text::iequals(p.command, "WARN") ? event::StandardReply::Kind::warning
                                              : event::StandardReply::Kind::note;
  r.command = str(p.param(0));
  r.code = str(p.param(1));
  r.text = p.param_count() > 2 ? str(p.param(p.param_count() - 1)) : std::string();
  // No history is coming: the lines held for it go on.
  if (r.kind == event::StandardReply::Kind::failure && text::iequals(r.command, "CHATHISTORY")) {
    if (p.param_count() > 3 && session.model.is_channel_name(p.param(2)))
      session.history.release(session.model.fold(p.param(2)));
    else
      session.history.release_all();
  }
  Conversation* rec = labeled_window();
  for (std::size_t i = 2; !rec && i + 1 < p.param_count(); ++i) {
    Conversation* about = record_of(session, p.param(i));
    if (about && about->window.load() != 0) rec = about;
  }
  if (!rec) rec = session.reply_window();
  if (!rec) rec = general_or_top(session, settings().default_to_top);
  if (rec) print_msg(0, rec, present::text_of(r));
  return LineEnd::notify_check;
}

// ---- dispatch --------------------------------------------------------------------------

struct CommandHandler {
  const char* word;
  LineEnd (*handle)(Session&, const ParsedLine&);
};

constexpr CommandHandler command_handlers[] = {
    {"PRIVMSG", on_privmsg}, {"NOTICE", on_notice}, {"JOIN", on_join},
    {"PART", on_part},       {"PING", on_ping},     {"MODE", on_mode},
    {"INVITE", on_invite},   {"KICK", on_kick},     {"TOPIC", on_topic},
    {"NICK", on_nick},       {"QUIT", on_quit},     {"AWAY", on_away},
    {"ACCOUNT", on_account}, {"CHGHOST", on_chghost}, {"SETNAME", on_setname},
    {"TAGMSG", on_tagmsg}, {"ACK", nothing_shown}, {"BATCH", on_batch},
    {"FAIL", on_standard_reply}, {"WARN", on_standard_reply}, {"NOTE", on_standard_reply},
    {"ERROR", on_error},
};

LineEnd dispatch(Session& session, const ParsedLine& p) {
  // Channel list entries come first: a LIST reply brings thousands of them.
  if (p.command == "322") return handle_list_entry(session, p);
  for (const CommandHandler& c : command_handlers)
    if (text::iequals(p.command, c.word)) return c.handle(session, p);
  return handle_numeric_reply(session, p);
}

}  // namespace

namespace {

// A live PRIVMSG or NOTICE of a channel whose history is on the way waits
// for it; true when `line` was kept.
bool held_for_history(Session& session, const std::string& line) {
  std::string_view bare = line;
  while (!bare.empty() && (bare.back() == '\r' || bare.back() == '\n')) bare.remove_suffix(1);
  const irc::Message m = irc::parse(bare);
  if (!text::iequals(m.command, "PRIVMSG") && !text::iequals(m.command, "NOTICE")) return false;
  if (m.params.empty() || !m.tag("batch").empty()) return false;
  if (!session.model.is_channel_name(m.params[0])) return false;
  return session.history.keep(session.model.fold(m.params[0]), line);
}

// Handles the lines a hold let go, in the order they came; never inside
// the handling of another line.
void handle_released(Session& session) {
  thread_local bool handling = false;
  if (handling) return;
  handling = true;
  for (std::vector<std::string> ready = session.history.take_ready(); !ready.empty();
       ready = session.history.take_ready())
    for (std::string& line : ready) parse_msg(session, line);
  handling = false;
}

}  // namespace

void timed_work(Session& session) {
  typing_timed_work(session);
  session.history.release_overdue(zclock::now(), session.send_queue.queued_bytes() > 0);
  handle_released(session);
}

void history_connection_ended(Session& session) {
  session.history.release_all();
  handle_released(session);
}

void parse_msg(Session& session, std::string& line) {
  if (line.empty()) return;
  if (session.history.holding() && held_for_history(session, line)) {
    handle_released(session);
    return;
  }
  // Most texts thus end with one blank.
  std::size_t cr = line.rfind('\r');
  if (cr != std::string::npos) line[cr] = ' ';
  if (settings().debug_log.load() == 1) write_debug_log(session, line);

  const bool ends_with_cr = cr != std::string::npos && cr + 1 == line.size();
  const irc::Message message =
      irc::parse(ends_with_cr ? std::string_view(line).substr(0, cr) : std::string_view(line));
  const ParsedLine p(message, line, ends_with_cr);
  // A line the server (or a bouncer's replay) dated is shown with its time.
  std::int64_t tagged = 0;
  std::optional<LineTime> dated;
  if (server_time_seconds(message.tag("time"), tagged)) dated.emplace(tagged);
  // A message seen already (a history fetched over lines that were live)
  // is not shown twice.
  const std::string_view msgid = message.tag("msgid");
  const bool said = text::iequals(p.command, "PRIVMSG") || text::iequals(p.command, "NOTICE");
  if (!msgid.empty() && said && !session.ircv3.first_sight(str(msgid))) return;
  // Where a later history of the channel is to start.
  if (said && session.model.is_channel_name(p.param(0)))
    session.history.seen(session.model.fold(p.param(0)), msgid, message.tag("time"));
  // The batch it belongs to, and the window of the command it answers.
  const BatchOf outer = std::exchange(line_batch, BatchOf{});
  line_batch.ref = str(message.tag("batch"));
  if (!line_batch.ref.empty()) line_batch.type = session.ircv3.batch_type(line_batch.ref);
  std::string label = str(message.tag("label"));
  if (label.empty() && !line_batch.ref.empty()) label = session.ircv3.batch_label(line_batch.ref);
  Conversation* asked_in = nullptr;
  std::string window;
  bool unasked = false;
  if (!label.empty() && session.ircv3.label_window(label, window, &unasked) && !unasked) {
    asked_in = window.empty() ? session.conversations.head() : session.conversations.find(window);
    if (asked_in && asked_in->window.load() == 0) asked_in = nullptr;
  }
  LabeledLine labeled(session, asked_in, unasked);
  LineEnd end = LineEnd::at_once;
  if (check_line(session, p, end)) end = dispatch(session, p);
  line_batch = outer;
  if (end == LineEnd::notify_check) notify_check(session);
  // A server without chat history after all.
  if (p.command == "421" && text::iequals(p.param(1), "CHATHISTORY")) session.history.release_all();
  handle_released(session);
}
