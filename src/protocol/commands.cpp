#include "protocol/commands.h"
#include "protocol/numerics.h"

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/text.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/chat_link.h"
#include "protocol/connection.h"
#include "protocol/ircv3.h"
#include "protocol/typing.h"
#include "protocol/ignore.h"
#include "protocol/leaving.h"
#include "protocol/long_lines.h"
#include "windows/history.h"
#include "windows/lastlog.h"
#include "windows/output.h"
#include "core/front_end.h"
#include "windows/registry.h"


namespace {

// A protocol line holds at most 512 bytes with its CR LF.
constexpr std::size_t max_body = 510;

enum class Route { none, server, dcc };

// What a command produces: a line for the server or the DCC chat, and the
// echo shown in the window.
struct Outgoing {
  Route route = Route::none;
  std::string body;
  std::string echo;
  // Text to the server that may be too long for one line: sent as
  // split_head + piece for each piece, each echoed as echo_head + piece.
  std::string split_head;
  std::string split_text;
  std::string echo_head;
  // Whose name the echo shows, and where: the user's own, or the one a
  // private line or a CTCP request went to.
  Said echo_person;
  // How the person knows the line, should it not go out; empty: as its
  // echo, or without one as the protocol line.
  std::string known_as;
  // Several whole lines for the server, in order (a mode change cut to the
  // server's limit, a ban and its kick); used instead of `body`.
  std::vector<std::string> bodies;
};

// `nick` at byte `at` of an echo.
Said person_at(std::string nick, std::size_t at) { return Said{{}, {}, std::move(nick), at}; }

void split_message(Outgoing& out, std::string head, std::string text, std::string echo_head) {
  out.route = Route::server;
  out.split_head = std::move(head);
  out.split_text = std::move(text);
  out.echo_head = std::move(echo_head);
}

// No line the program sends carries a CR or LF inside it: a remote text
// echoed back, a script result or pasted text is cut there, so nobody can
// smuggle in a second command.
std::string_view up_to_line_break(std::string_view text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

std::string finish_line(std::string_view body) {
  std::string line = text::cut(up_to_line_break(body), max_body);
  line += "\r\n";
  return line;
}

std::string first_word(std::string_view args, std::size_t cap = std::string::npos) {
  return text::cut(text::next_word(args), cap);
}

// The text after the first word and the blank that follows it.
std::string after_first_word(std::string_view args) {
  text::next_word(args);
  return args.empty() ? std::string() : std::string(args.substr(1));
}

// The arguments after their leading blank.
std::string after_blank(std::string_view args) {
  return args.empty() ? std::string() : std::string(args.substr(1));
}

int decimal(std::string_view word) {
  return int(std::strtol(std::string(word).c_str(), nullptr, 10));
}

// The channels of a comma-separated JOIN list, each cut to a name's length;
// "0" (leave every channel) names none.
std::vector<std::string> channel_names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (!name.empty() && name != "0") names.push_back(text::cut(name, text::name_cap));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return names;
}

void open_window(Session& session, int flag, const std::string& name) {
  // Only the user-interface thread touches windows; from anywhere else the
  // front end queues the opening for it.
  if (flag == 0 && front_end().on_ui_thread())
    open_chat_window(session, name);
  else
    front_end().request_window(session, name, Opener::person);
}

struct Command {
  int flag;
  Conversation* win;
  Session& session;  // the window's network (the first one without a window)
  std::string word;  // command word, at most 31 characters
  std::string args;  // from the blank after the word
  std::string after_slash;
};

using Handler = bool (*)(const Command&, Outgoing&);  // false: local, done

// Says how the command is typed, from the command table; sends nothing.
bool usage(const Command& c);

bool cmd_ver(const Command& c, Outgoing& out) {
  std::string nick = first_word(c.args);
  if (nick.empty()) return false;
  out.route = Route::server;
  out.body = text::format("PRIVMSG %s :%cVERSION%c", nick.c_str(), 1, 1);
  return true;
}

bool cmd_xxdebug(const Command& c, Outgoing&) {
  front_end().replay_debug_log(c.session);
  return false;
}

bool cmd_clear(const Command& c, Outgoing&) {
  if (c.win->window.load() != 0) front_end().clear_window(*c.win);
  return false;
}

bool cmd_swedish(const Command& c, Outgoing&) {
  const int now_on = settings().swedish.load() ? 0 : 1;
  settings().swedish.store(now_on);
  print_msg(1, c.win, now_on ? "Enabling Swedish support\n" : "Disabling Swedish support\n");
  return false;
}

bool cmd_rejoin(const Command& c, Outgoing&) {
  std::string word = first_word(c.args);
  if (word.empty()) {
    print_msg(1, c.win, "Use syntax  /rejoin on|off\n");
  } else if (text::iequals(word, "ON")) {
    settings().kick_rejoin.store(1);
    print_msg(1, c.win, "/rejoin on :Automatic rejoin on kick is enabled\n");
  } else {
    settings().kick_rejoin.store(0);
    print_msg(1, c.win, "/rejoin off :Automatic rejoin on kick is disabled\n");
  }
  return false;
}

bool cmd_flood(const Command& c, Outgoing&) {
  std::string_view rest = c.args;
  std::atomic<int>* limits[] = {&settings().ctcp_flood_count, &settings().ctcp_flood_interval, &settings().ctcp_flood_pause};
  for (std::atomic<int>* limit : limits) {
    std::string_view word = text::next_word(rest);
    if (word.empty()) return false;
    limit->store(decimal(word));
  }
  print_local_msg(1, c.win,
                  text::format("CTCP FLOOD control is set. If %i CTCPs are received in less than "
                               "%i secs, then filter CTCPs for %i secs\n",
                               settings().ctcp_flood_count.load(), settings().ctcp_flood_interval.load(), settings().ctcp_flood_pause.load()));
  return false;
}

// "/IGNORE nick|mask" until /UNIGNORE, "/IGNORE nick|mask seconds" for that
// long, "/IGNORE" alone lists what is ignored.
bool cmd_ignore(const Command& c, Outgoing&) {
  std::string_view rest = c.args;
  std::string nick = ignore_entry_text(text::next_word(rest));
  if (nick.empty()) {
    print_ignore_list(c.session.ignore_list, c.win);
    return false;
  }
  const std::string_view time = text::next_word(rest);
  if (time.empty()) {
    add_ignore(c.session.ignore_list, nick, ignore_forever, c.session.model.casemapping());
    print_local_msg(1, c.win, text::format("Ignoring %s until /unignore\n", nick.c_str()));
    return false;
  }
  const long long seconds = text::leading_number(time);
  if (seconds <= 0 || seconds > 100000000 ||
      time.find_first_not_of("0123456789") != std::string_view::npos)
    return usage(c);
  add_ignore(c.session.ignore_list, nick, int(seconds), c.session.model.casemapping());
  print_local_msg(1, c.win, text::format("Ignoring %s for %lld seconds\n", nick.c_str(), seconds));
  return false;
}

bool cmd_unignore(const Command& c, Outgoing&) {
  const std::string nick = ignore_entry_text(first_word(c.args));
  if (nick.empty()) return usage(c);
  print_local_msg(1, c.win,
                  remove_ignore(c.session.ignore_list, nick, c.session.model.casemapping())
                      ? text::format("No longer ignoring %s\n", nick.c_str())
                      : text::format("%s is not ignored\n", nick.c_str()));
  return false;
}

bool cmd_dccsend(const Command& c, Outgoing&) {
  std::string_view rest = c.args;
  std::string nick(text::next_word(rest));
  std::string file(text::next_word(rest));
  if (!nick.empty() && !file.empty()) auto_dcc_send(c.session, nick, file);
  return false;
}

bool cmd_ping(const Command& c, Outgoing& out) {
  std::string nick = first_word(c.args);
  if (nick.empty()) return false;
  c.session.ping_sent_at.store(zclock::now());
  out.route = Route::server;
  out.body = text::format("PRIVMSG %s :%cPING %lld%c", nick.c_str(), 1, c.session.ping_sent_at.load(), 1);
  return true;
}

bool cmd_nick(const Command& c, Outgoing& out) {
  std::string nick = first_word(c.args);
  if (nick.empty()) return false;
  c.session.wanted_nick.set(nick);
  out.route = Route::server;
  out.body = "NICK " + nick;
  return true;
}

// "/JOIN #a,#b [keys]" opens a window for each channel; "/JOIN" alone in a
// channel's window goes back into that channel (after a kick).
bool cmd_join(const Command& c, Outgoing& out) {
  std::string_view rest = c.args;
  const std::string_view channels = text::next_word(rest);
  out.route = Route::server;
  if (channels.empty()) {
    if (!c.win || !c.win->is_channel()) return false;
    out.body = "JOIN " + c.win->name;
    return true;
  }
  for (const std::string& channel : channel_names(channels))
    open_window(c.session, c.flag, channel);
  out.body = "JOIN " + after_blank(c.args);
  return true;
}

bool cmd_me(const Command& c, Outgoing& out) {
  if (!c.win) return false;
  const std::string action = after_blank(c.args);
  // As with text: a window without a channel or nickname sends nothing.
  if (!c.win->dcc_chat.has() &&
      (c.win->name.empty() ||
       (c.win->is_channel() && c.win->membership.load() == Membership::put_out))) {
    print_local_msg(1, c.win, no_target_text);
    return false;
  }
  if (c.win->dcc_chat.has()) {
    out.route = Route::dcc;
    out.body = text::format("%cACTION %s%c", 1, action.c_str(), 1);
  } else {
    out.route = Route::server;
    out.body = text::format("PRIVMSG %s :%cACTION %s%c", c.win->name.c_str(), 1, action.c_str(), 1);
  }
  out.echo = text::format("* %s %s\n", c.session.nick.get().c_str(), action.c_str());
  out.echo_person = person_at(c.session.nick.get(), 2);
  return true;
}

bool cmd_msg(const Command& c, Outgoing& out) {
  if (!c.win) return false;
  std::string nick = first_word(c.args, text::name_cap);
  std::string message = after_first_word(c.args);
  split_message(out, text::format("PRIVMSG %s :", nick.c_str()), message,
                text::format("*private to %s* ", nick.c_str()));
  out.echo_person = person_at(nick, 12);
  return true;
}

bool cmd_ctcp(const Command& c, Outgoing& out) {
  if (!c.win) return false;
  std::string_view rest = c.args;
  const std::string nick = text::cut(text::next_word(rest), text::name_cap);
  std::string request(text::skip_blanks(rest));
  if (nick.empty() || request.empty()) return usage(c);
  // The request's word is upper case, as answering clients expect ("version"
  // typed asks for VERSION); its arguments stay as typed.
  for (char& ch : request) {
    if (ch == ' ') break;
    ch = char(std::toupper(static_cast<unsigned char>(ch)));
  }
  out.route = Route::server;
  out.body = text::format("PRIVMSG %s :%c%s%c", nick.c_str(), 1, request.c_str(), 1);
  out.echo = text::format("* ctcp to %s * %s\n", nick.c_str(), request.c_str());
  out.echo_person = person_at(nick, 10);
  return true;
}

bool is_channel_name(std::string_view word) {
  return !word.empty() && (word[0] == '#' || word[0] == '&' || word[0] == '+' || word[0] == '!');
}

// "/PART", "/PART reason", "/PART #other [reason]".
bool cmd_part(const Command& c, Outgoing& out) {
  std::string_view rest = c.args;
  std::string_view word = text::next_word(rest);
  std::string channel = c.win ? c.win->name : std::string();
  std::string reason = after_blank(c.args);
  if (is_channel_name(word)) {
    channel = std::string(word);
    reason = std::string(text::skip_blanks(rest));
  }
  if (channel.empty()) {
    print_local_msg(1, c.win, no_target_text);
    return false;
  }
  out.route = Route::server;
  out.body = "PART " + channel + (reason.empty() ? std::string() : " :" + reason);
  // The window stays on the screen, with its scrollback: the server's PART
  // says the user is out, and /JOIN typed there goes back in.
  return true;
}

// "/KICK nick [reason]" in a channel's window kicks from that channel;
// "/KICK #chan nick [reason]" names the channel anywhere.
bool cmd_kick(const Command& c, Outgoing& out) {
  std::string_view rest = c.args;
  const bool names_channel = is_channel_name(text::next_word(rest));
  const bool in_channel = c.win && c.win->is_channel();
  out.route = Route::server;
  out.body = with_trailing_colon(names_channel || !in_channel
                                     ? c.after_slash
                                     : c.word + " " + c.win->name + c.args);
  return true;
}

bool cmd_leave(const Command& c, Outgoing&) {
  if (!c.win || c.win == c.session.conversations.head()) return false;
  if (c.win->window.load() == 0) return false;
  front_end().close_window(*c.win, c.flag == 0 && front_end().on_ui_thread());
  return false;
}

bool cmd_query(const Command& c, Outgoing&) {
  std::string nick = first_word(c.args, text::name_cap);
  if (!nick.empty()) open_window(c.session, c.flag, nick);
  return false;
}

// "/SERVER host[:port[:password]]" moves the window's network to that
// server; "/SERVER -m host..." (and "/NEWSERVER host...") connects another
// network beside it, in a general window of its own.
bool connect_elsewhere(const Command& c, const std::string& entry, bool add_network) {
  if (entry.empty()) {
    print_local_msg(1, c.win, "Use syntax  /server [-m] host[:port]\n");
    return false;
  }
  // A new general window is made on the user-interface thread only.
  if (add_network && !front_end().on_ui_thread()) return false;
  Session& target = add_network ? client().add_session() : c.session;
  if (add_network) front_end().open_general_window(target);
  else quit_server(target, settings().quit_message.get());
  connect_network(target, entry);
  return false;
}

bool cmd_server(const Command& c, Outgoing&) {
  std::string_view rest = c.args;
  std::string first(text::next_word(rest));
  const bool add_network = first == "-m" || first == "-M";
  const std::string entry = text::cut(add_network ? text::next_word(rest) : first,
                                      text::server_text_cap);
  return connect_elsewhere(c, entry, add_network);
}

bool cmd_newserver(const Command& c, Outgoing&) {
  return connect_elsewhere(c, text::cut(first_word(c.args), text::server_text_cap), true);
}

// ---- channel commands ------------------------------------------------------------

// The channel a command acts on: a channel named as the first word, else
// the channel of the window it was typed in (empty: none); `rest` is what
// follows the channel.
struct OnChannel {
  std::string channel;
  std::string_view rest;
};

OnChannel on_channel(const Command& c) {
  std::string_view rest = c.args;
  std::string_view probe = rest;
  const std::string_view word = text::next_word(probe);
  if (is_channel_name(word)) return {std::string(word), probe};
  return {c.win && c.win->is_channel() ? c.win->name : std::string(), rest};
}

std::vector<std::string> words_of(std::string_view rest) {
  std::vector<std::string> words;
  for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest))
    words.emplace_back(w);
  return words;
}

