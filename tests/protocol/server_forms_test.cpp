// The same event in each form real servers send it: with and without the
// colon of the trailing parameter, with an IRCv3 tag section, a one-word
// trailing text without its colon. Every form must show the same text in the
// same window, tell the "Who is here" lists the same membership changes and
// send the same answer as the form ngircd sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/client.h"
#include "engine_fixture.h"
#include "windows/registry.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Outcome {
  std::vector<std::string> general, chan;  // lines added to each window
  std::vector<std::string> who;             // membership changes told to the lists
  std::string sent;                         // bytes sent back
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "general {";
  for (const auto& l : o.general) *os << '"' << l << "\" ";
  *os << "} #chan {";
  for (const auto& l : o.chan) *os << '"' << l << "\" ";
  *os << "} who {";
  for (const auto& l : o.who) *os << l << ' ';
  *os << "} sent \"" << o.sent << '"';
}

struct FormCase {
  const char* name;
  std::string ngircd;               // the form ngircd sends
  std::vector<std::string> others;  // the same event as other servers send it
  Outcome expected;                 // what the ngircd form gives
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class ServerForms : public EngineFixture, public ::testing::WithParamInterface<FormCase> {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    connect();
    session().last_ison_time.store(start_time);  // no notify query
    chan_ = open_window("#chan");
  }

  Outcome run(const std::string& line) {
    fe->clear_calls();
    const std::size_t general_before = lines(general()).size();
    const std::size_t chan_before = lines(chan_).size();
    parse(line);
    Outcome o;
    std::vector<std::string> g = lines(general()), c = lines(chan_);
    o.general.assign(g.begin() + long(general_before), g.end());
    o.chan.assign(c.begin() + long(chan_before), c.end());
    // A change for #chan's window, or for every channel.
    for (const RecordingFrontEnd::Call& call : fe->calls())
      if ((call.what == "nick" && call.window == chan_->hwnd.load()) ||
          call.what == "nick_everywhere")
        o.who.push_back(call.text);
    o.sent = sent();
    return o;
  }

  nick_corr* chan_ = nullptr;
};

TEST_P(ServerForms, EveryFormActsAsTheNgircdForm) {
  const FormCase& c = GetParam();
  const Outcome baseline = run(c.ngircd);
  EXPECT_EQ(baseline, c.expected) << c.ngircd;
  for (const std::string& form : c.others) EXPECT_EQ(run(form), baseline) << form;
}

const std::vector<std::string> no_change{};
const std::string tags = "@time=2026-12-16T12:00:00.000Z;msgid=a\\sb;account=x ";

Outcome in_chan(std::string line, std::vector<std::string> who = no_change) {
  return {{}, {std::move(line)}, std::move(who), ""};
}
Outcome in_general(std::string line, std::vector<std::string> who = no_change) {
  return {{std::move(line)}, {}, std::move(who), ""};
}

INSTANTIATE_TEST_SUITE_P(
    Events, ServerForms,
    ::testing::Values(
        FormCase{"Join",
                 ":dave!u@h JOIN :#chan\r",
                 {":dave!u@h JOIN #chan\r", tags + ":dave!u@h JOIN #chan\r",
                  ":dave!u@h JOIN #chan dave :Dave Real\r"},  // extended-join
                 in_chan("*** dave is joining channel #chan ***",
                         {"add dave"})},
        FormCase{"PartWithoutReason",
                 ":bob!u@h PART #chan\r",
                 {":bob!u@h PART :#chan\r", tags + ":bob!u@h PART #chan\r"},
                 in_chan("*** bob is leaving channel #chan ***", {"remove bob"})},
        FormCase{"PartWithReason",
                 ":bob!u@h PART #chan :see you\r",
                 {tags + ":bob!u@h PART #chan :see you\r"},
                 in_chan("*** bob is leaving channel #chan ***", {"remove bob"})},
        FormCase{"PartWithOneWordReason",
                 ":bob!u@h PART #chan :bye\r",
                 {":bob!u@h PART #chan bye\r"},
                 in_chan("*** bob is leaving channel #chan ***", {"remove bob"})},
        FormCase{"ChannelLine",
                 ":bob!u@h PRIVMSG #chan :hello\r",
                 {":bob!u@h PRIVMSG #chan hello\r", tags + ":bob!u@h PRIVMSG #chan :hello\r",
                  ":bob!u@h PRIVMSG  #chan   :hello\r"},
                 in_chan("<bob> hello ")},
        FormCase{"PrivateLine",
                 ":bob!u@h PRIVMSG me :hi\r",
                 {":bob!u@h PRIVMSG me hi\r", tags + ":bob!u@h PRIVMSG me :hi\r"},
                 in_general("*bob* hi ")},
        FormCase{"ServerNotice",
                 ":srv NOTICE me :hi\r",
                 {":srv NOTICE me hi\r", tags + ":srv NOTICE me :hi\r"},
                 in_general("**** hi ")},
        FormCase{"NickChange",
                 ":bob!u@h NICK :robert\r",
                 {":bob!u@h NICK robert\r", tags + ":bob!u@h NICK :robert\r"},
                 in_general("*** bob changed nickname to robert ***", {"rename bob robert"})},
        FormCase{"Quit",
                 ":bob!u@h QUIT :gone\r",
                 {":bob!u@h QUIT gone\r", tags + ":bob!u@h QUIT :gone\r"},
                 in_general("*** bob has left :gone  ***", {"remove bob"})},
        FormCase{"Topic",
                 ":bob!u@h TOPIC #chan :news\r",
                 {":bob!u@h TOPIC #chan news\r", tags + ":bob!u@h TOPIC #chan :news\r"},
                 in_chan("*** bob changed topic to news  ***")},
        FormCase{"Kick",
                 ":op!u@h KICK #chan bob :flood\r",
                 {":op!u@h KICK #chan bob flood\r", tags + ":op!u@h KICK #chan bob :flood\r"},
                 in_chan("<op> KICK bob :flood ")},
        FormCase{"Mode",
                 ":op!u@h MODE #chan +o bob\r",
                 {":op!u@h MODE #chan +o :bob\r", tags + ":op!u@h MODE #chan +o bob\r"},
                 in_chan("*** op sets mode +o bob ")},
        FormCase{"Invite",
                 ":bob!u@h INVITE me :#chan\r",
                 {":bob!u@h INVITE me #chan\r"},
                 in_general("**bob** You are invited to #chan ")},
        FormCase{"Ping",
                 "PING :srv.example\r",
                 {"PING srv.example\r", tags + "PING :srv.example\r",
                  ":srv.example PING :srv.example\r"},
                 {{}, {}, no_change, "PONG :srv.example\r\n"}},
        FormCase{"Welcome",
                 ":srv 001 me :Welcome to the network me\r",
                 {tags + ":srv 001 me :Welcome to the network me\r"},
                 in_general("<> Welcome to the network me ")},
        FormCase{"Names",
                 ":srv 353 me = #chan :bob @carol\r",
                 {tags + ":srv 353 me = #chan :bob @carol\r"},
                 in_chan("***Users on #chan = bob @carol ")},
        FormCase{"TopicReply",
                 ":srv 332 me #chan :news\r",
                 {":srv 332 me #chan news\r"},
                 in_chan("news ")},
        FormCase{"WhoisChannels",
                 ":srv 319 me bob :#chan\r",
                 {":srv 319 me bob #chan\r"},
                 in_general("<bob> is on channels #chan")},
        FormCase{"ChannelModes",
                 ":srv 324 me #chan +nt\r",
                 {":srv 324 me #chan :+nt\r"},
                 in_chan("+nt ")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
