#include "core/client.h"
#include "protocol/sasl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "common/clock.h"
#include "config/settings.h"
#include "protocol/connection.h"
#include "reader_fixture.h"
#include "support/scripted_server.h"
#include "windows/features.h"

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(SaslPayload, PlainIsBase64OfUserUserPassword) {
  EXPECT_EQ(sasl_plain_payload("me", "hunter2"), "bWUAbWUAaHVudGVyMg==");
  EXPECT_EQ(sasl_plain_payload("", ""), "AAA=");
}

// 400-byte pieces; a last piece of exactly 400 bytes (or no payload at
// all) is followed by "+", so the server knows the payload has ended.
TEST(SaslPayload, SplitIntoFourHundredBytePieces) {
  const struct {
    const char* name;
    std::size_t size;
    std::vector<std::size_t> pieces;  // 0 stands for "+"
  } rows[] = {
      {"Empty", 0, {0}},
      {"Short", 20, {20}},
      {"Exactly400", 400, {400, 0}},
      {"Over400", 404, {400, 4}},
      {"Exactly800", 800, {400, 400, 0}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string payload;
    for (std::size_t i = 0; i < r.size; ++i) payload += "ABCD"[i % 4];
    const std::vector<std::string> lines = authenticate_lines(payload);
    ASSERT_EQ(lines.size(), r.pieces.size());
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i].rfind("AUTHENTICATE ", 0), 0u);
      const std::string piece = lines[i].substr(13);
      if (r.pieces[i] == 0) {
        EXPECT_EQ(piece, "+");
      } else {
        EXPECT_EQ(piece.size(), r.pieces[i]);
        joined += piece;
      }
    }
    EXPECT_EQ(joined, payload);
  }
}

// Lines out of turn or out of shape: nothing crashes, the password goes
// out only after the client asked for PLAIN and the server said "+", and
// the negotiation still ends with CAP END.
TEST(SaslNegotiation, LinesOutOfTurnOrShapeNeverLeakTheLogin) {
  std::vector<std::string> sent, shown;
  CapNegotiation cap(
      "me", "hunter2", [&](const std::string& l) { sent.push_back(l); },
      [&](const std::string& t) { shown.push_back(t); }, true);
  cap.start();
  for (const char* line :
       {"", "\r", ":", "@", "@a=b", ":srv", "CAP", "CAP *", ":srv CAP * ACK :sasl", "AUTHENTICATE",
        "AUTHENTICATE +", "@time=x :srv 900", "908", "903x", ":srv CAP * LS * :sasl",
        ":srv CAP * LS :"}) {
    SCOPED_TRACE(line);
    cap.handle(line);
  }
  // The continued list ended with nothing more: SASL was offered, so it is asked for.
  ASSERT_EQ(sent, (std::vector<std::string>{"CAP LS 302", "CAP REQ :sasl"}));
  EXPECT_TRUE(cap.running());
  EXPECT_TRUE(cap.handle("AUTHENTICATE +"));  // not asked for yet: ignored
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_TRUE(cap.handle(":srv CAP n ACK :sasl"));
  EXPECT_TRUE(cap.handle("AUTHENTICATE +"));
  EXPECT_TRUE(cap.handle("AUTHENTICATE +"));  // a second "+" sends nothing again
  EXPECT_TRUE(cap.handle(":srv 904 n"));      // no text at all
  EXPECT_FALSE(cap.running());
  EXPECT_EQ(sent, (std::vector<std::string>{"CAP LS 302", "CAP REQ :sasl", "AUTHENTICATE PLAIN",
                                            "AUTHENTICATE bWUAbWUAaHVudGVyMg==", "CAP END"}));
  // Registration is over, but CAP lines stay the negotiation's: no login again.
  EXPECT_TRUE(cap.handle(":srv CAP n LS :sasl"));
  EXPECT_FALSE(cap.handle(":srv 906 n :aborted"));
  EXPECT_EQ(sent.size(), 5u);
  for (const std::string& t : shown) EXPECT_EQ(t.find("hunter2"), std::string::npos);
}

