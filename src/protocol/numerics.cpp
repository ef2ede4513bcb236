// Numeric replies, every line the parser does not otherwise know, and the
// notify check that follows most lines.
#include "protocol/numerics.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <optional>
#include <initializer_list>
#include <string_view>

#include "common/clock.h"
#include "common/text.h"
#include "config/networks.h"
#include "config/settings.h"
#include "core/client.h"
#include "core/events.h"
#include "core/routing.h"
#include "dcc/offer.h"
#include "present/formats.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/ircv3.h"
#include "protocol/parsed_line.h"
#include "protocol/parser.h"
#include "protocol/typing.h"
#include "net/sockets.h"
#include "windows/output.h"
#include "core/front_end.h"
#include "windows/registry.h"


void clear_channel_search(Session& session) {
  session.channel_search.name.set("");
  session.channel_search.topic.set("");
  session.channel_search.min_users.store(0);
  session.channel_search.max_users.store(9999);
}

namespace {

std::string str(std::string_view v) { return std::string(v); }

Conversation* record_or_general(const Session& session, std::string_view name) {
  Conversation* rec = name.empty() ? nullptr : session.conversations.find(name);
  return rec ? rec : session.conversations.head();
}

void show(Conversation* rec, std::string line) { print_msg(0, rec, std::move(line)); }

// Where the replies to a person's question go: the window the command was
// typed in, else the general window (or the one in front).
Conversation* reply_place(const Session& session) {
  if (Conversation* labeled = labeled_window()) return labeled;
  if (Conversation* asked = session.reply_window()) return asked;
  return general_or_top(session, settings().default_to_top);
}

// The same for a reply about `subject` (a WHOIS or WHO line): the window
// of a question only when the question was about it.
Conversation* reply_place_about(const Session& session, std::string_view subject) {
  if (Conversation* labeled = labeled_window()) return labeled;
  if (Conversation* asked = session.reply_window_about(subject)) return asked;
  return general_or_top(session, settings().default_to_top);
}

bool is_numeric(std::string_view command) {
  return command.size() == 3 && std::isdigit(static_cast<unsigned char>(command[0])) &&
         std::isdigit(static_cast<unsigned char>(command[1])) &&
         std::isdigit(static_cast<unsigned char>(command[2]));
}

// Any other command word or numeric: every parameter after the user's own
// nickname, blank-separated, in the general window. A numeric's first
// parameter is always its target (the nickname, or "*" before
// registration); another command's only when it names the user. The line
// names who sent it, a person or a server ("<irc.example.net> Welcome"),
// and a line without a source is its words alone: never an empty "<>".
void show_other_line_in(Session& session, Conversation* rec, const ParsedLine& p) {
  std::size_t from = 0;
  std::string_view first = p.param(0);
  if ((is_numeric(p.command) && p.param_count() > 1) || first == "*" ||
      (!first.empty() && session.model.same_name(first, session.nick.get())))
    from = 1;
  const std::string_view sender = p.has_nick() ? p.nick : p.server;
  const std::string words = p.text_from(from);
  if (sender.empty()) {
    if (!text::skip_blanks(words).empty()) show(rec, words + "\n");
  } else {
    show(rec, text::format("<%s> %s\n", std::string(sender).c_str(), words.c_str()));
  }
}

// An error reply (4xx, 5xx) answers what the person just typed: it is said
// where they typed it, as the answers to their questions are.
bool is_error_reply(std::string_view command) {
  return is_numeric(command) && (command[0] == '4' || command[0] == '5');
}

LineEnd show_other_line(Session& session, const ParsedLine& p) {
  Conversation* place = labeled_window();
  if (!place && is_error_reply(p.command)) place = session.refusal_window();
  show_other_line_in(session, place ? place : session.conversations.head(), p);
  return LineEnd::notify_check;
}

// A text without the blanks at its ends.
std::string trimmed(std::string_view s) {
  s = text::skip_blanks(s);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// A reply nobody asked for: to the WHO and WHOIS the client sends itself
// after registration, for its address. Known by their label where the
// server labels replies; otherwise a reply about the user's own nickname
// while no question of the person's was about it.
bool own_lookup(const Session& session, std::string_view about, std::string_view also = {}) {
  if (labeled_unasked()) return true;
  if (labeled_window()) return false;
  if (!session.model.same_name(about, session.nick.get())) return false;
  return !session.reply_window_about(about) && (also.empty() || !session.reply_window_about(also));
}

bool own_lookup(const Session& session, const ParsedLine& p) { return own_lookup(session, p.param(1)); }

// The lines of a WHOIS reply without a form of their own (operator,
// account, real host, modes, secure connection) as a sentence about the
// person: "<bob> is logged in as bobby", the server's words first and the
// words it names after them. Where the question was asked, as the others.
LineEnd whois_sentence(Session& session, const ParsedLine& p) {
  const std::string nick = str(p.param(1));
  if (nick.empty() || p.param_count() < 3) return show_other_line(session, p);
  if (own_lookup(session, p)) return LineEnd::notify_check;
  std::string said = trimmed(p.param(p.param_count() - 1));
  for (std::size_t i = 2; i + 1 < p.param_count(); ++i) said += " " + str(p.param(i));
  show(reply_place_about(session, nick), text::format("<%s> %s\n", nick.c_str(), trimmed(said).c_str()));
  return LineEnd::notify_check;
}

// Replies that end a list shown already (the names, a WHO, a WHOIS): no
// line of their own.
LineEnd list_end(Session&, const ParsedLine&) { return LineEnd::notify_check; }

// A reply cut short of the words its handler takes is shown like any other
// line rather than with made-up empty fields.
bool lacks_any(std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (text::skip_blanks(w).empty()) return true;
  return false;
}

bool contains(const std::string& hay, const std::string& needle) {
  return needle.empty() || hay.find(needle) != std::string::npos;
}


// A word that is a plain count of seconds (digits only, at most 12 of them:
// a server cannot make it overflow); none otherwise.
std::optional<long long> plain_number(std::string_view word) {
  if (word.empty() || word.size() > 12) return std::nullopt;
  for (char c : word)
    if (c < '0' || c > '9') return std::nullopt;
  return text::leading_number(word);
}

// A time as a local date: "2026-12-17 00:30:05".
std::string local_date(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  char buf[32] = {};
  if (!::localtime_r(&t, &local) || !std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local))
    return std::to_string(seconds);
  return buf;
}

// A span of seconds in words: "42 seconds", "1 hour 2 minutes 5 seconds".
std::string duration_text(long long seconds) {
  struct Unit { long long size; const char* name; };
  constexpr Unit units[] = {{86400, "day"}, {3600, "hour"}, {60, "minute"}, {1, "second"}};
  std::string out;
  for (const Unit& u : units) {
    const long long n = seconds / u.size;
    seconds %= u.size;
    if (n == 0 && !(u.size == 1 && out.empty())) continue;
    out += text::format("%s%lld %s%s", out.empty() ? "" : " ", n, u.name, n == 1 ? "" : "s");
  }
  return out;
}

// 322: one channel of a LIST reply, when it passes the search criteria.
LineEnd list_entry(Session& session, const ParsedLine& p) {
  if (p.param_count() < 4) return LineEnd::notify_check;
  std::string channel = str(p.param(1));
  std::string count = str(p.param(2));
  if (channel.empty() || count.empty()) return LineEnd::notify_check;
  const std::string topic = p.text_from(3);
  const long long users = text::leading_number(count);
  const Session::ChannelSearch& search = session.channel_search;
  if (!contains(channel, search.name.get()) || users < search.min_users.load() ||
      users > search.max_users.load() || !contains(topic, search.topic.get()))
    return LineEnd::notify_check;
  front_end().channel_list_line(session, text::format("%s %s %.40s", channel.c_str(), count.c_str(), topic.c_str()));
  return LineEnd::notify_check;
}

// The words of a names reply: "@op", "+voice", "nick", each with all its
// prefixes and, from some servers, "nick!user@host".
std::vector<std::string> name_words(const ParsedLine& p, std::size_t from) {
  std::vector<std::string> words;
  for (std::size_t i = from; i < p.param_count(); ++i) {
    std::string_view rest = p.param(i);
    for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest))
      words.emplace_back(w);
  }
  return words;
}