// How many mode changes with an argument the server takes in one MODE
// line: its 005 MODES, 3 when it did not say; "MODES" without a number
// sets no limit but the line's length.
std::size_t modes_per_line(const Session& session) {
  const model::ServerFeatures features = session.model.features();
  const auto found = features.other.find("MODES");
  if (found == features.other.end()) return 3;
  if (found->second.empty()) return max_body;
  const long long n = text::leading_number(found->second);
  return n >= 1 ? std::size_t(n) : 3;
}

// "MODE #chan +ooo a b c", as many lines as the server's limit and the
// line's length need.
std::vector<std::string> mode_lines(const Session& session, const std::string& channel,
                                    char sign, char letter,
                                    const std::vector<std::string>& targets) {
  const std::size_t per_line = modes_per_line(session);
  std::vector<std::string> lines;
  std::string letters, args;
  const auto flush = [&] {
    if (letters.empty()) return;
    lines.push_back("MODE " + channel + " " + sign + letters + args);
    letters.clear();
    args.clear();
  };
  for (const std::string& target : targets) {
    const std::size_t grown =
        6 + channel.size() + 2 + letters.size() + 1 + args.size() + 1 + target.size();
    if (letters.size() == per_line || (!letters.empty() && grown > max_body)) flush();
    letters += letter;
    args += " " + target;
  }
  flush();
  return lines;
}

