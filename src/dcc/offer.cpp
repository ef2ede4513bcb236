/*
 * Turns DCC offers into message text and back, and builds the lines a user reads about them.
 * encode_offer and decode_offer agree only through the order of the five fields, so a change to
 * one needs the same change to the other. The session's last offer is copied in and out under its
 * mutex, so a reader never sees fields of two offers mixed.
 */
#include "dcc/offer.h"

#include <atomic>
#include <string_view>

#include "common/text.h"
#include "core/client.h"

namespace {
// Fields are separated by NUL, which no field can hold.
constexpr char sep = '\0';
}  // namespace

std::string encode_offer(const DccOffer& o) {
  std::string t;
  for (const std::string& field : {o.nick, o.file, std::to_string(o.addr), std::to_string(o.port),
                                   std::to_string(o.size)}) {
    t += field;
    t += sep;
  }
  return t;
}

bool decode_offer(const std::string& text, DccOffer& o) {
  std::string fields[5];
  std::size_t start = 0;
  for (std::string& field : fields) {
    std::size_t end = text.find(sep, start);
    // Each field, the last included, must end in its NUL; text cut short returns false with o
    // untouched.
    if (end == std::string::npos) return false;
    field = text.substr(start, end - start);
    start = end + 1;
  }
  o.nick = fields[0];
  o.file = fields[1];
  // The std::sto* calls throw on text that is no number, so the input has to come from
  // encode_offer.
  o.addr = std::uint32_t(std::stoul(fields[2]));
  o.port = std::stoi(fields[3]);
  o.size = std::stoll(fields[4]);
  return true;
}

std::string_view take_file_word(std::string_view& rest) {
  rest = text::skip_blanks(rest);
  if (rest.size() > 1 && rest.front() == '"') {
    const std::size_t close = rest.find('"', 1);
    // An unclosed quote or an empty "" falls through to next_word. From "my file.txt" 123 in
    // quotes as sent, the name is my file.txt and rest keeps the blank and 123.
    if (close != std::string_view::npos && close > 1) {
      const std::string_view name = rest.substr(1, close - 1);
      rest.remove_prefix(close + 1);
      return name;
    }
  }
  return text::next_word(rest);
}

DccOffer last_offer(Session& session) {
  std::lock_guard lock(session.last_offer_mutex);
  return session.last_offer;
}

void set_last_offer(Session& session, const DccOffer& offer) {
  std::lock_guard lock(session.last_offer_mutex);
  session.last_offer = offer;
}

bool offer_acceptable(const DccOffer& o, bool is_send, std::string& why) {
  const char* kind = is_send ? "SEND" : "CHAT";
  std::string reason;
  if (o.addr == 0)
    reason = "the address 0.0.0.0";
  else if (o.port <= 0 || o.port > 65535)
    reason = "port " + std::to_string(o.port);
  else if (o.port < 1024)
    reason = "the privileged port " + std::to_string(o.port);
  if (reason.empty()) return true;
  why = "DCC " + std::string(kind) + " offer from " + o.nick + " refused: it names " + reason + "\n";
  return false;
}

std::string offer_endpoint(const DccOffer& o) {
  return text::format("%u.%u.%u.%u:%d", (o.addr >> 24) & 0xFFu, (o.addr >> 16) & 0xFFu,
                      (o.addr >> 8) & 0xFFu, o.addr & 0xFFu, o.port);
}

std::string chat_offer_question(const DccOffer& o) {
  return text::format("Accept the DCC CHAT offer from %s?\nZolvo would connect to %s.",
                      o.nick.c_str(), offer_endpoint(o).c_str());
}

std::string chat_offer_declined(const DccOffer& o) {
  return text::format("DCC CHAT offer from %s at %s declined\n", o.nick.c_str(),
                      offer_endpoint(o).c_str());
}

std::string chat_offer_while_asking(const DccOffer& o) {
  return text::format("DCC CHAT offer from %s refused: another DCC CHAT offer is waiting for "
                      "an answer\n",
                      o.nick.c_str());
}