LineEnd names(Session& session, const ParsedLine& p) {
  std::string_view type = p.param(1);
  std::string channel = str(p.param(2));
  if (lacks_any({type, channel})) return show_other_line(session, p);
  Conversation* rec = record_or_general(session, channel);
  show(rec, text::format("*** Users on %s = %s\n", channel.c_str(), p.text_from(3).c_str()));
  session.model.set_member_limit(std::size_t(std::max(1, settings().names_limit.load())));
  // Said after the names line that filled the channel.
  if (session.model.names(channel, name_words(p, 3)) && rec != session.conversations.head())
    tell_names_full(rec);
  return LineEnd::notify_check;
}

// 366: the names reply is complete; the model takes it as the channel's
// members.
LineEnd names_end(Session& session, const ParsedLine& p) {
  if (p.has_param(1)) {
    session.model.names_end(p.param(1));
    front_end().channel_members_changed(session, str(p.param(1)));
  }
  return LineEnd::notify_check;
}

// The server refused something in a conversation: a line to a channel, a
// mode or a kick without the rights. Said in that channel's window, with
// the text that did not arrive when there is one.
LineEnd refused(Session& session, const ParsedLine& p) {
  const std::string conversation = str(p.param(1));
  if (lacks_any({conversation})) return show_other_line(session, p);
  // A typing notice of the user's that the channel does not take.
  if (p.command == "404" && typing_refused(session, conversation)) return LineEnd::notify_check;
  event::Refusal refusal{str(p.command), conversation,
                         p.param_count() > 2 ? str(p.param(p.param_count() - 1)) : std::string(),
                         {}};
  if (p.command == "404") refusal.undelivered = session.take_last_sent(conversation);
  routing::show_event(session, refusal);
  return LineEnd::notify_check;
}

