#include "protocol/ctcp.h"

#include <ctime>

#include "common/clock.h"
#include "common/text.h"
#include "common/version.h"
#include "config/hooks.h"
#include "config/settings.h"
#include "core/client.h"
#include "dcc/download.h"
#include "dcc/resume.h"
#include "protocol/commands.h"
#include "protocol/connection.h"
#include "protocol/parsed_line.h"
#include "protocol/parser.h"
#include "windows/output.h"
#include "core/front_end.h"
#include "present/formats.h"
#include "windows/registry.h"

namespace {

// The requests answered, as CLIENTINFO lists them.
constexpr const char* known_requests = "ACTION CLIENTINFO DCC PING SOUND TIME VERSION";

std::string version_reply() {
  return text::format("%s Client Version %s for %s", product::name, product::version,
                      product::platform);
}

// True when the request's first word (after the marker byte) is `word`,
// in any case: "\x01TIME\x01", "\x01time something\x01".
bool is_request(const std::string& text, std::string_view word) {
  if (text.size() < word.size() + 1 || text[0] != '\x01') return false;
  if (!text::iequals(std::string_view(text).substr(1, word.size()), word)) return false;
  const std::size_t after = word.size() + 1;
  return after == text.size() || text[after] == ' ' || text[after] == '\x01';
}

// The local time as CTCP TIME answers it: "Thu Dec 17 00:30:00 2026".
std::string local_time_text() {
  const std::time_t now = static_cast<std::time_t>(zclock::now());
  std::tm local{};
  char buf[64] = {};
  if (!::localtime_r(&now, &local) || !std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &local))
    return "unknown";
  return buf;
}

bool contains(const std::string& text, std::string_view marker) {
  return !marker.empty() && text.find(marker) != std::string::npos;
}

// The shown form of an answered request, with the private-message beep.
void show_request(const Session& session, const std::string& nick, const std::string& text) {
  if (settings().beep_on_private_msg.load() == 1) front_end().beep(5000, 5);
  print_msg(0, general_or_top(session, settings().default_to_top),
            text::format("*%s* %s\n", nick.c_str(), text.c_str()));
}

void answer_ping(const Session& session, const std::string& nick, const std::string& text) {
  send_by_program(session.conversations.general(), text::format("/NOTICE %s :%s", nick.c_str(), text.c_str()));
  show_request(session, nick, text);
}

// Answers a request with a notice "\x01WORD answer\x01" and shows it.
void answer_with(const Session& session, const std::string& nick, const std::string& text,
                 const char* word, const std::string& answer) {
  if (nick.empty()) return;  // a server's request names nobody to answer
  send_by_program(session.conversations.general(),
                  text::format("/NOTICE %s :%c%s %s%c", nick.c_str(), 1, word, answer.c_str(), 1));
  show_request(session, nick, text);
}

void answer_version(const Session& session, const std::string& nick, const std::string& text) {
  send_by_program(session.conversations.general(), text::format("/NOTICE %s :%cVERSION %s %c", nick.c_str(), 1,
                                           version_reply().c_str(), 1));
  show_request(session, nick, text);
}

void hand_on_offer(Session& session, const std::string& nick, const std::string& text,
                   bool is_send) {
  // An offer needs a sender: one from the server or without any prefix
  // names nobody, and a chat for the empty name would take over the
  // general window.
  if (nick.empty()) return;
  DccOffer offer = parse_dcc_offer(nick, text, is_send);
  set_last_offer(session, offer);
  front_end().dcc_offer(session, is_send, encode_offer(offer));
}

// An offered address is an unsigned 32-bit number; digits beyond that
// range wrap modulo 2^32 instead of stopping at some large value.
std::uint32_t address_word(std::string_view word) {
  std::uint32_t addr = 0;
  for (char c : word) {
    if (c < '0' || c > '9') break;
    addr = addr * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return addr;
}

unsigned long long leading_unsigned(std::string_view word) {
  return static_cast<unsigned long long>(text::leading_number(word));
}

// The text from the last byte 1 replaced by a blank.
std::string close_marker(std::string text) {
  std::size_t last = text.rfind('\x01');
  if (last != std::string::npos) text[last] = ' ';
  return text;
}

}  // namespace

int check_ctcp_flood(Session& session) {
  const long long now = zclock::now();
  if (now - session.ctcp_stopped_at.load() < settings().ctcp_flood_pause.load()) {
    session.last_ctcp_time.store(now);
    return 1;
  }
  if (now - session.last_ctcp_time.load() < settings().ctcp_flood_interval.load()) {
    if (session.ctcp_count.fetch_add(1) + 1 > settings().ctcp_flood_count.load()) {
      session.ctcp_count.store(0);
      print_msg(1, session.conversations.head(),
                text::format("CTCP flood detected, will allow CTCPs in %i seconds\n",
                             settings().ctcp_flood_pause.load()));
      session.ctcp_stopped_at.store(now);
      return 1;
    }
    return 0;
  }
  session.last_ctcp_time.store(now);
  return 0;
}