// A bare nickname bans every address it may come from.
std::string ban_mask(const std::string& word) {
  return word.find_first_of("!@") == std::string::npos ? word + "!*@*" : word;
}

bool change_modes(const Command& c, Outgoing& out, char sign, char letter, bool masks) {
  const OnChannel on = on_channel(c);
  std::vector<std::string> targets = words_of(on.rest);
  if (on.channel.empty() || targets.empty()) return usage(c);
  if (masks)
    for (std::string& t : targets) t = ban_mask(t);
  out.route = Route::server;
  out.bodies = mode_lines(c.session, on.channel, sign, letter, targets);
  return true;
}

bool cmd_op(const Command& c, Outgoing& out) { return change_modes(c, out, '+', 'o', false); }
bool cmd_deop(const Command& c, Outgoing& out) { return change_modes(c, out, '-', 'o', false); }
bool cmd_hop(const Command& c, Outgoing& out) { return change_modes(c, out, '+', 'h', false); }
bool cmd_dehop(const Command& c, Outgoing& out) { return change_modes(c, out, '-', 'h', false); }
bool cmd_voice(const Command& c, Outgoing& out) { return change_modes(c, out, '+', 'v', false); }
bool cmd_devoice(const Command& c, Outgoing& out) { return change_modes(c, out, '-', 'v', false); }
bool cmd_ban(const Command& c, Outgoing& out) { return change_modes(c, out, '+', 'b', true); }
bool cmd_unban(const Command& c, Outgoing& out) { return change_modes(c, out, '-', 'b', true); }