// 471, 473, 474: the join was refused. A window opened for the join
// closes; one that has been in the channel (a kick, then a refused return)
// keeps its scrollback and shows the refusal too. The user is in neither,
// so no PART goes out.
LineEnd join_refused(Session& session, const ParsedLine& p) {
  std::string channel = str(p.param(1));
  if (lacks_any({channel})) return show_other_line(session, p);
  Conversation* rec = session.conversations.find(channel);
  const bool opened_for_the_join = rec && rec->window.load() != 0 &&
                                   rec->membership.load() == Membership::unknown;
  event::Refusal refusal{str(p.command), channel,
                         p.param_count() > 2 ? str(p.param(p.param_count() - 1)) : std::string(),
                         {}};
  if (!opened_for_the_join) {
    routing::show_event(session, refusal);
    return LineEnd::notify_check;
  }
  // Said in the general window only: the window goes.
  print_msg(0, session.conversations.head(), present::text_of(refusal));
  rec->membership.store(Membership::put_out);
  front_end().quit_window(*rec);
  return LineEnd::notify_check;
}

// 401: nobody has that nickname. Said, unless it only answers a typing
// notice of the user's to someone who has gone.
LineEnd no_such_nick(Session& session, const ParsedLine& p) {
  if (typing_refused(session, p.param(1))) return LineEnd::notify_check;
  return show_other_line(session, p);
}

