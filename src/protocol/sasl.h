#pragma once
// Capability negotiation, from registration to the end of the connection.
// CAP LS 302 goes out before NICK and USER; the list (over as many
// continuation lines as the server sends, bounded) is answered with a
// request for the capabilities the client handles, a SASL PLAIN login
// follows when the settings name an account ("sasl_user",
// "sasl_password") and the server granted it, and CAP END lets
// registration go on whatever the server answered. Afterwards the server
// (or a bouncer) may offer more (CAP NEW, requested when wanted) or take
// some back (CAP DEL) at any time.
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The capabilities asked for when offered, in the order requested ("sasl"
// only when a login is wanted).
const std::vector<std::string_view>& wanted_capabilities();

class CapNegotiation {
 public:
  using Send = std::function<void(const std::string& line)>;  // without CR LF
  using Show = std::function<void(const std::string& text)>;  // for the general window
  // Whether the password may go over this connection without TLS; asked
  // on the reader's thread when the server is ready for it.
  using Agreed = std::function<bool()>;
  // The capabilities in effect, after each change.
  using Changed = std::function<void(const std::set<std::string>& enabled)>;

  // The most capabilities kept (of those the client asks for; others
  // offered are not kept at all), and the longest name and value: a
  // server cannot make the client hold more than this.
  static constexpr std::size_t max_offered = 128;
  static constexpr std::size_t max_name = 64;
  static constexpr std::size_t max_value = 512;

  // `encrypted`: the connection runs over TLS. Without it the password goes
  // out only when `agreed` says so (none: never), after a warning;
  // otherwise the login is called off (AUTHENTICATE *, CAP END) and
  // registration goes on without it.
  CapNegotiation(std::string user, std::string password, Send send, Show show,
                 bool encrypted = false, Agreed agreed = nullptr, Changed changed = nullptr);

  // Sends CAP LS 302.
  void start();
  // Registration still waits on the negotiation.
  bool running() const { return state_ != State::registered; }
  // Looks at one received line (a CR before its end is allowed). True when
  // the line belonged to the negotiation and is not for the parser: every
  // CAP line, and the login's lines while it runs.
  bool handle(const std::string& line);

  const std::set<std::string>& enabled() const { return enabled_; }
  const std::map<std::string, std::string>& offered() const { return offered_; }

 private:
  enum class State { registered, listing, requesting, authenticating, waiting_result };
  bool wants_login() const { return !user_.empty() && !password_.empty(); }
  void on_cap(const std::vector<std::string>& params);
  void take_offers(const std::string& list);
  void request_wanted();
  void on_answered();
  // The names it turned on.
  std::string on_acked(const std::string& list);
  void on_refused(const std::string& list);
  void set_enabled(std::set<std::string> now);
  void finish(const std::string& message, bool send_end = true);
  // finish() with the message only when a login was asked for.
  void finish_login(const std::string& message, bool send_end = true);

  std::string user_, password_;
  Send send_;
  Show show_;
  bool encrypted_;
  Agreed agreed_;
  Changed changed_;
  State state_ = State::registered;
  bool started_ = false;
  std::map<std::string, std::string> offered_;  // name -> value ("" without one)
  std::set<std::string> enabled_;
  std::set<std::string> asked_alone_;  // asked for on its own after a refused list
  int pending_ = 0;                    // requests not yet answered
  std::string refused_login_;          // why the login did not happen, once known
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
