/*
 * Drives the capability and SASL PLAIN exchange that runs beside registration. start() opens it,
 * and handle() then takes each received line and moves state_ on: offers are gathered, wanted ones
 * requested, and once pending_ is back to zero either the login runs or CAP END is sent. finish()
 * is the common exit and wipes the password, while CAP lines are still followed after it. Before a
 * password crosses an unencrypted connection, the agreed_ callback is asked.
 * plaintext_login_agreed() answers that kind of question from the settings or from the person,
 * blocking its thread while another one delivers the answer.
 */
#include "protocol/sasl.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "common/text.h"
#include "config/settings.h"
#include "core/client.h"

namespace {

// A multiple of four, so a cut never splits a base64 group; 300 payload bytes before encoding fill
// exactly one piece.
constexpr std::size_t chunk_size = 400;

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

struct Message {
  std::string command;
  std::vector<std::string> params;  // the last one without its colon
};

// Just enough of the line's shape for the negotiation: tags and prefix
// skipped, the command, the middle words and the trailing parameter.
Message split(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // Works on the captured line itself: each call takes one word off the front and leaves the space
  // after it. At the end of the line it returns an empty view.
  auto next_word = [&line]() {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::size_t end = line.find(' ');
    std::string_view w = line.substr(0, end);
    // find() gives npos for the last word. substr() accepts that as "to the end", but
    // remove_prefix() needs a real length.
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return w;
  };
  Message m;
  std::string_view w = next_word();
  if (!w.empty() && w.front() == '@') w = next_word();
  if (!w.empty() && w.front() == ':') w = next_word();
  m.command = upper(std::string(w));
  // ":srv CAP * LS * :sasl batch" gives the command CAP and the params "*", "LS", "*" and "sasl
  // batch". A lone colon at the end still adds an empty param.
  while (true) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty()) break;
    if (line.front() == ':') {
      m.params.emplace_back(line.substr(1));
      break;
    }
    m.params.emplace_back(next_word());
  }
  return m;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Compares whole items between commas, without regard to case: "EXTERNAL,plain" lists PLAIN,
// "PLAINX" does not.
bool mechanism_listed(const std::string& mechs, std::string_view mech) {
  std::string_view rest = mechs;
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    if (text::iequals(rest.substr(0, comma), mech)) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::string sasl_plain_payload(const std::string& user, const std::string& password) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The name goes in twice because PLAIN carries the identity to act as before the one that logs
  // in.
  std::string in = user;
  in += '\0';
  in += user;
  in += '\0';
  in += password;
  std::string out;
  // Three bytes become four characters. User "a" with password "b" is the five bytes a, NUL, a,
  // NUL, b: the first three give "YQBh", the other two "AGI=", with "=" for the missing byte.
  for (std::size_t i = 0; i < in.size(); i += 3) {
    // Without the cast to unsigned char, a byte from 0x80 up could be negative and its sign bits
    // would spoil the rest of the group.
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < in.size() ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? alphabet[v & 63] : '=';
  }
  return out;
}

std::vector<std::string> authenticate_lines(const std::string& payload) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < payload.size(); i += chunk_size)
    lines.push_back("AUTHENTICATE " + payload.substr(i, chunk_size));
  // A piece shorter than 400 bytes marks the end, so a payload of 400 or 800 needs the extra line
  // and one of 401 does not. Zero also divides evenly, which gives an empty payload its single
  // "+".
  if (payload.size() % chunk_size == 0) lines.push_back("AUTHENTICATE +");
  return lines;
}

const std::vector<std::string_view>& wanted_capabilities() {
  static const std::vector<std::string_view> wanted = {
      "multi-prefix",      "away-notify",   "account-notify", "extended-join",
      "chghost",           "setname",       "invite-notify",  "userhost-in-names",
      "message-tags",      "echo-message",  "batch",          "server-time",
      "labeled-response",  "account-tag",   "standard-replies", "cap-notify",
      "sasl",              "draft/chathistory"};
  return wanted;
}

namespace {

// An exact comparison: callers lower-case the name first, and the entries of the wanted list must
// stay in lower case to be found.
bool is_wanted(std::string_view name) {
  const std::vector<std::string_view>& wanted = wanted_capabilities();
  return std::find(wanted.begin(), wanted.end(), name) != wanted.end();
}

}  // namespace

// Nothing is sent yet. Until start() the state is registered, so running() is false and handle()
// swallows CAP lines without acting on them.
CapNegotiation::CapNegotiation(std::string user, std::string password, Send send, Show show,
                               bool encrypted, Agreed agreed, Changed changed)
    : user_(std::move(user)),
      password_(std::move(password)),
      send_(std::move(send)),
      show_(std::move(show)),
      encrypted_(encrypted),
      agreed_(std::move(agreed)),
      changed_(std::move(changed)) {}