// The server's view of our own host gives the address DCC offers carry.
void discover_local_address(Session& session, std::string_view nick, std::string_view host) {
  if (session.dcc_local_addr.load() != 0) return;
  if (!session.model.same_name(nick, session.nick.get()) && nick != "*") return;
  std::uint32_t addr = 0;
  if (net::resolve(str(host), addr) && addr != 0) {
    session.dcc_local_addr.store(addr);
    show(session.conversations.head(), "Local DCC address found, DCC send/chat available\n");
  } else {
    show(session.conversations.head(), "Local name not found, DCC send/chats may fail\n");
  }
}

LineEnd whois_user(Session& session, const ParsedLine& p) {
  // 311 <me> <nick> <user> <host> * :<full name>
  std::string nick = str(p.param(1));
  std::string user = str(p.param(2));
  std::string host = str(p.param(3));
  std::string name = p.param_count() > 4 ? p.text_from(p.param_count() - 1) : std::string();
  if (lacks_any({nick, user, host})) return show_other_line(session, p);
  discover_local_address(session, nick, host);
  if (own_lookup(session, p)) return LineEnd::notify_check;
  show(reply_place_about(session, nick), text::format("<%s> is %s@%s %s\n", nick.c_str(),
                                                    user.c_str(), host.c_str(), name.c_str()));
  return LineEnd::notify_check;
}

// 312 <me> <nick> <server> :<server info>
LineEnd whois_server(Session& session, const ParsedLine& p) {
  std::string nick = str(p.param(1));
  std::string server = str(p.param(2));
  if (lacks_any({nick, server})) return show_other_line(session, p);
  if (own_lookup(session, p)) return LineEnd::notify_check;
  const std::string info = p.param_count() > 3 ? p.text_from(3) : std::string();
  const std::string about = text::skip_blanks(info).empty()
                                ? std::string()
                                : " (" + trimmed(info) + ")";
  show(reply_place_about(session, nick),
       text::format("<%s> is on server %s%s\n", nick.c_str(), server.c_str(), about.c_str()));
  return LineEnd::notify_check;
}

// 319 <me> <nick> :<channels>
LineEnd whois_channels(Session& session, const ParsedLine& p) {
  std::string nick = str(p.param(1));
  std::string channels = p.param_count() > 2 ? trimmed(p.text_from(2)) : std::string();
  if (lacks_any({nick, channels})) return show_other_line(session, p);
  if (own_lookup(session, p)) return LineEnd::notify_check;
  show(reply_place_about(session, nick),
       text::format("<%s> is on channels %s\n", nick.c_str(), channels.c_str()));
  return LineEnd::notify_check;
}

// 317 <me> <nick> <idle seconds> [<signon time>] :<text>
LineEnd whois_idle(Session& session, const ParsedLine& p) {
  std::string nick = str(p.param(1));
  std::string idle = str(p.param(2));
  if (lacks_any({nick, idle})) return show_other_line(session, p);
  if (own_lookup(session, p)) return LineEnd::notify_check;
  const std::optional<long long> seconds = plain_number(idle);
  std::string shown = text::format("<%s> has been idle %s", nick.c_str(),
                                   seconds ? duration_text(*seconds).c_str()
                                           : (idle + " seconds").c_str());
  if (const std::optional<long long> signon = plain_number(p.param(3)))
    shown += ", signed on " + local_date(*signon);
  show(reply_place_about(session, nick), shown + "\n");
  return LineEnd::notify_check;
}

// 333 <me> <channel> <who> <time>: who set the topic, and when.
LineEnd topic_set_by(Session& session, const ParsedLine& p) {
  std::string channel = str(p.param(1));
  std::string who = str(p.param(2));
  const std::optional<long long> when = plain_number(p.param(3));
  if (lacks_any({channel, who}) || !when) return show_other_line(session, p);
  session.model.topic_who_time(channel, who, *when);
  show(record_or_general(session, channel), text::format("*** Topic of %s set by %s on %s\n", channel.c_str(),
                             who.c_str(), local_date(*when).c_str()));
  return LineEnd::notify_check;
}

