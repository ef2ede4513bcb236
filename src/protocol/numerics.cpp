// Numeric replies, every line the parser does not otherwise know, and the
// notify check that follows most lines.
#include "protocol/numerics.h"

#include <cctype>
#include <initializer_list>
#include <string_view>

#include "common/clock.h"
#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/offer.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/parsed_line.h"
#include "protocol/parser.h"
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

nick_corr* record_or_general(const Session& session, std::string_view name) {
  nick_corr* rec = name.empty() ? nullptr : session.windows.find(name);
  return rec ? rec : session.windows.head();
}

void show(nick_corr* rec, std::string line) { print_msg(0, rec, std::move(line)); }

bool is_numeric(std::string_view command) {
  return command.size() == 3 && std::isdigit(static_cast<unsigned char>(command[0])) &&
         std::isdigit(static_cast<unsigned char>(command[1])) &&
         std::isdigit(static_cast<unsigned char>(command[2]));
}

// Any other command word or numeric: every parameter after the user's own
// nickname, blank-separated, in the general window. A numeric's first
// parameter is always its target (the nickname, or "*" before
// registration); another command's only when it names the user.
LineEnd show_other_line(Session& session, const ParsedLine& p) {
  std::size_t from = 0;
  std::string_view first = p.param(0);
  if ((is_numeric(p.command) && p.param_count() > 1) || first == "*" ||
      (!first.empty() && text::iequals(first, session.nick.get())))
    from = 1;
  show(session.windows.head(), text::format("<%s> %s\n", p.nick_text().c_str(), p.text_from(from).c_str()));
  return LineEnd::notify_check;
}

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

LineEnd names(Session& session, const ParsedLine& p) {
  std::string_view type = p.param(1);
  std::string channel = str(p.param(2));
  if (lacks_any({type, channel})) return show_other_line(session, p);
  show(record_or_general(session, channel), text::format("***Users on %s = %s\n", channel.c_str(),
                                                p.text_from(3).c_str()));
  return LineEnd::notify_check;
}

// 471, 473, 474: the join was refused; its window closes.
LineEnd join_refused(Session& session, const ParsedLine& p, const char* format) {
  std::string channel = str(p.param(1));
  if (lacks_any({channel})) return show_other_line(session, p);
  show(session.windows.head(), text::format(format, channel.c_str()));
  nick_corr* rec = channel.empty() ? nullptr : session.windows.find(channel);
  if (rec) front_end().quit_window(rec->hwnd.load());
  return LineEnd::notify_check;
}

// The server's view of our own host gives the address DCC offers carry.
void discover_local_address(Session& session, std::string_view nick, std::string_view host) {
  if (session.dcc_local_addr.load() != 0) return;
  if (!text::iequals(nick, session.nick.get()) && nick != "*") return;
  std::uint32_t addr = 0;
  if (net::resolve(str(host), addr) && addr != 0) {
    session.dcc_local_addr.store(addr);
    show(session.windows.head(), "Local DCC address found, DCC send/chat available\n");
  } else {
    show(session.windows.head(), "Local name not found, DCC send/chats may fail\n");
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
  show(general_or_top(session, settings().default_to_top), text::format("<%s> is %s@%s %s\n", nick.c_str(),
                                                    user.c_str(), host.c_str(), name.c_str()));
  return LineEnd::notify_check;
}

LineEnd whois_line(Session& session, const ParsedLine& p, const char* format) {
  std::string nick = str(p.param(1));
  std::string rest = p.colon_text_from(2);
  if (lacks_any({nick, rest})) return show_other_line(session, p);
  show(general_or_top(session, settings().default_to_top), text::format(format, nick.c_str(), rest.c_str()));
  return LineEnd::notify_check;
}

LineEnd whois_idle(Session& session, const ParsedLine& p) {
  std::string nick = str(p.param(1));
  std::string idle = str(p.param(2));
  if (lacks_any({nick, idle})) return show_other_line(session, p);
  show(general_or_top(session, settings().default_to_top),
       text::format("<%s> has been idle %s seconds\n", nick.c_str(), idle.c_str()));
  return LineEnd::notify_check;
}

LineEnd ison_reply(Session& session, const ParsedLine& p) {
  std::string online = p.param_count() > 1 ? p.text_from(p.param_count() - 1) : std::string();
  if (online.size() > 2) show(session.windows.head(), text::format("*** Users online = %s ***\n", online.c_str()));
  return LineEnd::notify_check;
}

LineEnd away_reply(Session& session, const ParsedLine& p) {
  // The nickname is shown with the blank that follows it on the line.
  std::string nick = p.has_param(1) ? str(p.param(1)) + " " : std::string();
  std::string message = p.param_count() > 2 ? p.text_from(p.param_count() - 1) : std::string();
  if (message.size() > 2)
    show(session.windows.head(), text::format("**%s is away**  %s \n", nick.c_str(), message.c_str()));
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
  if (modes.size() > 1)
    print_chanopt(record_or_general(session, channel), text::format("%s %s\n", channel.c_str(), modes.c_str()));
  return LineEnd::notify_check;
}

LineEnd channel_topic(Session& session, const ParsedLine& p) {
  std::string channel = str(p.param(1));
  if (p.has_param(2))
    print_chantop(record_or_general(session, channel),
                  text::format("%s %s\n", channel.c_str(), p.text_from(2).c_str()));
  return LineEnd::notify_check;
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
    show(session.windows.head(), "Bad whois rsp received\n");
    return LineEnd::at_once;
  }
  discover_local_address(session, nick, host);
  print_who(record_or_general(session, channel),
            text::format("%s %s   %s@%s %s\n", nick.c_str(), flags.c_str(), user.c_str(),
                         host.c_str(), tail.c_str()));
  return LineEnd::notify_check;
}