// "/KICKBAN [#chan] nick [reason]": the ban first, so that the kicked one
// cannot come straight back.
bool cmd_kickban(const Command& c, Outgoing& out) {
  const OnChannel on = on_channel(c);
  std::string_view rest = on.rest;
  const std::string nick(text::next_word(rest));
  if (on.channel.empty() || nick.empty()) return usage(c);
  const std::string reason(text::skip_blanks(rest));
  out.route = Route::server;
  out.bodies = {"MODE " + on.channel + " +b " + ban_mask(nick),
                "KICK " + on.channel + " " + nick + (reason.empty() ? "" : " :" + reason)};
  return true;
}

// "/TOPIC" asks for the topic, "/TOPIC text" sets it; the channel is the
// window's unless named first.
bool cmd_topic(const Command& c, Outgoing& out) {
  const OnChannel on = on_channel(c);
  if (on.channel.empty()) return usage(c);
  const std::string_view topic = text::skip_blanks(on.rest);
  out.route = Route::server;
  out.body = "TOPIC " + on.channel;
  if (!topic.empty()) out.body += (topic[0] == ':' ? " " : " :") + std::string(topic);
  return true;
}

bool cmd_invite(const Command& c, Outgoing& out) {
  std::string_view rest = c.args;
  const std::string nick(text::next_word(rest));
  std::string channel(text::next_word(rest));
  if (channel.empty() && c.win && c.win->is_channel()) channel = c.win->name;
  if (nick.empty() || channel.empty()) return usage(c);
  out.route = Route::server;
  out.body = "INVITE " + nick + " " + channel;
  return true;
}

// Leaves the channel and joins it again, in the same window.
bool cmd_cycle(const Command& c, Outgoing& out) {
  const OnChannel on = on_channel(c);
  if (on.channel.empty()) return usage(c);
  const std::string reason(text::skip_blanks(on.rest));
  out.route = Route::server;
  out.bodies = {"PART " + on.channel + (reason.empty() ? "" : " :" + reason),
                "JOIN " + on.channel};
  return true;
}

bool cmd_notice(const Command& c, Outgoing& out) {
  const std::string nick = first_word(c.args, text::name_cap);
  const std::string message = after_first_word(c.args);
  if (nick.empty() || message.empty()) return usage(c);
  // "/NOTICE nick :text" is the protocol's own form, as the program writes
  // its CTCP answers and DCC offers: sent as it is, not echoed.
  if (message[0] == ':') {
    out.route = Route::server;
    out.body = "NOTICE " + nick + " " + message;
    return true;
  }
  split_message(out, text::format("NOTICE %s :", nick.c_str()), message,
                text::format("*notice to %s* ", nick.c_str()));
  return true;
}

// The rest of the line goes to the server exactly as typed.
bool cmd_quote(const Command& c, Outgoing& out) {
  const std::string line(text::skip_blanks(c.args));
  if (line.empty()) return usage(c);
  // The server closes the connection after a QUIT: that loss was asked for.
  if (text::iequals(first_word(line), "QUIT")) c.session.quit_requested.store(true);
  out.route = Route::server;
  out.body = line;
  return true;
}

// Closes the window as its close button does.
bool cmd_close(const Command& c, Outgoing&) {
  if (c.win->window.load() != 0)
    front_end().close_window(*c.win, c.flag == 0 && front_end().on_ui_thread());
  return false;
}

// As the general window's Disconnect and the connect path do; both touch
// the windows, so only a line typed on the user-interface thread does it.
bool cmd_disconnect(const Command& c, Outgoing&) {
  if (c.flag == 0 && front_end().on_ui_thread()) leave_network(c.session);
  return false;
}