// 250-266, the user and server counts: the server's own sentence when it
// holds the numbers, else the numbers and then the sentence.
LineEnd user_counts(Session& session, const ParsedLine& p) {
  if (p.param_count() < 2) return show_other_line(session, p);
  const std::string sentence = trimmed(str(p.param(p.param_count() - 1)));
  std::string numbers;
  bool all_in_sentence = true;
  for (std::size_t i = 1; i + 1 < p.param_count(); ++i) {
    const std::string word = str(p.param(i));
    numbers += word + " ";
    if (sentence.find(word) == std::string::npos) all_in_sentence = false;
  }
  show(session.conversations.head(), text::format("*** %s%s\n", all_in_sentence ? "" : numbers.c_str(),
                             sentence.c_str()));
  return LineEnd::notify_check;
}

// Who of the notify list is online: any nickname, one letter long too, and
// nothing when nobody is.
LineEnd ison_reply(Session& session, const ParsedLine& p) {
  const std::string online = p.param_count() > 1 ? trimmed(p.param(p.param_count() - 1)) : std::string();
  if (!online.empty())
    show(session.conversations.head(), text::format("*** Users online = %s ***\n", online.c_str()));
  return LineEnd::notify_check;
}

LineEnd away_reply(Session& session, const ParsedLine& p) {
  // The nickname is shown with the blank that follows it on the line.
  std::string nick = p.has_param(1) ? str(p.param(1)) + " " : std::string();
  std::string message = p.param_count() > 2 ? p.text_from(p.param_count() - 1) : std::string();
  if (message.size() <= 2) return LineEnd::notify_check;
  // The user's own away message, in the reply to the client's own WHOIS.
  if (p.has_param(1) && own_lookup(session, p)) return LineEnd::notify_check;
  // The server repeats it for every line sent to them: said once while
  // they stay away with that message, unless the person asked (WHOIS).
  if (!labeled_window() && !session.reply_window_about(p.param(1)) &&
      !session.ircv3.away_news(session.model.fold(p.param(1)), message))
    return LineEnd::notify_check;
  // Said where the person talks to them when that window is open.
  Conversation* rec = p.has_param(1) ? session.conversations.find(p.param(1)) : nullptr;
  if (!rec || rec->window.load() == 0) rec = session.reply_window_about(p.param(1));
  show(rec ? rec : session.conversations.head(),
       text::format("**%s is away**  %s \n", nick.c_str(), message.c_str()));
  return LineEnd::notify_check;
}

LineEnd ban_entry(Session& session, const ParsedLine& p) {
  std::string channel = str(p.param(1));
  std::string mask = str(p.param(2));
  if (mask.size() > 2)
    print_chanban(record_or_general(session, channel), text::format("%s %s\n", channel.c_str(), mask.c_str()));
  return LineEnd::notify_check;
}

LineEnd channel_modes(Session& session, const ParsedLine& p) {
  std::string channel = str(p.param(1));
  std::string modes = p.text_from(2);
  std::vector<std::pair<char, std::string>> letters;
  if (!channel.empty() && p.has_param(2)) {
    std::vector<std::string> arguments;
    for (std::size_t i = 3; i < p.param_count(); ++i) arguments.push_back(str(p.param(i)));
    for (const model::ModeChange& c : session.model.channel_modes(channel, p.param(2), arguments))
      if (c.adding) letters.emplace_back(c.mode, c.argument);
  }
  if (modes.size() <= 1) return LineEnd::notify_check;
  Conversation* rec = record_or_general(session, channel);
  // The channel options dialog takes the modes as they are; a window says
  // them as a sentence.
  if (rec->options_window.load() != 0) {
    print_chanopt(rec, text::format("%s %s\n", channel.c_str(), modes.c_str()));
    return LineEnd::notify_check;
  }
  show(rec, present::channel_modes_sentence(channel, trimmed(modes), letters) + "\n");
  return LineEnd::notify_check;
}

