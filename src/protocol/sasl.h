#pragma once
// Capability negotiation at registration: a SASL PLAIN login when the
// settings name an account ("sasl_user", "sasl_password"), and the
// server-time capability when lines are shown with timestamps (or along
// with the login). Whatever the server answers, the negotiation ends with
// CAP END, so registration never waits on it.
#include <functional>
#include <string>
#include <vector>

class CapNegotiation {
 public:
  using Send = std::function<void(const std::string& line)>;  // without CR LF
  using Show = std::function<void(const std::string& text)>;  // for the general window
  // Whether the password may go over this connection without TLS; asked
  // on the reader's thread when the server is ready for it.
  using Agreed = std::function<bool()>;

  // `encrypted`: the connection runs over TLS. Without it the password goes
  // out only when `agreed` says so (none: never), after a warning;
  // otherwise the login is called off (AUTHENTICATE *, CAP END) and
  // registration goes on without it.
  CapNegotiation(std::string user, std::string password, Send send, Show show,
                 bool want_server_time = false, bool encrypted = false, Agreed agreed = nullptr);

  // Sends CAP LS 302 when an account is set or server time is wanted;
  // otherwise nothing happens and every line passes.
  void start();
  bool running() const { return state_ != State::done; }
  // Looks at one received line (a CR before its end is allowed). True when
  // the line belonged to the negotiation and is not for the parser.
  bool handle(const std::string& line);

 private:
  enum class State { done, listing, requesting, authenticating, waiting_result };
  bool wants_login() const { return !user_.empty() && !password_.empty(); }
  void on_cap(const std::vector<std::string>& params);
  void on_listed();
  void finish(const std::string& message, bool send_end = true);
  // finish() with the message only when a login was asked for.
  void finish_login(const std::string& message, bool send_end = true);

  std::string user_, password_;
  Send send_;
  Show show_;
  bool want_server_time_;
  bool encrypted_;
  Agreed agreed_;
  bool login_ = false;  // a login is under way (set once the list is in)
  State state_ = State::done;
  std::string offered_;  // the CAP LS list, gathered over continuation lines
};

class Session;

// Whether the PLAIN login may go to `server` ("host:port") over a
// connection without TLS: `sasl_unencrypted=yes` in the settings, the
// server listed in `sasl_unencrypted_servers` (where a Yes is remembered),
// or the person says Yes now (a question with No as the default, one per
// server at a time). The reader waits for the answer at most
// client().sasl_question_ms, and no longer than session's reader is
// `reader`; no answer is No.
bool plaintext_login_agreed(Session& session, const std::string& server, unsigned reader);

// The base64 of "user NUL user NUL password".
std::string sasl_plain_payload(const std::string& user, const std::string& password);
// The AUTHENTICATE lines that carry a payload: 400-byte pieces, and "+"
// after a last piece of exactly 400 bytes or for an empty payload.
std::vector<std::string> authenticate_lines(const std::string& payload);