// Capability negotiation on its own: what goes out, what is in effect and
// what is said for what the server (or a bouncer) sends, from the first
// list to changes long after registration.
TEST(CapNegotiation, RequestsWhatItHandlesAndFollowsTheServersChanges) {
  std::string all;
  for (std::string_view name : wanted_capabilities()) all += std::string(name) + " ";
  const std::size_t half = all.find(' ', all.size() / 2) + 1;
  std::string wanted_but_sasl;
  for (std::string_view name : wanted_capabilities())
    if (name != "sasl") wanted_but_sasl += (wanted_but_sasl.empty() ? "" : " ") + std::string(name);
  // A long list of names nobody knows, over many continuation lines.
  std::vector<std::string> flood;
  for (int i = 0; i < 40; ++i) {
    std::string line = ":srv CAP * LS * :";
    for (int j = 0; j < 20; ++j) line += "x-" + std::to_string(i * 20 + j) + "=" + std::string(600, 'v') + " ";
    flood.push_back(line);
  }
  flood.push_back(":srv CAP * LS :" + std::string(100, 'n') + " away-notify");
  const struct {
    const char* name;
    bool login;
    std::vector<std::string> server;
    std::vector<std::string> sent;  // after CAP LS 302
    std::set<std::string> enabled;
    std::vector<std::string> shown;
    bool running;
  } rows[] = {
      {"EverythingOfferedOverTwoLinesWithValues",
       false,
       {":srv CAP * LS * :unknown-cap " + all.substr(0, half),
        ":srv CAP * LS :" + all.substr(half) + "sasl=PLAIN,EXTERNAL draft/other=1",
        ":srv CAP * ACK :" + wanted_but_sasl},
       {"CAP REQ :" + wanted_but_sasl, "CAP END"},
       {},  // filled below: every wanted one but sasl
       {},
       false},
      {"ARefusedListIsAskedOneByOne",
       false,
       {":srv CAP * LS :multi-prefix chghost",
        ":srv CAP * NAK :multi-prefix chghost",
        ":srv CAP * ACK :multi-prefix",
        ":srv CAP * NAK :chghost"},
       {"CAP REQ :multi-prefix chghost", "CAP REQ :multi-prefix", "CAP REQ :chghost", "CAP END"},
       {"multi-prefix"},
       {},
       false},
      {"NewAndDelAfterRegistration",
       false,
       {":srv CAP * LS :cap-notify", ":srv CAP * ACK :cap-notify", ":srv CAP n NEW :away-notify foo",
        ":srv CAP n ACK :away-notify", ":srv CAP n DEL :foo", ":srv CAP n DEL :away-notify"},
       {"CAP REQ :cap-notify", "CAP END", "CAP REQ :away-notify"},
       {"cap-notify"},
       {"Capabilities now on: away-notify\n", "Capabilities now off: away-notify\n"},
       false},
      {"UnaskedOrTurnedOffIsNotInEffect",
       false,
       {":srv CAP * ACK :echo-message", ":srv CAP * LS :batch echo-message",
        ":srv CAP * ACK :batch echo-message", ":srv CAP * NEW :userhost-in-names",
        ":srv CAP * ACK :-echo-message userhost-in-names"},
       {"CAP REQ :echo-message batch", "CAP END", "CAP REQ :userhost-in-names"},
       {"batch", "userhost-in-names"},
       {"Capabilities now on: userhost-in-names\n"},
       false},
      {"AFloodOfOffersIsBounded", false, flood, {"CAP REQ :away-notify"}, {}, {}, true},
      {"NothingWantedNothingAsked", false, {":srv CAP * LS :foo bar"}, {"CAP END"}, {}, {}, false},
      {"LoginWithTheRest",
       true,
       {":srv CAP * LS :sasl=PLAIN batch", ":srv CAP * ACK :batch sasl"},
       {"CAP REQ :batch sasl", "AUTHENTICATE PLAIN"},
       {"batch", "sasl"},
       {},
       true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> sent, shown;
    std::set<std::string> told;
    CapNegotiation cap(
        r.login ? "me" : "", r.login ? "pw" : "", [&](const std::string& l) { sent.push_back(l); },
        [&](const std::string& t) { shown.push_back(t); }, true, nullptr,
        [&](const std::set<std::string>& e) { told = e; });
    cap.start();
    for (const std::string& line : r.server) EXPECT_TRUE(cap.handle(line)) << line;
    std::vector<std::string> expected_sent{"CAP LS 302"};
    expected_sent.insert(expected_sent.end(), r.sent.begin(), r.sent.end());
    EXPECT_EQ(sent, expected_sent);
    std::set<std::string> enabled = r.enabled;
    if (std::string(r.name) == "EverythingOfferedOverTwoLinesWithValues")
      for (std::string_view name : wanted_capabilities())
        if (name != "sasl") enabled.insert(std::string(name));
    EXPECT_EQ(cap.enabled(), enabled);
    EXPECT_EQ(told, enabled);
    EXPECT_EQ(shown, r.shown);
    EXPECT_EQ(cap.running(), r.running);
    EXPECT_LE(cap.offered().size(), CapNegotiation::max_offered);
    for (const auto& [name, value] : cap.offered()) {
      EXPECT_LE(name.size(), CapNegotiation::max_name);
      EXPECT_LE(value.size(), CapNegotiation::max_value);
    }
  }
}

// The real reader against a scripted server: what the client sends, byte
// for byte, in answer to each server line.
struct Step {
  std::string server_sends;
  std::string client_answers;  // what the client has sent after this step, in all
};

struct SaslCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> shown;
};