// 329 <me> <channel> <time>: when the channel was made.
LineEnd channel_created(Session& session, const ParsedLine& p) {
  const std::string channel = str(p.param(1));
  const std::optional<long long> when = plain_number(p.param(2));
  if (channel.empty() || !when) return show_other_line(session, p);
  session.model.created(channel, *when);
  show(record_or_general(session, channel),
       text::format("*** %s was created on %s\n", channel.c_str(), local_date(*when).c_str()));
  return LineEnd::notify_check;
}

LineEnd channel_topic(Session& session, const ParsedLine& p) {
  std::string channel = str(p.param(1));
  if (!channel.empty()) session.model.topic(channel, p.param(2));
  if (p.has_param(2))
    print_chantop(record_or_general(session, channel),
                  text::format("%s %s\n", channel.c_str(), p.text_from(2).c_str()));
  return LineEnd::notify_check;
}

// 331: the channel has no topic, so its title shows none either.
LineEnd no_topic(Session& session, const ParsedLine& p) {
  const Conversation* rec = session.conversations.find(p.param(1));
  if (rec && rec->window.load() != 0) front_end().set_title_suffix(*rec, "");
  return show_other_line(session, p);
}

LineEnd who_reply(Session& session, const ParsedLine& p) {
  // 352 <me> <channel> <user> <host> <server> <nick> <flags> :<hops> <full name>
  std::string channel = str(p.param(1));
  std::string user = str(p.param(2));
  std::string host = str(p.param(3));
  std::string nick = str(p.param(5));
  // The flags are shown with the blank that follows them on the line.
  std::string flags = p.param(6).empty() ? std::string() : str(p.param(6)) + " ";
  std::string tail = p.text_from(7);
  // Flags and the trailing text are two parameters: a reply whose flags
  // are missing has its trailing text where the flags belong.
  if (p.param_count() < 8 || user.empty() || host.empty() || nick.empty() || flags.empty() ||
      tail.empty()) {
    show(session.conversations.head(), "Bad whois rsp received\n");
    return LineEnd::at_once;
  }
  discover_local_address(session, nick, host);
  // The trailing parameter is "<hops> <real name>"; the model keeps the name.
  std::string_view real_name = p.param_count() > 7 ? p.param(p.param_count() - 1) : std::string_view();
  if (const std::size_t blank = real_name.find(' ');
      blank != std::string_view::npos && blank > 0 &&
      real_name.find_first_not_of("0123456789") == blank)
    real_name.remove_prefix(blank + 1);
  session.model.who_reply(channel, nick, user, host, p.param(6), real_name);
  // The client's own WHO of itself after registration: the server may
  // name any channel of the user's in it.
  if (own_lookup(session, nick, channel)) return LineEnd::notify_check;
  // A reply naming no channel of the user's ("*") goes where the WHO was
  // typed.
  Conversation* place = channel.empty() ? nullptr : session.conversations.find(channel);
  if (!place) place = labeled_window();
  if (!place) place = session.reply_window_about(nick);
  print_who(place ? place : session.conversations.head(),
            text::format("%s %s   %s@%s %s\n", nick.c_str(), flags.c_str(), user.c_str(),
                         host.c_str(), tail.c_str()));
  return LineEnd::notify_check;
}

// The listed network's next alternate nickname while registering; empty
// when there is none left.
std::string next_alternate(Session& session) {
  if (session.registered.load() != 0) return {};
  const std::shared_ptr<const NetworkEntry> listed = session.listed_network_in_use();
  if (!listed) return {};
  const int tried = session.alternates_tried.load();
  if (tried >= static_cast<int>(listed->alternates.size())) return {};
  session.alternates_tried.store(tried + 1);
  return listed->alternates[static_cast<std::size_t>(tried)];
}