DccOffer parse_dcc_offer(const std::string& nick, const std::string& text, bool is_send) {
  // An offer stands on its own: a word it lacks is never filled in from an
  // earlier offer, which may have come from someone else.
  DccOffer offer;
  offer.nick = text::cut(nick, text::name_cap);
  std::string_view rest = text;
  text::next_word(rest);  // the marker word
  text::next_word(rest);  // SEND or CHAT
  std::string_view file = is_send ? take_file_word(rest) : text::next_word(rest);
  // The closing marker after a last word is no part of the name.
  file = file.substr(0, file.find('\x01'));
  if (!file.empty()) {
    if (is_send) {
      // Only the name travels on: the receiving side picks the folder.
      offer.file = text::cut(dcc::offered_name(file), text::path_cap);
    } else {
      offer.file = text::cut(file, text::path_cap);
    }
  }
  if (std::string_view w = text::next_word(rest); !w.empty())
    offer.addr = address_word(w);
  if (std::string_view w = text::next_word(rest); !w.empty())
    offer.port = static_cast<int>(leading_unsigned(w) & 0x7fffffff);
  if (std::string_view w = text::next_word(rest); !w.empty())
    offer.size = static_cast<long long>(leading_unsigned(w));
  return offer;
}

bool handle_ctcp_request(Session& session, const std::string& nick, const std::string& text) {
  if (contains(text, PING)) {
    if (check_ctcp_flood(session) == 0) answer_ping(session, nick, text);
    return true;
  }
  if (is_request(text, "TIME")) {
    if (check_ctcp_flood(session) == 0) answer_with(session, nick, text, "TIME", local_time_text());
    return true;
  }
  if (is_request(text, "CLIENTINFO")) {
    if (check_ctcp_flood(session) == 0)
      answer_with(session, nick, text, "CLIENTINFO", known_requests);
    return true;
  }
  // A peer asking to resume a file we offer (sends need no switch), or
  // agreeing to resume one it offered (only a resume we asked for counts).
  if (dcc::is_dcc_request(text, "RESUME")) {
    if (check_ctcp_flood(session) == 0) dcc::resume_requested(session, nick, text);
    return true;
  }
  if (dcc::is_dcc_request(text, "ACCEPT")) {
    if (check_ctcp_flood(session) == 0) dcc::accept_arrived(session, nick, text);
    return true;
  }
  // Each kind of offer has its own switch; with it off the offer shows as
  // an ordinary message. VERSION is answered whatever DCC allows.
  if (settings().dcc_receive.load() == 1 && contains(text, DCCSEND)) {
    if (check_ctcp_flood(session) == 0) hand_on_offer(session, nick, text, true);
    return true;
  }
  if (settings().dcc_chat.load() == 1 && contains(text, DCCCHAT)) {
    if (check_ctcp_flood(session) == 0) hand_on_offer(session, nick, text, false);
    return true;
  }
  if (contains(text, VERSION) || contains(text, VERSIONL) || is_request(text, "VERSION")) {
    if (check_ctcp_flood(session) == 0) answer_version(session, nick, text);
    return true;
  }
  return false;
}

bool ctcp_display_line(Session& session, const std::string& nick, const std::string& text,
                       std::string& line) {
  if (contains(text, ACTION)) {
    const std::string shown = close_marker(text);
    const std::size_t blank = shown.find(' ');
    line = present::action_line(nick, blank == std::string::npos
                                          ? std::string_view()
                                          : std::string_view(shown).substr(blank + 1)) +
           "\n";
    return true;
  }
  if (!contains(text, SOUND)) return false;
  const std::string player = settings().sound_player.get();
  if (player.size() > 1) {
    std::string shown = close_marker(text);
    std::size_t blank = shown.find(' ');
    std::string part = blank == std::string::npos ? std::string() : shown.substr(blank + 1);
    line = text::format("<%s> plays sound %s *\n", nick.c_str(), part.c_str());
    std::string_view rest = part;
    const std::string argument = sound_argument(text::next_word(rest));
    // Starting a player is served like an answer: the line still shows
    // while the flood control refuses.
    if (!argument.empty() && check_ctcp_flood(session) == 0) call_sound(player, argument);
    return true;
  }
  return false;
}

PingAnswer handle_ping_answer(Session& session, const std::string& nick, const std::string& text,
                              const std::string& error_text) {
  if (!contains(text, PING)) return PingAnswer::none;
  const long long now = zclock::now();
  session.reader_start_time.store(now);
  std::string_view rest = text;
  if (text::next_word(rest).empty()) {
    print_msg(0, session.conversations.head(), text::format("PARSE ERROR11 %s\n", error_text.c_str()));
    return PingAnswer::error;
  }
  std::string_view sent = text::next_word(rest);
  if (sent.empty()) {
    print_msg(0, session.conversations.head(), text::format("PARSE ERROR12 %s\n", error_text.c_str()));
    return PingAnswer::error;
  }
  const double secs = double(now - text::leading_number(sent));
  print_msg(0, general_or_top(session, settings().notice_to_top),
            text::format("*** %s Ping Response in %.0f secs ***\n", nick.c_str(), secs));
  return PingAnswer::shown;
}
