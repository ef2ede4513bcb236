// Numeric replies, every line the parser does not otherwise know, and the
// notify check that follows most lines.
#include "protocol/numerics.h"

#include <initializer_list>
#include <string_view>

#include "common/clock.h"
#include "common/text.h"
#include "config/settings.h"
#include "dcc/offer.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/parsed_line.h"
#include "protocol/parser.h"
#include "protocol/sockets.h"
#include "resources/ids.h"
#include "windows/output.h"
#include "windows/pm.h"
#include "windows/registry.h"

SharedText isonlst(515);
SharedText ChanSearch(31), TopicSearch(31);
std::atomic<int> Chmin{0}, Chmax{9999};

void clear_channel_search() {
  ChanSearch.set("");
  TopicSearch.set("");
  Chmin.store(0);
  Chmax.store(9999);
}

std::string_view after_colon(std::string_view text) {
  std::size_t start = text.find_first_not_of(':');
  if (start == std::string_view::npos) return {};
  std::size_t colon = text.find(':', start);
  if (colon == std::string_view::npos) return {};
  return text.substr(colon + 1);
}

namespace {

std::string str(std::string_view v) { return std::string(v); }

// A trailing parameter: the text after the blank, its colon dropped.
std::string_view drop_first(std::string_view v) { return v.empty() ? v : v.substr(1); }

nick_corr* record_or_general(std::string_view name) {
  nick_corr* rec = name.empty() ? nullptr : find_nick_corr(name);
  return rec ? rec : nick_corr_head.load();
}

void show(nick_corr* rec, std::string line) { print_msg(0, rec, std::move(line)); }

// The parameters as they stood before any word was taken.
std::string_view all_params(const ParsedLine& p) {
  std::size_t end = static_cast<std::size_t>(p.command.data() + p.command.size() - p.line.data());
  std::string_view rest = p.line.substr(end);
  return rest.empty() ? rest : rest.substr(1);
}

// Any other command word or numeric: its trailing text in the general window.
LineEnd show_other_line(ParsedLine& p) {
  show(nullptr, text::format("<%s> %s\n", p.nick_text().c_str(),
                             str(after_colon(all_params(p))).c_str()));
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
LineEnd list_entry(ParsedLine& p) {
  std::string channel = str(p.take_word());
  std::string_view rest = text::skip_blanks(p.params);
  std::size_t end = rest.find_first_of(" :");
  std::string count = str(rest.substr(0, end));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  if (channel.empty() || count.empty() || rest.empty()) return LineEnd::notify_check;
  const std::string topic = str(drop_first(rest));
  const long long users = text::leading_number(count);
  if (!contains(channel, ChanSearch.get()) || users < Chmin.load() || users > Chmax.load() ||
      !contains(topic, TopicSearch.get()))
    return LineEnd::notify_check;
  pm::post(hwndFrame, ids::msg_channel_list_line, ids::nick_add, 0,
           text::format("%s %s %.40s", channel.c_str(), count.c_str(), topic.c_str()));
  return LineEnd::notify_check;
}

LineEnd names(ParsedLine& p) {
  std::string_view type = p.take_word();
  std::string channel = str(p.take_word());
  if (lacks_any({type, channel})) return show_other_line(p);
  show(record_or_general(channel), text::format("***Users on %s = %s\n", channel.c_str(),
                                                str(drop_first(p.remainder())).c_str()));
  return LineEnd::notify_check;
}

// 471, 473, 474: the join was refused; its window closes.
LineEnd join_refused(ParsedLine& p, const char* format) {
  std::string channel = str(p.take_word());
  if (lacks_any({channel})) return show_other_line(p);
  show(nullptr, text::format(format, channel.c_str()));
  nick_corr* rec = channel.empty() ? nullptr : find_nick_corr(channel);
  if (rec) pm::post(rec->hwnd.load(), pm::WM_COMMAND, ids::cmd_quit);
  return LineEnd::notify_check;
}

// The server's view of our own host gives the address DCC offers carry.
void discover_local_address(std::string_view nick, std::string_view host) {
  if (dcc_local_addr.load() != 0) return;
  if (!text::iequals(nick, MyCurNick.get()) && nick != "*") return;
  std::uint32_t addr = 0;
  if (net::resolve(str(host), addr) && addr != 0) {
    dcc_local_addr.store(addr);
    show(nullptr, "Local DCC address found, DCC send/chat available\n");
  } else {
    show(nullptr, "Local name not found, DCC send/chats may fail\n");
  }
}

LineEnd whois_user(ParsedLine& p) {
  std::string nick = str(p.take_word());
  std::string user = str(p.take_word());
  std::string host = str(p.take_word());
  std::string name = str(after_colon(p.params));
  if (lacks_any({nick, user, host})) return show_other_line(p);
  discover_local_address(nick, host);
  show(general_or_top(default_to_top), text::format("<%s> is %s@%s %s\n", nick.c_str(),
                                                    user.c_str(), host.c_str(), name.c_str()));
  return LineEnd::notify_check;
}

LineEnd whois_line(ParsedLine& p, const char* format) {
  std::string nick = str(p.take_word());
  std::string_view rest = p.remainder();
  if (lacks_any({nick, rest})) return show_other_line(p);
  show(general_or_top(default_to_top), text::format(format, nick.c_str(), str(rest).c_str()));
  return LineEnd::notify_check;
}

LineEnd whois_idle(ParsedLine& p) {
  std::string nick = str(p.take_word());
  std::string idle = str(p.take_word());
  if (lacks_any({nick, idle})) return show_other_line(p);
  show(general_or_top(default_to_top),
       text::format("<%s> has been idle %s seconds\n", nick.c_str(), idle.c_str()));
  return LineEnd::notify_check;
}

LineEnd ison_reply(ParsedLine& p) {
  std::string online = str(after_colon(p.params));
  if (online.size() > 2) show(nullptr, text::format("*** Users online = %s ***\n", online.c_str()));
  return LineEnd::notify_check;
}

LineEnd away_reply(ParsedLine& p) {
  std::string_view rest = text::skip_blanks(p.params);
  std::size_t colon = rest.find(':');
  std::string nick = str(rest.substr(0, colon));
  std::string message = colon == std::string_view::npos ? std::string() : str(rest.substr(colon + 1));
  if (message.size() > 2)
    show(nullptr, text::format("**%s is away**  %s \n", nick.c_str(), message.c_str()));
  return LineEnd::notify_check;
}

LineEnd ban_entry(ParsedLine& p) {
  std::string channel = str(p.take_word());
  std::string mask = str(p.take_word());
  if (mask.size() > 2)
    print_chanban(record_or_general(channel), text::format("%s %s\n", channel.c_str(), mask.c_str()));
  return LineEnd::notify_check;
}

LineEnd channel_modes(ParsedLine& p) {
  std::string channel = str(p.take_word());
  std::string modes = str(p.remainder());
  if (modes.size() > 1)
    print_chanopt(record_or_general(channel), text::format("%s %s\n", channel.c_str(), modes.c_str()));
  return LineEnd::notify_check;
}

LineEnd channel_topic(ParsedLine& p) {
  std::string channel = str(p.take_word());
  std::string_view rest = p.remainder();
  if (rest.size() > 1)
    print_chantop(record_or_general(channel),
                  text::format("%s %s\n", channel.c_str(), str(drop_first(rest)).c_str()));
  return LineEnd::notify_check;
}

LineEnd who_reply(ParsedLine& p) {
  std::string channel = str(p.take_word());
  std::string user = str(p.take_word());
  std::string host = str(p.take_word());
  p.take_word();  // server
  std::string nick = str(p.take_word());
  std::string_view rest = p.remainder();
  std::size_t colon = rest.find(':');
  std::string flags = str(rest.substr(0, colon));
  std::string tail = colon == std::string_view::npos ? std::string() : str(rest.substr(colon + 1));
  if (user.empty() || host.empty() || nick.empty() || flags.empty() || tail.empty()) {
    show(nullptr, "Bad whois rsp received\n");
    return LineEnd::at_once;
  }
  discover_local_address(nick, host);
  print_who(record_or_general(channel),
            text::format("%s %s   %s@%s %s\n", nick.c_str(), flags.c_str(), user.c_str(),
                         host.c_str(), tail.c_str()));
  return LineEnd::notify_check;
}

// 433: the nickname is taken; try it with "^" added until the field is full.
LineEnd nick_in_use(ParsedLine& p) {
  std::string wanted = NewCurNick.get();
  if (wanted.size() >= text::name_cap) return show_other_line(p);
  wanted += '^';
  NewCurNick.set(wanted);
  if (really_connected.load() == 0) MyCurNick.set(wanted);
  write_to_server(0, nullptr, "/NICK " + wanted);
  return LineEnd::at_once;
}

// 376: registration is complete.
LineEnd end_of_motd(ParsedLine&) {
  really_connected.store(1);
  rejoin_channels(1);
  show(nullptr, "End of MOTD \n");
  return LineEnd::at_once;
}

LineEnd ends_at_once(ParsedLine&) { return LineEnd::at_once; }

struct Numeric {
  const char* number;
  LineEnd (*handler)(ParsedLine&);
};

const Numeric numerics[] = {
    {"353", names},
    {"471", [](ParsedLine& p) { return join_refused(p, "Channel %s is full ***\n"); }},
    {"473", [](ParsedLine& p) { return join_refused(p, "Channel %s is invite only ***\n"); }},
    {"474", [](ParsedLine& p) { return join_refused(p, "Your Banned from channel %s ***\n"); }},
    {"311", whois_user},
    {"312", [](ParsedLine& p) { return whois_line(p, "<%s> is on server %s\n"); }},
    {"319", [](ParsedLine& p) { return whois_line(p, "<%s> is on channels %s\n"); }},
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
};

}  // namespace

LineEnd handle_list_entry(ParsedLine& p) {
  p.take_word();  // our own nickname
  return list_entry(p);
}

LineEnd handle_numeric_reply(ParsedLine& p) {
  for (const Numeric& n : numerics) {
    if (p.command != n.number) continue;
    p.take_word();  // our own nickname
    return n.handler(p);
  }
  return show_other_line(p);
}

namespace {
std::atomic<long long> notify_looked{-1};
}

void reset_notify_check() {
  isontime.store(0);
  notify_looked.store(-1);
}

void notify_check() {
  const long long now = zclock::now();
  curtime.store(now);
  if (now - isontime.load() <= interval.load()) return;
  std::string list;
  // Read at every query, so a changed notify list counts from the next one.
  // Without the setting, isontime stays and a later line looks again; the
  // file is looked at no more than once a second for that, so a busy
  // channel does not read it for every line.
  if (notify_looked.exchange(now) == now) return;
  if (!read_ini("notify", list)) return;
  isonlst.set(list);
  isontime.store(now);
  write_to_server(0, nullptr, "/ISON " + list);
}