// 433: the nickname is taken; while registering on a listed network its
// alternates come first; then it is tried with "^" added until the field
// is full, or the server's NICKLEN once it has said it (a longer one would
// only be refused as erroneous).
LineEnd nick_in_use(Session& session, const ParsedLine& p) {
  std::string wanted = session.wanted_nick.get();
  if (std::string alternate = next_alternate(session); !alternate.empty()) {
    session.wanted_nick.set(alternate);
    session.nick.set(alternate);
    send_by_program(session.conversations.general(), "/NICK " + alternate);
    return LineEnd::at_once;
  }
  const std::size_t nicklen = session.model.features().nicklen;
  const std::size_t most = nicklen > 0 ? std::min<std::size_t>(nicklen, text::name_cap) : text::name_cap;
  if (wanted.size() >= most) return show_other_line(session, p);
  wanted += '^';
  session.wanted_nick.set(wanted);
  if (session.registered.load() == 0) session.nick.set(wanted);
  send_by_program(session.conversations.general(), "/NICK " + wanted);
  return LineEnd::at_once;
}

// 001: the server has taken the registration; the notify checks start.
LineEnd welcome(Session& session, const ParsedLine& p) {
  session.registered.store(1);
  session.model.set_own_nick(session.nick.get());
  return show_other_line(session, p);
}

// 376: the message of the day has ended; the channels are joined again.
LineEnd end_of_motd(Session& session, const ParsedLine&) {
  session.registered.store(1);
  session.ircv3.set_registration_over();
  rejoin_channels(session, 1);
  show(session.conversations.head(), "End of MOTD \n");
  return LineEnd::at_once;
}

// 422: a server without a message of the day ends registration with this
// instead of 376; the channels (an irc:// link's among them) are joined the
// same way, and the server's own words are shown.
LineEnd no_motd(Session& session, const ParsedLine& p) {
  session.registered.store(1);
  session.ircv3.set_registration_over();
  rejoin_channels(session, 1);
  show_other_line(session, p);
  return LineEnd::at_once;
}

LineEnd ends_at_once(Session&, const ParsedLine&) { return LineEnd::at_once; }

// 005: what the server supports; NETWORK names the network, once per
// connection (a server repeating it with other names renames nothing).
LineEnd server_supports(Session& session, const ParsedLine& p) {
  std::vector<std::string> tokens;
  for (std::size_t i = 1; i + 1 < p.param_count(); ++i) tokens.push_back(str(p.param(i)));
  session.model.isupport(tokens);
  session.conversations.use_casemapping(session.model.casemapping());
  if (session.named_by_server.load() && !session.network.get().empty()) return LineEnd::notify_check;
  for (std::size_t i = 1; i + 1 < p.param_count(); ++i) {
    const std::string_view token = p.param(i);
    if (token.substr(0, 8) != "NETWORK=") continue;
    const std::string name = name_network(session, token.substr(8));
    if (!name.empty()) {
      front_end().server_named(session, name);
      break;
    }
  }
  // Kept, not shown line by line: the model has the features, the
  // session the network's name.
  return LineEnd::notify_check;
}

