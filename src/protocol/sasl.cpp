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
  auto next_word = [&line]() {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::size_t end = line.find(' ');
    std::string_view w = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return w;
  };
  Message m;
  std::string_view w = next_word();
  if (!w.empty() && w.front() == '@') w = next_word();
  if (!w.empty() && w.front() == ':') w = next_word();
  m.command = upper(std::string(w));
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

// The value of cap `name` in a CAP LS list ("sasl=PLAIN,EXTERNAL"); false
// when it is not offered.
bool offered(const std::string& list, std::string_view name, std::string* value = nullptr) {
  std::string_view rest = list;
  for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest)) {
    std::string_view key = w.substr(0, w.find('='));
    if (!text::iequals(key, name)) continue;
    if (value) *value = key.size() < w.size() ? std::string(w.substr(key.size() + 1)) : "";
    return true;
  }
  return false;
}

bool has_word(const std::string& list, std::string_view name) {
  std::string_view rest = list;
  for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest))
    if (text::iequals(w, name)) return true;
  return false;
}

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
  std::string in = user;
  in += '\0';
  in += user;
  in += '\0';
  in += password;
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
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
  if (payload.size() % chunk_size == 0) lines.push_back("AUTHENTICATE +");
  return lines;
}

CapNegotiation::CapNegotiation(std::string user, std::string password, Send send, Show show,
                               bool want_server_time, bool encrypted, Agreed agreed)
    : user_(std::move(user)),
      password_(std::move(password)),
      send_(std::move(send)),
      show_(std::move(show)),
      want_server_time_(want_server_time),
      encrypted_(encrypted),
      agreed_(std::move(agreed)) {}

void CapNegotiation::start() {
  if (!wants_login() && !want_server_time_) return;
  state_ = State::listing;
  send_("CAP LS 302");
}

void CapNegotiation::finish_login(const std::string& message, bool send_end) {
  finish(wants_login() ? message : std::string(), send_end);
}

void CapNegotiation::finish(const std::string& message, bool send_end) {
  if (!message.empty()) show_(message);
  if (send_end) send_("CAP END");
  state_ = State::done;
  // The password is needed no longer.
  std::fill(password_.begin(), password_.end(), '\0');
  password_.clear();
}

void CapNegotiation::on_cap(const std::vector<std::string>& params) {
  // CAP <target> <subcommand> [*] :<list>
  if (params.size() < 3) return;
  const std::string sub = upper(params[1]);
  const bool more = params.size() >= 4 && params[2] == "*";
  const std::string& list = params.back();
  if (sub == "LS" && state_ == State::listing) {
    offered_ += list + " ";
    if (!more) on_listed();
  } else if (sub == "ACK" && state_ == State::requesting) {
    if (!login_) return finish("");
    if (!has_word(list, "sasl"))
      return finish("The server did not grant SASL; registering without it\n");
    state_ = State::authenticating;
    send_("AUTHENTICATE PLAIN");
  } else if (sub == "NAK" && state_ == State::requesting) {
    finish(login_ ? "The server refused SASL; registering without it\n" : "");
  }
}

// The whole list is in: ask for what is wanted and offered.
void CapNegotiation::on_listed() {
  const bool time = offered(offered_, "server-time") && (want_server_time_ || wants_login());
  std::string why_no_login;
  std::string mechs;
  if (!offered(offered_, "sasl", &mechs))
    why_no_login = "The server offers no SASL login; registering without it\n";
  else if (!mechs.empty() && !mechanism_listed(mechs, "PLAIN"))
    why_no_login = text::format(
        "The server offers no SASL PLAIN login (only %s); registering without it\n", mechs.c_str());
  login_ = wants_login() && why_no_login.empty();
  if (!login_ && !(time && want_server_time_)) return finish_login(why_no_login);
  if (wants_login() && !why_no_login.empty()) show_(why_no_login);
  std::string req = login_ ? "sasl" : "";
  if (time) req += login_ ? " server-time" : "server-time";
  state_ = State::requesting;
  send_("CAP REQ :" + req);
}

bool CapNegotiation::handle(const std::string& line) {
  if (state_ == State::done) return false;
  const Message m = split(line);
  const std::string text = m.params.empty() ? std::string() : m.params.back();
  if (m.command == "CAP") {
    on_cap(m.params);
    return true;
  }
  if (m.command == "AUTHENTICATE") {
    if (state_ == State::authenticating && !m.params.empty() && m.params[0] == "+") {
      state_ = State::waiting_result;
      // PLAIN is the password itself, only encoded: anyone on the path of
      // a connection without TLS can read it, so it goes only where the
      // person said it may.
      if (!encrypted_ && !(agreed_ && agreed_())) {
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
  if (m.command == "903" || m.command == "907") {
    finish("SASL login succeeded\n");
    return true;
  }
  if (m.command == "902" || m.command == "904" || m.command == "905" || m.command == "906") {
    finish(text::format("SASL login failed: %s\n", text.c_str()));
    return true;
  }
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
    std::shared_ptr<Question>& slot = open_questions[key];
    if (!slot) {
      slot = std::make_shared<Question>();
      ask = true;
    }
    question = slot;
  }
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
            open_questions.erase(key);
          }
          std::lock_guard lock(question->mutex);
          question->yes = yes;
          question->answered.notify_all();
        });

  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(client().sasl_question_ms.load());
  std::unique_lock lock(question->mutex);
  while (!question->yes) {
    const auto now = steady_clock::now();
    if (now >= deadline || session.reader_id.load() != reader) return false;
    question->answered.wait_for(lock, std::min<steady_clock::duration>(deadline - now, 100ms));
  }
  return *question->yes;
}
