#pragma once
// Capability negotiation at registration: a SASL PLAIN login when the
// settings name an account ("sasl_user", "sasl_password"), with the
// server-time capability asked for alongside. Whatever the server answers,
// the negotiation ends with CAP END, so registration never waits on it.
#include <functional>
#include <string>
#include <vector>

class CapNegotiation {
 public:
  using Send = std::function<void(const std::string& line)>;  // without CR LF
  using Show = std::function<void(const std::string& text)>;  // for the general window

  CapNegotiation(std::string user, std::string password, Send send, Show show);

  // Sends CAP LS 302 when an account is set; otherwise nothing happens and
  // every line passes.
  void start();
  bool running() const { return state_ != State::done; }
  // Looks at one received line (a CR before its end is allowed). True when
  // the line belonged to the negotiation and is not for the parser.
  bool handle(const std::string& line);

 private:
  enum class State { done, listing, requesting, authenticating, waiting_result };
  void on_cap(const std::vector<std::string>& params);
  void finish(const std::string& message, bool send_end = true);

  std::string user_, password_;
  Send send_;
  Show show_;
  State state_ = State::done;
  std::string offered_;  // the CAP LS list, gathered over continuation lines
};

// The base64 of "user NUL user NUL password".
std::string sasl_plain_payload(const std::string& user, const std::string& password);
// The AUTHENTICATE lines that carry a payload: 400-byte pieces, and "+"
// after a last piece of exactly 400 bytes or for an empty payload.
std::vector<std::string> authenticate_lines(const std::string& payload);