bool cmd_reconnect(const Command& c, Outgoing&) {
  if (c.flag == 0 && front_end().on_ui_thread()) reconnect_network(c.session);
  return false;
}

// Lists the window's lines that hold the text. Only the user-interface
// thread reads a window's lines; a procedure's /LASTLOG is told so.
bool cmd_lastlog(const Command& c, Outgoing&) {
  const LastlogQuery query = parse_lastlog(c.args);
  if (query.text.empty()) return usage(c);
  Conversation* rec = c.win ? c.win : c.session.conversations.head();
  if (!front_end().on_ui_thread()) {
    print_local_msg(1, rec, "/lastlog searches only from a line typed in its window\n");
    return false;
  }
  show_lastlog(rec, query);
  return false;
}

bool cmd_help(const Command& c, Outgoing&);

struct BuiltIn {
  const char* word;
  const char* alias;
  bool history;
  Handler handler;   // nullptr: sent to the server as typed
  bool keeps_window;  // echoes into the window
  const char* syntax;  // what follows the word
  const char* help;
};

// Every command HELP tells of; those without a handler go to the server as
// typed.
const BuiltIn built_ins[] = {
    {"AWAY", nullptr, false, nullptr, false, "[text]", "marks you away with the text; alone, back"},
    {"BAN", nullptr, true, cmd_ban, false, "[#channel] nick|mask...",
     "bans each one from the channel (a nickname as nick!*@*)"},
    {"CLEAR", nullptr, false, cmd_clear, false, "", "empties the window"},
    {"CLOSE", nullptr, false, cmd_close, false, "", "closes the window"},
    {"CTCP", nullptr, true, cmd_ctcp, true, "nick request [text]",
     "sends a CTCP request (VERSION, TIME, PING...)"},
    {"CYCLE", nullptr, true, cmd_cycle, false, "[#channel] [reason]",
     "leaves the channel and joins it again"},
    {"DCCSEND", nullptr, false, cmd_dccsend, false, "nick file", "offers a file over DCC"},
    {"DEHOP", nullptr, true, cmd_dehop, false, "nick...", "takes half-operator status away"},
    {"DEOP", nullptr, true, cmd_deop, false, "nick...", "takes channel operator status away"},
    {"DEVOICE", nullptr, true, cmd_devoice, false, "nick...", "takes the voice away"},
    {"DISCONNECT", nullptr, false, cmd_disconnect, false, "",
     "leaves this network until you connect again"},
    {"FLOOD", nullptr, false, cmd_flood, false, "count seconds pause",
     "sets the CTCP flood limits"},
    {"HELP", nullptr, false, cmd_help, false, "[command]",
     "lists the commands, or says what one does"},
    {"HOP", nullptr, true, cmd_hop, false, "nick...", "gives half-operator status"},
    {"IGNORE", nullptr, false, cmd_ignore, false, "[nick|mask [seconds]]",
     "ignores someone until /unignore, or for the seconds given; alone, lists who is ignored"},
    {"INVITE", nullptr, true, cmd_invite, false, "nick [#channel]",
     "invites someone to the channel"},
    {"JOIN", nullptr, true, cmd_join, false, "#channel[,#other] [keys]",
     "joins channels; alone in a channel's window, joins it again"},
    {"KICK", nullptr, false, cmd_kick, false, "[#channel] nick [reason]",
     "puts someone out of the channel"},
    {"KICKBAN", nullptr, true, cmd_kickban, false, "[#channel] nick [reason]",
     "bans someone (nick!*@*) and puts them out of the channel"},
    {"LASTLOG", nullptr, true, cmd_lastlog, false, "[-case] text",
     "lists the lines of this window that hold the text (the last 200); -case: in the same case"},
    {"LEAVE", nullptr, false, cmd_leave, false, "", "closes a channel or private window"},
    {"LIST", nullptr, false, nullptr, false, "[#channel]", "lists the network's channels"},
    {"ME", nullptr, true, cmd_me, true, "action", "says what you do"},
    {"MODE", nullptr, false, nullptr, false, "target modes [arguments]",
     "changes or shows modes"},
    {"MSG", "M", true, cmd_msg, true, "nick text", "sends a private message"},
    {"NEWSERVER", nullptr, true, cmd_newserver, false, "host[:port]",
     "connects another network in a window of its own"},
    {"NICK", nullptr, false, cmd_nick, false, "nick", "changes your nickname"},
    {"NOTICE", nullptr, false, cmd_notice, true, "nick|#channel text", "sends a notice"},
    {"OP", nullptr, true, cmd_op, false, "nick...", "gives channel operator status"},
    {"PART", nullptr, false, cmd_part, false, "[#channel] [reason]", "leaves the channel"},
    {"PING", nullptr, true, cmd_ping, false, "nick", "measures the time to someone and back"},
    {"QUERY", "Q", false, cmd_query, false, "nick", "opens a private window"},
    {"QUIT", nullptr, false, nullptr, false, "[message]", "leaves the network with the message"},
    {"QUOTE", "RAW", true, cmd_quote, false, "line", "sends the line to the server as it is"},
    {"RECONNECT", nullptr, false, cmd_reconnect, false, "",
     "leaves the network and connects to the same server again"},
    {"REJOIN", nullptr, false, cmd_rejoin, false, "on|off", "rejoins a channel after a kick"},
    {"SERVER", nullptr, true, cmd_server, false, "[-m] host[:port]",
     "moves to another server; with -m connects another network beside it"},
    {"SWEDISH", nullptr, false, cmd_swedish, false, "", "switches Swedish letters on or off"},
    {"TOPIC", nullptr, false, cmd_topic, false, "[#channel] [text]",
     "shows the channel's topic, or sets it to the text"},
    {"UNBAN", nullptr, true, cmd_unban, false, "[#channel] nick|mask...",
     "lifts each one's ban (a nickname as nick!*@*)"},
    {"UNIGNORE", nullptr, false, cmd_unignore, false, "nick|mask", "stops ignoring someone"},
    {"VER", nullptr, true, cmd_ver, false, "nick", "asks which program someone uses"},
    {"VOICE", nullptr, true, cmd_voice, false, "nick...", "gives a voice in a moderated channel"},
    {"WHOIS", nullptr, false, nullptr, false, "nick", "tells who someone is"},
    {"XXDEBUG", nullptr, false, cmd_xxdebug, false, "", "replays the debug log"},
};

