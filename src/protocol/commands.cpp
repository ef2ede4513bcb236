#include "protocol/commands.h"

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
#include "protocol/ignore.h"
#include "protocol/leaving.h"
#include "protocol/long_lines.h"
#include "windows/history.h"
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
  // How the person knows the line, should it not go out; empty: as its
  // echo, or without one as the protocol line.
  std::string known_as;
};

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
  // main frame opens it.
  if (flag == 0 && front_end().on_ui_thread())
    create_chat_win(session, name);
  else
    front_end().request_window(session, name, Opener::person);
}

struct Command {
  int flag;
  nick_corr* win;
  Session& session;  // the window's network (the first one without a window)
  std::string word;  // command word, at most 31 characters
  std::string args;  // from the blank after the word
  std::string after_slash;
};

using Handler = bool (*)(const Command&, Outgoing&);  // false: local, done

bool cmd_ver(const Command& c, Outgoing& out) {
  std::string nick = first_word(c.args);
  if (nick.empty()) return false;
  out.route = Route::server;
  out.body = text::format("PRIVMSG %s :%cVERSION%c", nick.c_str(), 1, 1);
  return true;
}

bool cmd_xxdebug(const Command&, Outgoing&) {
  front_end().replay_debug_log();
  return false;
}

bool cmd_clear(const Command& c, Outgoing&) {
  if (c.win && c.win->hwnd.load()) {
    front_end().clear_window(c.win->hwnd.load());
    c.win->line_count.store(0);
  }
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

bool cmd_ignore(const Command& c, Outgoing&) {
  std::string_view rest = c.args;
  std::string nick = ignore_entry_text(text::next_word(rest));
  if (nick.empty()) {
    print_ignore_list(c.session.ignore_list, c.win);
    return false;
  }
  const int seconds = decimal(text::next_word(rest));
  add_ignore_corr(c.session.ignore_list, nick, seconds);
  print_local_msg(1, c.win, text::format("Ignoring %s for %i seconds\n", nick.c_str(), seconds));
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
  out.echo = text::format("* %s %s *\n", c.session.nick.get().c_str(), action.c_str());
  return true;
}

bool cmd_msg(const Command& c, Outgoing& out) {
  if (!c.win) return false;
  std::string nick = first_word(c.args, text::name_cap);
  std::string message = after_first_word(c.args);
  split_message(out, text::format("PRIVMSG %s :", nick.c_str()), message,
                text::format("*private to %s* ", nick.c_str()));
  return true;
}

bool cmd_ctcp(const Command& c, Outgoing& out) {
  if (!c.win) return false;
  std::string nick = first_word(c.args, text::name_cap);
  std::string request = after_first_word(c.args);
  out.route = Route::server;
  out.body = text::format("PRIVMSG %s :%c%s%c", nick.c_str(), 1, request.c_str(), 1);
  out.echo = text::format("* ctcp to %s * %s\n", nick.c_str(), request.c_str());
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
  if (!c.win || c.win == c.session.windows.head()) return false;
  const WindowId hwnd = c.win->hwnd.load();
  if (!hwnd) return false;
  front_end().close_window(hwnd, c.flag == 0 && front_end().on_ui_thread());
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

struct BuiltIn {
  const char* word;
  const char* alias;
  bool history;
  Handler handler;
  bool keeps_window;  // echoes into the window
};

const BuiltIn built_ins[] = {
    {"VER", nullptr, true, cmd_ver, false},
    {"XXDEBUG", nullptr, false, cmd_xxdebug, false},
    {"CLEAR", nullptr, false, cmd_clear, false},
    {"SWEDISH", nullptr, false, cmd_swedish, false},
    {"REJOIN", nullptr, false, cmd_rejoin, false},
    {"FLOOD", nullptr, false, cmd_flood, false},
    {"IGNORE", nullptr, false, cmd_ignore, false},
    {"DCCSEND", nullptr, false, cmd_dccsend, false},
    {"PING", nullptr, true, cmd_ping, false},
    {"NICK", nullptr, false, cmd_nick, false},
    {"JOIN", nullptr, true, cmd_join, false},
    {"ME", nullptr, true, cmd_me, true},
    {"MSG", "M", true, cmd_msg, true},
    {"CTCP", nullptr, true, cmd_ctcp, true},
    {"PART", nullptr, false, cmd_part, false},
    {"KICK", nullptr, false, cmd_kick, false},
    {"LEAVE", nullptr, false, cmd_leave, false},
    {"QUERY", "Q", false, cmd_query, false},
    {"SERVER", nullptr, true, cmd_server, false},
    {"NEWSERVER", nullptr, true, cmd_newserver, false},
};

const BuiltIn* find_built_in(const std::string& word) {
  for (const BuiltIn& b : built_ins)
    if (text::iequals(word, b.word) || (b.alias && text::iequals(word, b.alias))) return &b;
  return nullptr;
}

// Commands whose replies the person waits for in the window they typed it.
bool asks_for_replies(const std::string& word) {
  for (const char* w : {"WHOIS", "WHOWAS", "WHO", "MODE", "AWAY", "NAMES", "TOPIC", "ISON"})
    if (text::iequals(word, w)) return true;
  return false;
}

Session& session_of(nick_corr* win) { return win ? win->session : client().session(); }

Command split_command(int flag, nick_corr* win, const std::string& line) {
  Command c{flag, win, session_of(win), {}, {}, line.substr(1)};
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
bool interpret(int flag, nick_corr* win, const std::string& line, Outgoing& out,
               Remember remember, Reading reading) {
  if (line[0] != '/' || reading == Reading::text_only) {
    if (remember == Remember::yes) save_cmd(line);
    const std::string echo_head = text::format("<%s> ", session_of(win).nick.get().c_str());
    if (win && win->dcc_chat.has()) {
      out.route = Route::dcc;
      out.body = line;
      out.echo = echo_head + line + "\n";
      out.known_as = line;
    } else if (!win || win->name.empty() ||
               (win->is_channel() && win->membership.load() == Membership::put_out)) {
      // A channel the user left (or was put out of) takes no text until
      // /JOIN typed there goes back in.
      print_local_msg(1, win, no_target_text);
      return false;
    } else {
      split_message(out, "PRIVMSG " + win->name + " :", line, echo_head);
    }
    return true;
  }
  Command c = split_command(flag, win, line);
  if (flag == 0 && run_alias(c.word, c.args, win)) return false;
  if (remember == Remember::yes && asks_for_replies(c.word))
    c.session.note_asked(win ? std::string_view(win->name) : std::string_view());
  const BuiltIn* b = find_built_in(c.word);
  // The server closes the connection after a QUIT: that loss was asked for.
  if (text::iequals(c.word, "QUIT")) c.session.quit_requested.store(true);
  if (!b) {
    out.route = Route::server;
    out.body = with_trailing_colon(c.after_slash);
    return true;
  }
  if (b->history && remember == Remember::yes) save_cmd(line);
  if (!b->handler(c, out)) return false;
  if (!b->keeps_window) out.echo.clear();
  return true;
}

void refuse_unconnected(nick_corr* win) {
  front_end().message_box("Connect to a server first");
  print_local_msg(1, win ? win : session_of(win).windows.head(), "Connect to a server first\n");
}

void echo(int flag, nick_corr* win, std::string line) {
  if (flag == 0)
    print_local_msg(1, win, std::move(line));
  else
    print_msg(1, win, std::move(line));
}

// Where a line the person typed came from, and how they know it: told
// there should it never go out. Lines the program or a script sends carry
// no text, and nobody is told about them.
UnsentNote note_for(nick_corr* win, bool typed, std::string_view known_as) {
  if (!typed) return {};
  std::string text(known_as);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return {session_of(win).id(), win ? win->name : std::string(), std::move(text)};
}

std::string unsent_line(const char* why, const std::string& text) {
  return text::format("Not sent (%s): %s\n", why, text.c_str());
}

void tell_refused(nick_corr* win, const UnsentNote& note) {
  if (note.text.empty()) return;
  print_local_msg(1, win ? win : session_of(win).windows.head(), unsent_line(unsent_full, note.text));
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
void queue_or_tell(int flag, nick_corr* win, const std::string& body, const std::string& echoed,
                   bool typed) {
  Session& session = session_of(win);
  UnsentNote note =
      note_for(win, typed, echoed.empty() ? up_to_line_break(body) : std::string_view(echoed));
  switch (queue_server_line(session, body, note)) {
    case SendQueue::Push::queued:
      if (win && !echoed.empty()) echo(flag, win, echoed);
      return;
    case SendQueue::Push::refused:
      tell_refused(win, note);
      return;
    case SendQueue::Push::closed:
      print_local_msg(1, session.windows.head(), "Connection to IRC server lost\n");
      return;
  }
}

void send_pieces(int flag, nick_corr* win, const Outgoing& out, bool typed) {
  Session& session = session_of(win);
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
        if (win) echo(flag, win, out.echo_head + piece + "\n");
        continue;
      case SendQueue::Push::refused:
        tell_refused(win, note);
        continue;
      case SendQueue::Push::closed:
        print_local_msg(1, session.windows.head(), "Connection to IRC server lost\n");
        return;
    }
  }
}

// A line for the window's DCC chat: queued on the chat's own connection,
// never waiting for the peer. A chat that has ended gives the window back
// to the server.
void deliver_to_chat(int flag, nick_corr* win, const Outgoing& out, bool typed) {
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
  if (!out.echo.empty()) echo(flag, win, out.echo);
}

void deliver(int flag, nick_corr* win, const Outgoing& out, bool typed) {
  if (out.route == Route::dcc) {
    deliver_to_chat(flag, win, out, typed);
    return;
  }
  Session& session = session_of(win);
  if (session.reader_id.load() == 0) {
    refuse_unconnected(win);
    return;
  }
  if (!out.split_head.empty()) {
    send_pieces(flag, win, out, typed);
    return;
  }
  queue_or_tell(flag, win, out.body, win ? out.echo : std::string(), typed);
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
    nick_corr* rec = note.window.empty() ? nullptr : session->windows.find(note.window);
    if (!rec || rec->hwnd.load() == 0) rec = session->windows.head();
    print_local_msg(1, rec, unsent_line(why, note.text));
  }
}

namespace {

void write_line(int flag, nick_corr* win, std::string line, Remember remember,
                Reading reading = Reading::commands) {
  if (settings().debug_log.load() == 1) write_debug_log(line);
  if (line.empty()) return;
  if (settings().language_filter.load() == 1) filter_outbound(line);
  // What follows a line break is not sent, so it is neither echoed nor
  // remembered either.
  line.resize(up_to_line_break(line).size());
  if (line.empty()) return;
  Outgoing out;
  if (!interpret(flag, win, line, out, remember, reading)) return;
  deliver(flag, win, out, flag == 0 && remember == Remember::yes);
}

}  // namespace

void write_to_server(int flag, nick_corr* win, std::string line) {
  write_line(flag, win, std::move(line), Remember::yes);
}

void write_text_to_server(nick_corr* win, std::string text) {
  write_line(0, win, std::move(text), Remember::yes, Reading::text_only);
}

void send_by_program(nick_corr* win, std::string line) {
  write_line(0, win, std::move(line), Remember::no);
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
    write_to_server(0, session.windows.head(), "/LIST " + std::string(w));
  }
}