void CapNegotiation::start() {
  state_ = State::listing;
  started_ = true;
  send_("CAP LS 302");
}

void CapNegotiation::finish_login(const std::string& message, bool send_end) {
  finish(wants_login() ? message : std::string(), send_end);
}

// Once the password is cleared wants_login() is false, so any later request leaves "sasl" out.
// Callers must therefore build their message and test wants_login() before coming here.
void CapNegotiation::finish(const std::string& message, bool send_end) {
  if (!message.empty()) show_(message);
  if (send_end) send_("CAP END");
  state_ = State::registered;
  // The password is needed no longer.
  std::fill(password_.begin(), password_.end(), '\0');
  password_.clear();
}

// changed_ runs after enabled_ is replaced, and not at all when the set is the same, so callers
// can pass their result without comparing.
void CapNegotiation::set_enabled(std::set<std::string> now) {
  if (now == enabled_) return;
  enabled_ = std::move(now);
  if (changed_) changed_(enabled_);
}

// "name=value" words of an LS or NEW list, kept within the bounds.
void CapNegotiation::take_offers(const std::string& list) {
  std::string_view rest = list;
  for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest)) {
    // "sasl=PLAIN,EXTERNAL" splits at the first "="; a bare "batch" has none and is stored with an
    // empty value.
    const std::size_t eq = w.find('=');
    std::string name = lower_ascii(w.substr(0, eq));
    if (name.empty() || name.size() > max_name) continue;
    std::string value = eq == std::string_view::npos ? std::string() : std::string(w.substr(eq + 1));
    if (value.size() > max_value) value.resize(max_value);
    // Only what the client would ask for is kept: a flood of others
    // costs nothing and crowds nothing out.
    if (!is_wanted(name)) continue;
    // A name already held gets its new value even when the map is full; for a repeated name the
    // last value wins.
    if (offered_.size() < max_offered || offered_.count(name)) offered_[name] = std::move(value);
  }
}

// Asks for what is wanted, offered and not yet in effect, in lines that
// fit a server's line with room to spare.
void CapNegotiation::request_wanted() {
  std::vector<std::string> lines;
  std::string req;
  for (std::string_view name : wanted_capabilities()) {
    if (name == "sasl" && (!wants_login() || state_ == State::registered)) continue;
    const std::string n(name);
    if (!offered_.count(n) || enabled_.count(n)) continue;
    if (name == "sasl") {
      const std::string& mechs = offered_.at(n);
      // An empty value means the server did not say which mechanisms it has, so "sasl" is
      // requested anyway.
      if (!mechs.empty() && !mechanism_listed(mechs, "PLAIN")) {
        // Only noted here: the other capabilities are still requested, and on_answered() shows
        // this text when it ends the negotiation.
        refused_login_ = text::format(
            "The server offers no SASL PLAIN login (only %s); registering without it\n",
            mechs.c_str());
        continue;
      }
    }
    // The one extra byte is the separating space: 390 bytes plus a name of 9 make 400 and stay
    // together, 391 plus 9 start a new line.
    if (!req.empty() && req.size() + n.size() + 1 > 400) {
      lines.push_back(std::move(req));
      req.clear();
    }
    req += req.empty() ? n : " " + n;
  }
  if (!req.empty()) lines.push_back(std::move(req));
  for (const std::string& l : lines) {
    ++pending_;
    send_("CAP REQ :" + l);
  }
}

std::string CapNegotiation::on_acked(const std::string& list) {
  // Changes are made on a copy, so changed_ hears of the whole list at once. From "batch -setname"
  // the copy gains batch and loses setname, and "batch" is returned; names already on are not
  // reported.
  std::set<std::string> now = enabled_;
  std::string turned_on;
  std::string_view rest = list;
  for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest)) {
    // "-name" turns a capability off; "~" and "=" are older modifiers.
    const bool off = w.front() == '-';
    while (!w.empty() && (w.front() == '-' || w.front() == '~' || w.front() == '=')) w.remove_prefix(1);
    std::string name = lower_ascii(w);
    if (name.empty() || name.size() > max_name) continue;
    if (off) {
      now.erase(name);
    } else if (now.size() < max_offered && now.insert(name).second) {
      turned_on += turned_on.empty() ? name : " " + name;
    }
  }
  set_enabled(std::move(now));
  return turned_on;
}