const BuiltIn* find_built_in(std::string_view word) {
  for (const BuiltIn& b : built_ins)
    if (text::iequals(word, b.word) || (b.alias && text::iequals(word, b.alias))) return &b;
  return nullptr;
}

std::string lower_word(std::string_view word) {
  std::string lower(word);
  for (char& ch : lower) ch = text::lower(ch);
  return lower;
}

std::string syntax_of(const BuiltIn& b) {
  std::string line = "/" + lower_word(b.word);
  if (*b.syntax) line += std::string(" ") + b.syntax;
  return line;
}

bool usage(const Command& c) {
  if (const BuiltIn* b = find_built_in(c.word))
    print_local_msg(1, c.win, "Use syntax  " + syntax_of(*b) + "\n");
  return false;
}

// The keys of the windows, for /HELP KEYS (the README lists the same).
constexpr std::pair<const char*, const char*> key_map[] = {
    {"Enter", "sends the line typed"},
    {"Up, Down", "walk the lines typed before"},
    {"Tab", "completes a nickname of the channel"},
    {"PgUp, PgDn", "scroll the window's lines"},
    {"Ctrl+Tab, Ctrl+Shift+Tab", "the next and the previous window"},
    {"Ctrl+W, Ctrl+F4", "close the window"},
    {"Ctrl+X, Ctrl+C, Ctrl+V", "cut, copy and paste"},
    {"Ctrl+F", "find text in the window's lines (F3, Shift+F3: the next, the previous)"},
    {"F6", "between the input line and the window's lines"},
    {"F10", "the menu bar (in a window without one, the window's menu)"},
    {"Shift+F10, Menu", "the window's menu"},
    {"Ctrl+Shift+U", "\"Who is here\" of the channel"},
    {"Ctrl+Shift+L", "the Window List"},
    {"Ctrl+F, F3, Shift+F3", "find in the window's lines, the next and the previous match"},
    {"Alt+1 ... Alt+9, Ctrl+PgUp, Ctrl+PgDn", "in the one window: choose a conversation"},
    {"Enter, Escape", "in a list window: act on the line chosen, close the window"},
};

bool cmd_help(const Command& c, Outgoing&) {
  std::string asked = first_word(c.args);
  asked.erase(0, asked.find_first_not_of('/'));
  if (asked.empty()) {
    std::string list = "Commands:";
    for (const BuiltIn& b : built_ins) list += std::string(" ") + b.word;
    print_local_msg(1, c.win, list + "\n");
    print_local_msg(1, c.win,
                    "/help command says what one does; /help keys lists the keys; any other "
                    "command goes to the server as typed\n");
    return false;
  }
  if (text::iequals(asked, "keys")) {
    print_local_msg(1, c.win, "Keys:\n");
    for (const auto& [keys, what] : key_map) print_local_msg(1, c.win, std::string("  ") + keys + ": " + what + "\n");
    return false;
  }
  const BuiltIn* b = find_built_in(asked);
  if (!b) {
    print_local_msg(1, c.win,
                    text::format("%s is not a command of this program: it goes to the server as "
                                 "typed\n",
                                 text::cut(asked, text::name_cap).c_str()));
    return false;
  }
  std::string line = syntax_of(*b);
  if (b->alias) line += " (or /" + lower_word(b->alias) + ")";
  print_local_msg(1, c.win, line + ": " + b->help + "\n");
  return false;
}

// Commands whose replies the person waits for in the window they typed it.
bool asks_for_replies(const std::string& word) {
  for (const char* w : {"WHOIS", "WHOWAS", "WHO", "MODE", "AWAY", "NAMES", "TOPIC", "ISON"})
    if (text::iequals(word, w)) return true;
  return false;
}

// Who or what a WHO, WHOIS or WHOWAS asks about: the nickname of
// "WHOIS [server] nick", the mask or channel of "WHO mask"; none for the
// other commands.
std::string question_subject(const std::string& word, std::string_view args) {
  const bool whois = text::iequals(word, "WHOIS");
  if (!whois && !text::iequals(word, "WHO") && !text::iequals(word, "WHOWAS")) return {};
  std::string_view first = text::next_word(args);
  if (!whois) return std::string(first);
  const std::string_view second = text::next_word(args);
  return std::string(second.empty() ? first : second);
}