// 730 and 731 (MONITOR): people of the notify list came or went.
// "nick!user@host,nick2" names them.
std::string monitored_names(const ParsedLine& p) {
  std::string names;
  std::string_view list = p.param(p.param_count() - 1);
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view target = list.substr(0, comma);
    target = target.substr(0, target.find('!'));
    target = text::skip_blanks(target);
    if (!target.empty()) names += (names.empty() ? "" : ", ") + str(target);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

LineEnd monitor_online(Session& session, const ParsedLine& p) {
  const std::string names = monitored_names(p);
  if (!names.empty()) show(session.conversations.head(), text::format("*** Now online: %s ***\n", names.c_str()));
  return LineEnd::at_once;
}

LineEnd monitor_offline(Session& session, const ParsedLine& p) {
  const std::string names = monitored_names(p);
  if (!names.empty()) show(session.conversations.head(), text::format("*** Now offline: %s ***\n", names.c_str()));
  return LineEnd::at_once;
}

// 734 <me> <limit> <targets> :<text>: the server watches no more.
LineEnd monitor_full(Session& session, const ParsedLine& p) {
  show(session.conversations.head(),
       text::format("*** The server watches at most %s people for the notify list; not watched: %s\n",
                    str(p.param(1)).c_str(), str(p.param(2)).c_str()));
  return LineEnd::at_once;
}

struct Numeric {
  const char* number;
  LineEnd (*handler)(Session&, const ParsedLine&);
};

const Numeric numerics[] = {
    {"353", names},
    {"366", names_end},
    {"471", join_refused},
    {"473", join_refused},
    {"474", join_refused},
    {"475", join_refused},
    {"404", refused},
    {"401", no_such_nick},
    {"477", refused},
    {"442", refused},
    {"482", refused},
    {"311", whois_user},
    {"313", whois_sentence},
    {"318", list_end},
    {"315", list_end},
    {"320", whois_sentence},
    {"330", whois_sentence},
    {"338", whois_sentence},
    {"378", whois_sentence},
    {"379", whois_sentence},
    {"307", whois_sentence},
    {"276", whois_sentence},
    {"671", whois_sentence},
    {"329", channel_created},
    {"730", monitor_online},
    {"731", monitor_offline},
    {"732", ends_at_once},
    {"733", ends_at_once},
    {"734", monitor_full},
    {"312", whois_server},
    {"319", whois_channels},
    {"333", topic_set_by},
    {"250", user_counts},
    {"251", user_counts},
    {"252", user_counts},
    {"253", user_counts},
    {"254", user_counts},
    {"255", user_counts},
    {"265", user_counts},
    {"266", user_counts},
    {"317", whois_idle},
    {"303", ison_reply},
    {"301", away_reply},
    {"367", ban_entry},
    {"324", channel_modes},
    {"331", no_topic},
    {"332", channel_topic},
    {"352", who_reply},
    {"323", ends_at_once},
    {"433", nick_in_use},
    {"321", ends_at_once},
    {"376", end_of_motd},
    {"422", no_motd},
    {"005", server_supports},
    {"001", welcome},
};

}  // namespace

LineEnd handle_list_entry(Session& session, const ParsedLine& p) { return list_entry(session, p); }

LineEnd handle_numeric_reply(Session& session, const ParsedLine& p) {
  for (const Numeric& n : numerics) {
    // Parameter 0 of every numeric is the user's own nickname.
    if (p.command == n.number) return n.handler(session, p);
  }
  return show_other_line(session, p);
}

void reset_notify_check(Session& session) {
  session.last_ison_time.store(0);
  session.notify_looked_at.store(-1);
}

void notify_check(Session& session) {
  const long long now = zclock::now();
  session.reader_start_time.store(now);
  // Before the welcome the server answers any ISON with "not registered";
  // until the end of registration whether it offers MONITOR is not known.
  if (session.registered.load() != 1 || !session.ircv3.registration_over()) return;
  if (now - session.last_ison_time.load() <= settings().notify_interval.load()) return;
  // Read at every query, so a changed notify list counts from the next one.
  // Without the setting, last_ison_time stays and a later line looks again; the
  // setting is looked at no more than once a second for that, so a busy
  // channel does not look for every line.
  if (session.notify_looked_at.exchange(now) == now) return;
  const std::optional<std::string> list = settings_file()->find("notify");
  const model::ServerFeatures features = session.model.features();
  if (features.monitor) {
    // The server tells of comings and goings by itself: only changes to
    // the list go out.
    session.last_ison_time.store(now);
    const std::vector<std::string> lines =
        session.ircv3.monitor_changes(list ? *list : std::string(), features.monitor_limit,
                                      [&session](std::string_view a) { return session.model.fold(a); });
    for (const std::string& line : lines) send_by_program(session.conversations.general(), "/" + line);
    return;
  }
  // An empty list would be "ISON" alone, which servers refuse as a syntax error.
  if (!list || list->find_first_not_of(' ') == std::string::npos) return;
  session.notify_list.set(*list);
  session.last_ison_time.store(now);
  send_by_program(session.conversations.general(), "/ISON " + *list);
}