// A request is granted or refused whole: a refused list of several is
// asked again one capability at a time, so that one the server will not
// grant does not cost the others.
void CapNegotiation::on_refused(const std::string& list) {
  std::vector<std::string> names;
  std::string_view rest = list;
  for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest))
    names.push_back(lower_ascii(w));
  // A single refused name has had its own answer, so it is given up.
  if (names.size() < 2) return;
  for (const std::string& n : names) {
    // asked_alone_ is not emptied, so a name is split out of a refused list at most once in the
    // life of the object. This keeps repeated refusals from causing endless requests.
    if (enabled_.count(n) || !asked_alone_.insert(n).second) continue;
    if (!is_wanted(n)) continue;
    ++pending_;
    send_("CAP REQ :" + n);
  }
}

// Every request of registration is answered: the login, or the end.
void CapNegotiation::on_answered() {
  if (!wants_login()) return finish("");
  // Registration stays on hold from here: CAP END is not sent until the login succeeds, fails or
  // is called off.
  if (enabled_.count("sasl")) {
    state_ = State::authenticating;
    send_("AUTHENTICATE PLAIN");
    return;
  }
  if (!refused_login_.empty()) return finish(refused_login_);
  if (!offered_.count("sasl"))
    return finish("The server offers no SASL login; registering without it\n");
  finish("The server refused SASL; registering without it\n");
}

void CapNegotiation::on_cap(const std::vector<std::string>& params) {
  // CAP <target> <subcommand> [*] :<list>
  if (params.size() < 3) return;
  const std::string sub = upper(params[1]);
  // "CAP * LS * :list" has the extra star and more lines follow; "CAP * LS :list" is the last one.
  const bool more = params.size() >= 4 && params[2] == "*";
  const std::string& list = params.back();
  if (sub == "LS") {
    take_offers(list);
    if (more || state_ != State::listing) return;
    state_ = State::requesting;
    request_wanted();
    // With nothing requested no ACK or NAK will come, so the next step is taken here.
    if (pending_ == 0) on_answered();
  } else if ((sub == "ACK" || sub == "NAK") && pending_ > 0) {
    // Only answers to requests count: nothing is granted unasked.
    const bool granted = sub == "ACK";
    std::string turned_on;
    if (granted)
      turned_on = on_acked(list);
    else
      on_refused(list);
    if (more) return;
    // Must follow on_refused(), which adds its new requests first. A refused list of three takes
    // pending_ from 1 to 4 and then to 3; counting down first would touch zero and end the wait
    // too early.
    --pending_;
    if (state_ == State::requesting && pending_ == 0) {
      on_answered();
    } else if (state_ == State::registered && !turned_on.empty()) {
      show_(text::format("Capabilities now on: %s\n", turned_on.c_str()));
    }
  } else if (sub == "NEW") {
    take_offers(list);
    // While the list is still arriving, the closing LS line makes the requests; while the login
    // runs, new offers are only stored.
    if (state_ == State::registered || state_ == State::requesting) request_wanted();
  } else if (sub == "DEL") {
    std::set<std::string> now = enabled_;
    std::string gone;
    std::string_view rest = list;
    for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest)) {
      const std::string name = lower_ascii(w);
      // Forgotten as an offer too, so it is not requested again until the server offers it anew.
      offered_.erase(name);
      if (now.erase(name)) gone += gone.empty() ? name : " " + name;
    }
    set_enabled(std::move(now));
    if (!gone.empty()) show_(text::format("Capabilities now off: %s\n", gone.c_str()));
  }
}