Command split_command(int flag, Conversation* win, const std::string& line) {
  Command c{flag, win, win->session, {}, {}, line.substr(1)};
  std::size_t blank = c.after_slash.find(' ');
  std::string word = c.after_slash.substr(0, blank);
  c.word = text::cut(word, text::name_cap);
  c.args = blank == std::string::npos ? std::string() : c.after_slash.substr(blank);
  return c;
}

// Whether the line being interpreted is one the user entered (or a
// procedure's result carried out as typed) and so belongs in the history.
enum class Remember { yes, no };
// Whether a line starting with "/" is a command, or text all the same.
enum class Reading { commands, text_only };

// Builds what a line produces; false when it was handled locally.
bool interpret(int flag, Conversation* win, const std::string& line, Outgoing& out,
               Remember remember, Reading reading) {
  if (line[0] != '/' || reading == Reading::text_only) {
    if (remember == Remember::yes) save_cmd(line);
    const std::string echo_head = text::format("<%s> ", win->session.nick.get().c_str());
    out.echo_person = person_at(win->session.nick.get(), 1);
    if (win->dcc_chat.has()) {
      out.route = Route::dcc;
      out.body = line;
      out.echo = echo_head + line + "\n";
      out.known_as = line;
    } else if (win->is_channel() && win->membership.load() == Membership::put_out) {
      // A channel the user left (or was put out of) takes no text until
      // /JOIN typed there goes back in; the window says so.
      print_local_msg(1, win,
                      text::format("Not sent: you are not in %s (/join %s goes back in)\n",
                                   win->name.c_str(), win->name.c_str()));
      return false;
    } else if (win->name.empty()) {
      print_local_msg(1, win, no_target_text);
      return false;
    } else {
      split_message(out, "PRIVMSG " + win->name + " :", line, echo_head);
    }
    return true;
  }
  Command c = split_command(flag, win, line);
  if (flag == 0 && run_alias(c.word, c.args, *win)) return false;
  const BuiltIn* b = find_built_in(c.word);
  if (remember == Remember::yes) {
    if (asks_for_replies(c.word)) c.session.note_asked(win->name, question_subject(c.word, c.args));
    // Any command may be refused with a plain error reply ("No such nick").
    c.session.note_typed(win->name);
  }
  // The server closes the connection after a QUIT: that loss was asked for.
  if (text::iequals(c.word, "QUIT")) c.session.quit_requested.store(true);
  // A LIST typed lists every channel, whatever an earlier search asked for,
  // in the Channel List its answer opens.
  if (text::iequals(c.word, "LIST") && remember == Remember::yes) {
    clear_channel_search(c.session);
    c.session.list_typed.store(true);
  }
  if (!b || !b->handler) {
    out.route = Route::server;
    out.body = with_trailing_colon(c.after_slash);
    return true;
  }
  if (b->history && remember == Remember::yes) save_cmd(line);
  if (!b->handler(c, out)) return false;
  if (!b->keeps_window) out.echo.clear();
  return true;
}

void refuse_unconnected(Conversation* win) {
  front_end().message_box("Connect to a server first");
  print_local_msg(1, win, "Connect to a server first\n");
}

void echo(int flag, Conversation* win, std::string line, const Said& person) {
  if (flag == 0)
    print_local_msg(1, win, std::move(line), person);
  else
    print_msg(1, win, std::move(line), person);
}

// Where a line the person typed came from, and how they know it: told
// there should it never go out. Lines the program or a script sends carry
// no text, and nobody is told about them.
UnsentNote note_for(Conversation* win, bool typed, std::string_view known_as) {
  if (!typed) return {};
  std::string text(known_as);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return {win->session.id(), win->name, std::move(text)};
}

std::string unsent_line(const char* why, const std::string& text) {
  return text::format("Not sent (%s): %s\n", why, text.c_str());
}

void tell_refused(Conversation* win, const UnsentNote& note) {
  if (note.text.empty()) return;
  print_local_msg(1, win, unsent_line(unsent_full, note.text));
}

SendQueue::Push queue_server_line(Session& session, const std::string& body, UnsentNote note,
                                  SendQueue::Order order = SendQueue::Order::in_turn) {
  const std::string line = finish_line(body);
  // A paced thread (a trigger's procedure) waits for its turn before the
  // line is queued; a disconnect ends the wait and the line is not sent.
  if (SendPace* pace = PacedSends::current())
    if (!pace->take_turn([&session] { return session.reader_id.load() == 0; }))
      return SendQueue::Push::closed;
  // A server that is not answered soon drops the connection: the answer
  // goes ahead of lines waiting for their turn.
  if (line.rfind("PONG ", 0) == 0) order = SendQueue::Order::first;
  // A typed command's replies find their way back to its window by a label.
  const std::string label = note.text.empty() ? std::string() : label_prefix(session, line, note.window);
  // The echo is expected before the line can go: the reader may meet it
  // before push returns.
  const bool echoed = expect_own_echo(session, line);
  const SendQueue::Push pushed = session.send_queue.push(label + line, std::move(note), order);
  if (echoed && pushed != SendQueue::Push::queued) forget_own_echo(session, line);
  return pushed;
}