class SaslLogin : public ReaderFixture, public ::testing::WithParamInterface<SaslCase> {};

const std::string registration = "CAP LS 302\r\nNICK n\r\nUSER uid host server :Real Name\r\n";
const std::string payload_line = "AUTHENTICATE bWUAbWUAaHVudGVyMg==\r\n";

TEST_P(SaslLogin, ByteExactExchange) {
  write_settings("sasl_user=me\nsasl_password=hunter2\nsasl_unencrypted=yes\n");
  settings().debug_log.store(1);
  ScriptedServer server;
  use_server(server);
  start_reader_thread(session());
  ASSERT_TRUE(server.wait_for(registration)) << server.received();
  std::string expected = registration;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(step.server_sends);
    server.send(step.server_sends);
    expected += step.client_answers;
    ASSERT_TRUE(server.wait_for(expected)) << server.received();
  }
  // Registration goes on: a later line reaches the parser and the window.
  server.send(":srv 001 n :Welcome to the test\r\nPING :after\r\n");
  ASSERT_TRUE(server.wait_for(expected + "PONG :after\r\n")) << server.received();
  EXPECT_EQ(server.received(), expected + "PONG :after\r\n");
  const std::vector<std::string> shown = lines(general());
  for (const std::string& line : GetParam().shown) EXPECT_THAT(shown, Contains(line));
  EXPECT_THAT(shown, Contains(HasSubstr("Welcome to the test")));
  for (const std::string& line : shown) {
    EXPECT_THAT(line, Not(HasSubstr("hunter2")));
    EXPECT_THAT(line, Not(HasSubstr("bWUAbWUAaHVudGVyMg")));
    EXPECT_THAT(line, Not(HasSubstr("CAP")));  // the negotiation itself is not shown
  }
  // The debug log has the whole exchange but the login.
  std::ifstream in("debug.log");
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(logged, HasSubstr("CAP LS 302"));
  EXPECT_THAT(logged, Not(HasSubstr("hunter2")));
  EXPECT_THAT(logged, Not(HasSubstr("bWUAbWUAaHVudGVyMg")));
  if (expected.find(payload_line) != std::string::npos) {
    EXPECT_THAT(logged, HasSubstr("AUTHENTICATE ********"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SaslLogin,
    ::testing::Values(
        SaslCase{"Success",
                 {{":srv CAP * LS * :multi-prefix sasl=PLAIN,EXTERNAL\r\n", ""},
                  {":srv CAP * LS :server-time away-notify\r\n",
                   "CAP REQ :multi-prefix away-notify server-time sasl\r\n"},
                  {":srv CAP n ACK :multi-prefix away-notify server-time sasl\r\n",
                   "AUTHENTICATE PLAIN\r\n"},
                  {"AUTHENTICATE +\r\n", payload_line},
                  {":srv 900 n n!uid@host me :You are now logged in as me\r\n"
                   ":srv 903 n :SASL authentication successful\r\n",
                   "CAP END\r\n"}},
                 {"Warning: this connection is not encrypted; the SASL password goes to the "
                  "server readable by anyone on the way",
                  "SASL: You are now logged in as me", "SASL login succeeded"}},
        SaslCase{"Failure",
                 {{":srv CAP * LS :sasl\r\n", "CAP REQ :sasl\r\n"},
                  {":srv CAP * ACK :sasl\r\n", "AUTHENTICATE PLAIN\r\n"},
                  {"AUTHENTICATE +\r\n", payload_line},
                  {":srv 904 n :SASL authentication failed\r\n", "CAP END\r\n"}},
                 {"SASL login failed: SASL authentication failed"}},
        SaslCase{"MechanismRefused",
                 {{":srv CAP * LS :sasl\r\n", "CAP REQ :sasl\r\n"},
                  {":srv CAP * ACK :sasl\r\n", "AUTHENTICATE PLAIN\r\n"},
                  {":srv 908 n EXTERNAL :are available SASL mechanisms\r\n"
                   ":srv 904 n :SASL authentication failed\r\n",
                   "CAP END\r\n"}},
                 {"SASL mechanisms the server offers: EXTERNAL",
                  "SASL login failed: SASL authentication failed"}},
        SaslCase{"NoPlainOffered",
                 {{":srv CAP * LS :sasl=EXTERNAL\r\n", "CAP END\r\n"}},
                 {"The server offers no SASL PLAIN login (only EXTERNAL); registering without it"}},
        SaslCase{"CapRefused",
                 {{":srv CAP * LS :sasl\r\n", "CAP REQ :sasl\r\n"},
                  {":srv CAP * NAK :sasl\r\n", "CAP END\r\n"}},
                 {"The server refused SASL; registering without it"}},
        SaslCase{"ServerWithoutSasl",
                 {{":srv CAP * LS :multi-prefix server-time\r\n",
                   "CAP REQ :multi-prefix server-time\r\n"},
                  {":srv CAP * ACK :multi-prefix server-time\r\n", "CAP END\r\n"}},
                 {"The server offers no SASL login; registering without it"}},
        SaslCase{"ServerWithoutCap",
                 {{":srv 421 n CAP :Unknown command\r\n", ""}},
                 {"The server has no capability negotiation; registering without SASL"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Over a connection without TLS the password goes out only when the
// person agreed, and they are warned first; otherwise the login is called
// off and registration goes on. Over TLS nothing is asked or said.
TEST(SaslNegotiation, APasswordGoesInTheClearOnlyWhenAgreedAndWarnedOf) {
  const std::string warning =
      "shown Warning: this connection is not encrypted; the SASL password goes to the "
      "server readable by anyone on the way\n";
  const std::string called_off =
      "shown SASL login called off: the connection is not encrypted and sending the password "
      "over it was not agreed to; registering without it\n";
  const std::vector<std::string> asked = {"sent CAP LS 302", "sent CAP REQ :sasl",
                                          "sent AUTHENTICATE PLAIN"};
  const struct {
    const char* name;
    bool encrypted;
    std::optional<bool> agreed;  // none: nobody to ask
    std::vector<std::string> then;
  } rows[] = {
      {"Tls", true, std::nullopt, {"sent AUTHENTICATE bWUAbWUAaHVudGVyMg=="}},
      {"TlsIsNeverAsked", true, false, {"sent AUTHENTICATE bWUAbWUAaHVudGVyMg=="}},
      {"PlainAgreed", false, true, {"asked", warning, "sent AUTHENTICATE bWUAbWUAaHVudGVyMg=="}},
      {"PlainRefused", false, false, {"asked", "sent AUTHENTICATE *", called_off, "sent CAP END"}},
      {"PlainNobodyToAsk", false, std::nullopt,
       {"sent AUTHENTICATE *", called_off, "sent CAP END"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> events;
    CapNegotiation::Agreed agreed;
    if (r.agreed)
      agreed = [&events, yes = *r.agreed] {
        events.push_back("asked");
        return yes;
      };
    CapNegotiation cap(
        "me", "hunter2", [&](const std::string& l) { events.push_back("sent " + l); },
        [&](const std::string& t) { events.push_back("shown " + t); }, r.encrypted, agreed);
    cap.start();
    for (const char* line : {":srv CAP * LS :sasl", ":srv CAP * ACK :sasl", "AUTHENTICATE +"})
      cap.handle(line);
    std::vector<std::string> expected = asked;
    expected.insert(expected.end(), r.then.begin(), r.then.end());
    EXPECT_EQ(events, expected);
    // Called off, the negotiation is over: the server's 906 goes to the
    // parser.
    if (r.then.back() == "sent CAP END") EXPECT_FALSE(cap.handle(":srv 906 n :aborted"));
  }
}

// The real reader asks the person (No is the default); a Yes is kept for
// that server in the settings file, so the next connection goes ahead
// without a question. No, or no answer in time, calls the login off and
// registration goes on.
TEST_F(SaslLogin, ThePersonIsAskedBeforeThePasswordGoesInTheClear) {
  using Answer = RecordingFrontEnd::Answer;
  const struct {
    const char* name;
    Answer answer;
  } rows[] = {{"Yes", Answer::yes}, {"No", Answer::no}, {"NoAnswer", Answer::never}};
  const std::string exchange =
      "CAP REQ :sasl\r\nAUTHENTICATE PLAIN\r\n";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    write_settings("sasl_user=me\nsasl_password=hunter2\n");
    client().sasl_question_ms.store(r.answer == Answer::never ? 300 : 20'000);
    fe->answer_questions(r.answer);
    fe->clear_calls();
    ScriptedServer server;
    use_server(server);
    const std::string where = "127.0.0.1:" + server.port_text();
    const bool yes = r.answer == Answer::yes;
    for (int connection = 1; connection <= (yes ? 2 : 1); ++connection) {
      SCOPED_TRACE(connection);
      // What this connection has received; the question is answered where
      // the user-interface thread would.
      const std::size_t before = server.received().size();
      const auto received_here = [&](const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (server.received().find(text, before) == std::string::npos) {
          if (std::chrono::steady_clock::now() > until) return false;
          fe->deliver();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
      };
      session().last_connect_time.store(0);
      start_reader_thread(session());
      ASSERT_TRUE(received_here(registration)) << server.received();
      server.send(":srv CAP * LS :sasl\r\n:srv CAP * ACK :sasl\r\n");
      ASSERT_TRUE(received_here(exchange)) << server.received();
      server.send("AUTHENTICATE +\r\n");
      const std::string answer = yes ? payload_line : "AUTHENTICATE *\r\nCAP END\r\n";
      ASSERT_TRUE(received_here(exchange + answer)) << server.received();
      server.send(":srv 001 n :Welcome to the test\r\nPING :after\r\n");
      ASSERT_TRUE(received_here("PONG :after\r\n")) << server.received();
      disconnect_from_server(session());
      session().join_readers();
      fe->deliver();
      server.close_client();
    }
    // Asked once, naming the server; only a Yes is kept.
    const auto asks = fe->calls("ask");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_THAT(asks[0].text, HasSubstr(where));
    std::ifstream in("zolvo.ini");
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (yes)
      EXPECT_THAT(file, HasSubstr("sasl_unencrypted_servers=" + where + "\n"));
    else
      EXPECT_THAT(file, Not(HasSubstr("sasl_unencrypted_servers")));
    for (const std::string& line : lines(general())) EXPECT_THAT(line, Not(HasSubstr("hunter2")));
  }
  fe->answer_questions(Answer::no);
  client().sasl_question_ms.store(60'000);
}

// Without an account server-time is asked for with the rest, and a line the
// server dated is stamped with its time whatever the server answered.
// Nothing about the negotiation is shown.
TEST_F(SaslLogin, ServerTimeIsAskedForWithoutALogin) {
  write_settings("");
  setenv("TZ", "UTC", 1);
  tzset();
  settings().timestamps.store(1);
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"Offered",
       {{":srv CAP * LS :multi-prefix server-time sasl\r\n",
         "CAP REQ :multi-prefix server-time\r\n"},
        {":srv CAP n ACK :multi-prefix server-time\r\n", "CAP END\r\n"}}},
      {"Refused",
       {{":srv CAP * LS :server-time\r\n", "CAP REQ :server-time\r\n"},
        {":srv CAP n NAK :server-time\r\n", "CAP END\r\n"}}},
      {"NotOffered",
       {{":srv CAP * LS :multi-prefix\r\n", "CAP REQ :multi-prefix\r\n"},
        {":srv CAP n ACK :multi-prefix\r\n", "CAP END\r\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    use_server(server);
    session().last_connect_time.store(0);
    start_reader_thread(session());
    ASSERT_TRUE(server.wait_for(registration)) << server.received();
    std::string expected = registration;
    for (const Step& step : c.steps) {
      server.send(step.server_sends);
      expected += step.client_answers;
      ASSERT_TRUE(server.wait_for(expected)) << server.received();
    }
    server.send("@time=2026-12-16T08:30:00.000Z :srv NOTICE n :dated line " + std::string(c.name) +
                "\r\nPING :after\r\n");
    ASSERT_TRUE(server.wait_for(expected + "PONG :after\r\n")) << server.received();
    const std::vector<std::string> shown = lines(general());
    EXPECT_THAT(shown, Contains(AllOf(StartsWith("[08:30] "), HasSubstr("dated line " + std::string(c.name)))));
    for (const std::string& line : shown) {
      EXPECT_THAT(line, Not(HasSubstr("CAP")));
      EXPECT_THAT(line, Not(HasSubstr("SASL")));
    }
    disconnect_from_server(session());
    session().join_readers();
    fe->deliver();
  }
  settings().timestamps.store(0);
  unsetenv("TZ");
  tzset();
}

// A server that knows no CAP and registers the client all the same: no
// CAP END, nothing said of a login that was never asked for.
TEST_F(SaslLogin, AServerWithoutCapRegistersAsBefore) {
  write_settings("sasl_user=me\n");
  ScriptedServer server;
  use_server(server);
  start_reader_thread(session());
  ASSERT_TRUE(server.wait_for(registration)) << server.received();
  server.send(":srv 001 n :Welcome to the test\r\nPING :after\r\n");
  ASSERT_TRUE(server.wait_for("PONG :after\r\n")) << server.received();
  EXPECT_EQ(server.received(), registration + "PONG :after\r\n");
  for (const std::string& line : lines(general())) EXPECT_THAT(line, Not(HasSubstr("SASL")));
}

}  // namespace