bool CapNegotiation::handle(const std::string& line) {
  const Message m = split(line);
  if (m.command == "CAP") {
    if (started_) on_cap(m.params);
    return true;
  }
  if (state_ == State::registered) return false;
  const std::string text = m.params.empty() ? std::string() : m.params.back();
  if (m.command == "AUTHENTICATE") {
    if (state_ == State::authenticating && !m.params.empty() && m.params[0] == "+") {
      // Set before anything is sent, so a second "+" from the server does not send the password
      // again.
      state_ = State::waiting_result;
      // PLAIN is the password itself, only encoded: anyone on the path of
      // a connection without TLS can read it, so it goes only where the
      // person said it may.
      if (!encrypted_ && !(agreed_ && agreed_())) {
        // finish() follows at once, so the server's reply to this abort finds the state registered
        // and goes on to the parser.
        send_("AUTHENTICATE *");
        finish(
            "SASL login called off: the connection is not encrypted and sending the password "
            "over it was not agreed to; registering without it\n");
        return true;
      }
      if (!encrypted_)
        show_("Warning: this connection is not encrypted; the SASL password goes to the "
              "server readable by anyone on the way\n");
      for (const std::string& l : authenticate_lines(sasl_plain_payload(user_, password_)))
        send_(l);
    }
    return true;
  }
  if (m.command == "900") {
    show_(text::format("SASL: %s\n", text.c_str()));
    return true;
  }
  // 907 says the connection is already logged in, which counts as success.
  if (m.command == "903" || m.command == "907") {
    finish("SASL login succeeded\n");
    return true;
  }
  // One failure ends the login: there is no second try, and CAP END lets registration continue.
  if (m.command == "902" || m.command == "904" || m.command == "905" || m.command == "906") {
    finish(text::format("SASL login failed: %s\n", text.c_str()));
    return true;
  }
  // Only information; the state stays as it is until a result numeric arrives.
  if (m.command == "908") {
    show_(text::format("SASL mechanisms the server offers: %s\n",
                       m.params.size() >= 2 ? m.params[1].c_str() : ""));
    return true;
  }
  // A server without capability negotiation says so, or just goes on
  // with registration: nothing to end then.
  if (m.command == "421" && m.params.size() >= 2 && text::iequals(m.params[1], "CAP")) {
    finish_login("The server has no capability negotiation; registering without SASL\n", false);
    return true;
  }
  // The welcome means registration is over, so no CAP END is sent. It falls through to false
  // because the parser needs this line too.
  if (m.command == "001")
    finish_login("The server has no capability negotiation; registering without SASL\n", false);
  return false;
}

namespace {

constexpr const char* agreed_servers_key = "sasl_unencrypted_servers";

// One question about a server, with the answer once it comes.
struct Question {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<bool> yes;
};
// Guards the map alone. It is released before a Question's own mutex is taken, so the two are not
// held together.
std::mutex questions_mutex;
std::map<std::string, std::shared_ptr<Question>> open_questions;  // by server

std::string server_key(const std::string& server) {
  std::string key = server;
  for (char& c : key) c = text::lower(c);
  return key;
}

bool listed_as_agreed(const std::string& key) {
  std::string list;
  if (read_ini(agreed_servers_key, list) != 1) return false;
  std::string_view rest = list;
  for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest))
    if (text::iequals(w, key)) return true;
  return false;
}

void remember_agreed(const std::string& key) {
  if (listed_as_agreed(key)) return;
  std::string list;
  read_ini(agreed_servers_key, list);
  // Leading blanks go first, so a value of nothing but blanks counts as empty and the key is
  // stored alone.
  list = std::string(text::skip_blanks(list));
  write_ini(agreed_servers_key, list.empty() ? key : list + " " + key);
}

}  // namespace

bool plaintext_login_agreed(Session& session, const std::string& server, unsigned reader) {
  std::string all;
  if (read_ini("sasl_unencrypted", all) == 1 && text::iequals(all, "yes")) return true;
  const std::string key = server_key(server);
  if (listed_as_agreed(key)) return true;

  // A question still up for this server (a reader that gave up on it) is
  // waited for again rather than asked twice.
  std::shared_ptr<Question> question;
  bool ask = false;
  {
    std::lock_guard lock(questions_mutex);
    // operator[] makes an empty slot for a new key. Filling it under the same lock ensures that
    // just one of several readers asks.
    std::shared_ptr<Question>& slot = open_questions[key];
    if (!slot) {
      slot = std::make_shared<Question>();
      ask = true;
    }
    question = slot;
  }
  // Asked with questions_mutex released, since the callback locks it and would deadlock if it ran
  // within this call.
  if (ask)
    front_end().ask_yes_no(
        session,
        text::format("The connection to %s is not encrypted: anyone on the way could read the "
                     "SASL password. Send the password to this server anyway?",
                     server.c_str()),
        [question, key](bool yes) {
          // A late Yes still counts for the next connection.
          if (yes) remember_agreed(key);
          {
            std::lock_guard lock(questions_mutex);
            // Lets a later connection ask afresh after a No; readers still waiting hold the
            // Question through their own pointer.
            open_questions.erase(key);
          }
          std::lock_guard lock(question->mutex);
          question->yes = yes;
          question->answered.notify_all();
        });

  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(client().sasl_question_ms.load());
  std::unique_lock lock(question->mutex);
  // Nothing signals a change of reader_id, so the wait is cut into slices of at most 100 ms and
  // both limits are checked between them. With 30 ms left it waits 30. Giving up leaves the
  // question in the map for the next call to join.
  while (!question->yes) {
    const auto now = steady_clock::now();
    if (now >= deadline || session.reader_id.load() != reader) return false;
    question->answered.wait_for(lock, std::min<steady_clock::duration>(deadline - now, 100ms));
  }
  return *question->yes;
}
