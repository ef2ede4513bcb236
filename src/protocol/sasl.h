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

  // `encrypted`: the connection runs over TLS. Without it the user is
  // warned before the password goes out.
  CapNegotiation(std::string user, std::string password, Send send, Show show,
                 bool want_server_time = false, bool encrypted = false);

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
  bool login_ = false;  // a login is under way (set once the list is in)
  State state_ = State::done;
  std::string offered_;  // the CAP LS list, gathered over continuation lines
};

// The base64 of "user NUL user NUL password".
std::string sasl_plain_payload(const std::string& user, const std::string& password);
// The AUTHENTICATE lines that carry a payload: 400-byte pieces, and "+"
// after a last piece of exactly 400 bytes or for an empty payload.
std::vector<std::string> authenticate_lines(const std::string& payload);