// Queues a line for the server and echoes it; a line refused for a full
// queue is told in its window, a lost connection in the general window.
void queue_or_tell(int flag, Conversation* win, const std::string& body, const std::string& echoed,
                   const Said& person, bool typed) {
  Session& session = win->session;
  UnsentNote note =
      note_for(win, typed, echoed.empty() ? up_to_line_break(body) : std::string_view(echoed));
  switch (queue_server_line(session, body, note)) {
    case SendQueue::Push::queued:
      if (!echoed.empty()) echo(flag, win, echoed, person);
      return;
    case SendQueue::Push::refused:
      tell_refused(win, note);
      return;
    case SendQueue::Push::closed:
      tell_not_connected(session, note);
      return;
  }
}

void send_pieces(int flag, Conversation* win, const Outgoing& out, bool typed) {
  Session& session = win->session;
  const std::size_t room = text_room(out.split_head, session.nick.get());
  // "PRIVMSG #chan :": a refusal of the text names it.
  std::string_view target;
  if (out.split_head.rfind("PRIVMSG ", 0) == 0) {
    target = std::string_view(out.split_head).substr(8);
    target = target.substr(0, target.find(' '));
  }
  for (const std::string& piece : split_at_blanks(out.split_text, room)) {
    // The note names the piece as typed, not its echo.
    UnsentNote note = note_for(win, typed, piece);
    switch (queue_server_line(session, out.split_head + piece, note)) {
      case SendQueue::Push::queued:
        if (!target.empty()) session.note_sent(target, piece);
        echo(flag, win, out.echo_head + piece + "\n", out.echo_person);
        continue;
      case SendQueue::Push::refused:
        tell_refused(win, note);
        continue;
      case SendQueue::Push::closed:
        tell_not_connected(session, note);
        return;
    }
  }
}

// A line for the window's DCC chat: queued on the chat's own connection,
// never waiting for the peer. A chat that has ended gives the window back
// to the server.
void deliver_to_chat(int flag, Conversation* win, const Outgoing& out, bool typed) {
  const std::shared_ptr<DccChatLink> chat = win->dcc_chat.get();
  UnsentNote note = note_for(win, typed, !out.known_as.empty() ? out.known_as
                                         : out.echo.empty()      ? out.body
                                                                 : out.echo);
  const SendQueue::Push pushed =
      chat ? chat->queue().push(finish_line(out.body), note) : SendQueue::Push::closed;
  if (pushed == SendQueue::Push::closed) {
    win->dcc_chat.clear_if(chat.get());
    front_end().message_box("DCC connection is lost");
    return;
  }
  if (pushed == SendQueue::Push::refused) {
    tell_refused(win, note);
    return;
  }
  if (!out.echo.empty()) echo(flag, win, out.echo, out.echo_person);
}

void deliver(int flag, Conversation* win, const Outgoing& out, bool typed) {
  if (out.route == Route::dcc) {
    deliver_to_chat(flag, win, out, typed);
    return;
  }
  Session& session = win->session;
  if (session.reader_id.load() == 0 && !session.had_connection.load()) {
    refuse_unconnected(win);
    return;
  }
  if (!out.split_head.empty()) {
    send_pieces(flag, win, out, typed);
    return;
  }
  if (!out.bodies.empty()) {
    for (const std::string& body : out.bodies) queue_or_tell(flag, win, body, {}, {}, typed);
    return;
  }
  queue_or_tell(flag, win, out.body, out.echo, out.echo_person, typed);
}

}  // namespace

bool send_server_line(Session& session, const std::string& body, SendQueue::Order order) {
  return queue_server_line(session, body, {}, order) == SendQueue::Push::queued;
}

void tell_unsent(const std::vector<UnsentNote>& notes, const char* why) {
  for (const UnsentNote& note : notes) {
    if (note.text.empty()) continue;
    Session* session = client().session_by_id(note.session_id);
    if (!session) continue;
    Conversation* rec = note.window.empty() ? nullptr : session->conversations.find(note.window);
    if (!rec || rec->window.load() == 0) rec = session->conversations.head();
    print_local_msg(1, rec, unsent_line(why, note.text));
  }
}

namespace {

void write_line(int flag, Conversation* win, std::string line, Remember remember,
                Reading reading = Reading::commands) {
  if (settings().debug_log.load() == 1) write_debug_log(win->session, line);
  if (line.empty()) return;
  if (settings().language_filter.load() == 1) filter_outbound(line);
  // What follows a line break is not sent, so it is neither echoed nor
  // remembered either.
  line.resize(up_to_line_break(line).size());
  if (line.empty()) return;
  // The input line is empty again: a typing notice ends with the line.
  if (flag == 0 && remember == Remember::yes && win) typing_line_sent(*win, line);
  Outgoing out;
  if (!interpret(flag, win, line, out, remember, reading)) return;
  deliver(flag, win, out, flag == 0 && remember == Remember::yes);
}

}  // namespace

void write_to_server(int flag, Conversation& win, std::string line) {
  write_line(flag, &win, std::move(line), Remember::yes);
}

void write_text_to_server(Conversation& win, std::string text) {
  write_line(0, &win, std::move(text), Remember::yes, Reading::text_only);
}

void send_by_program(Conversation& win, std::string line) {
  write_line(0, &win, std::move(line), Remember::no);
}

void list_preferred_channels(Session& session) {
  const std::optional<std::string> found = settings_file()->find("preferred_channels");
  if (!found) return;
  const std::string& value = *found;
  std::string_view rest = value;
  if (front_end().channel_list_open(session))
    for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest))
      front_end().preferred_channel(std::string(w));
  rest = value;
  for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest)) {
    if (w.size() <= 2) break;
    write_to_server(0, session.conversations.general(), "/LIST " + std::string(w));
  }
}