// 433: the nickname is taken; try it with "^" added until the field is full.
LineEnd nick_in_use(Session& session, const ParsedLine& p) {
  std::string wanted = session.wanted_nick.get();
  if (wanted.size() >= text::name_cap) return show_other_line(session, p);
  wanted += '^';
  session.wanted_nick.set(wanted);
  if (session.registered.load() == 0) session.nick.set(wanted);
  send_by_program(session.windows.head(), "/NICK " + wanted);
  return LineEnd::at_once;
}

// 376: registration is complete.
LineEnd end_of_motd(Session& session, const ParsedLine&) {
  session.registered.store(1);
  rejoin_channels(session, 1);
  show(session.windows.head(), "End of MOTD \n");
  return LineEnd::at_once;
}

LineEnd ends_at_once(Session&, const ParsedLine&) { return LineEnd::at_once; }

// The network's name as a window title shows it: printable characters
// only, at most a name's length.
std::string shown_network_name(std::string_view value) {
  std::string name;
  for (char c : value.substr(0, text::name_cap))
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  return name;
}

// 005: what the server supports; NETWORK names the network. The reply is
// shown as any other.
LineEnd server_supports(Session& session, const ParsedLine& p) {
  for (std::size_t i = 1; i + 1 < p.param_count(); ++i) {
    const std::string_view token = p.param(i);
    if (token.substr(0, 8) != "NETWORK=") continue;
    const std::string name = shown_network_name(token.substr(8));
    if (!name.empty() && name != session.network.get()) {
      session.network.set(name);
      front_end().server_named(session, name);
    }
  }
  return show_other_line(session, p);
}

struct Numeric {
  const char* number;
  LineEnd (*handler)(Session&, const ParsedLine&);
};

const Numeric numerics[] = {
    {"353", names},
    {"471",
     [](Session& session, const ParsedLine& p) {
       return join_refused(session, p, "Channel %s is full ***\n");
     }},
    {"473",
     [](Session& session, const ParsedLine& p) {
       return join_refused(session, p, "Channel %s is invite only ***\n");
     }},
    {"474",
     [](Session& session, const ParsedLine& p) {
       return join_refused(session, p, "Your Banned from channel %s ***\n");
     }},
    {"311", whois_user},
    {"312",
     [](Session& session, const ParsedLine& p) {
       return whois_line(session, p, "<%s> is on server %s\n");
     }},
    {"319",
     [](Session& session, const ParsedLine& p) {
       return whois_line(session, p, "<%s> is on channels %s\n");
     }},
    {"317", whois_idle},
    {"303", ison_reply},
    {"301", away_reply},
    {"367", ban_entry},
    {"324", channel_modes},
    {"332", channel_topic},
    {"352", who_reply},
    {"323", ends_at_once},
    {"433", nick_in_use},
    {"321", ends_at_once},
    {"376", end_of_motd},
    {"005", server_supports},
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
  if (now - session.last_ison_time.load() <= settings().notify_interval.load()) return;
  std::string list;
  // Read at every query, so a changed notify list counts from the next one.
  // Without the setting, last_ison_time stays and a later line looks again; the
  // file is looked at no more than once a second for that, so a busy
  // channel does not read it for every line.
  if (session.notify_looked_at.exchange(now) == now) return;
  if (!read_ini("notify", list)) return;
  session.notify_list.set(list);
  session.last_ison_time.store(now);
  send_by_program(session.windows.head(), "/ISON " + list);
}
