#pragma once
// The same event in each form real servers send it: with and without the
// colon of the trailing parameter, with an IRCv3 tag section, a one-word
// trailing text without its colon. Every form must show the same text in the
// same window, do the same to the "Who is here" lists and send the same
// answer as the form ngircd sends. The cases and what the ngircd form gives
// are here; a suite reads the outcome of a line through its own front end
// (protocol/ and windows/ server_forms_test.cpp).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/client.h"
#include "windows/registry.h"

namespace server_forms {

// What one line did, as a suite read it.
struct Outcome {
  std::vector<std::string> general, chan;  // lines added to each window
  std::vector<std::string> who;             // #chan's membership, as the suite reads it
  std::string sent;                         // bytes sent back
  bool operator==(const Outcome&) const = default;
};

inline void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "general {";
  for (const auto& l : o.general) *os << '"' << l << "\" ";
  *os << "} #chan {";
  for (const auto& l : o.chan) *os << '"' << l << "\" ";
  *os << "} who {";
  for (const auto& l : o.who) *os << l << ' ';
  *os << "} sent \"" << o.sent << '"';
}

// The people in #chan before each form, as its "Who is here" list shows them.
// As the list shows them, the user among them: highest mark first, then by
// nickname.
inline const std::vector<std::string> listed_before{"bob", "bobby", "carol", "me"};

// What the ngircd form gives.
struct Expected {
  std::vector<std::string> general, chan;  // lines added to each window
  std::vector<std::string> told;           // membership changes told to the lists
  std::vector<std::string> listed;         // #chan's list after it, from listed_before
  std::string sent;                        // bytes sent back

  // The outcome with `who` read as the changes told to the lists.
  Outcome as_told() const { return {general, chan, told, sent}; }
  // The outcome with `who` read as the list's items after the line.
  Outcome as_listed() const { return {general, chan, listed, sent}; }
};

struct FormCase {
  const char* name;
  std::string ngircd;               // the form ngircd sends
  std::vector<std::string> others;  // the same event as other servers send it
  Expected expected;
};

inline void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

inline Expected in_chan(std::string line, std::vector<std::string> told = {},
                        std::vector<std::string> listed = listed_before) {
  return {{}, {std::move(line)}, std::move(told), std::move(listed), ""};
}
inline Expected in_general(std::string line, std::vector<std::string> told = {},
                           std::vector<std::string> listed = listed_before) {
  return {{std::move(line)}, {}, std::move(told), std::move(listed), ""};
}

inline const std::string tags = "@time=2026-12-16T12:00:00.000Z;msgid=a\\sb;account=x ";

inline const std::vector<FormCase>& cases() {
  static const std::vector<FormCase> all{
      {"Join",
       ":dave!u@h JOIN :#chan\r",
       {":dave!u@h JOIN #chan\r", tags + ":dave!u@h JOIN #chan\r",
        ":dave!u@h JOIN #chan dave :Dave Real\r"},  // extended-join
       in_chan("*** dave is joining channel #chan ***", {"add dave"},
               {"bob", "bobby", "carol", "dave", "me"})},
      {"PartWithoutReason",
       ":bob!u@h PART #chan\r",
       {":bob!u@h PART :#chan\r", tags + ":bob!u@h PART #chan\r"},
       in_chan("*** bob is leaving channel #chan ***", {"remove bob"}, {"bobby", "carol", "me"})},
      {"PartWithReason",
       ":bob!u@h PART #chan :see you\r",
       {tags + ":bob!u@h PART #chan :see you\r"},
       in_chan("*** bob is leaving channel #chan (see you) ***", {"remove bob"}, {"bobby", "carol", "me"})},
      {"PartWithOneWordReason",
       ":bob!u@h PART #chan :bye\r",
       {":bob!u@h PART #chan bye\r"},
       in_chan("*** bob is leaving channel #chan (bye) ***", {"remove bob"}, {"bobby", "carol", "me"})},
      {"ChannelLine",
       ":bob!u@h PRIVMSG #chan :hello\r",
       {":bob!u@h PRIVMSG #chan hello\r", tags + ":bob!u@h PRIVMSG #chan :hello\r",
        ":bob!u@h PRIVMSG  #chan   :hello\r"},
       in_chan("<bob> hello ")},
      {"PrivateLine",
       ":bob!u@h PRIVMSG me :hi\r",
       {":bob!u@h PRIVMSG me hi\r", tags + ":bob!u@h PRIVMSG me :hi\r"},
       in_general("*bob* hi ")},
      {"ServerNotice",
       ":srv NOTICE me :hi\r",
       {":srv NOTICE me hi\r", tags + ":srv NOTICE me :hi\r"},
       in_general("**** hi ")},
      {"NickChange",
       ":bob!u@h NICK :robert\r",
       {":bob!u@h NICK robert\r", tags + ":bob!u@h NICK :robert\r"},
       // Shown where the person is known to be, too.
       {{"*** bob changed nickname to robert ***"}, {"*** bob changed nickname to robert ***"},
        {"rename bob robert"}, {"bobby", "carol", "me", "robert"}, ""}},
      {"Quit",
       ":bob!u@h QUIT :gone\r",
       {":bob!u@h QUIT gone\r", tags + ":bob!u@h QUIT :gone\r"},
       {{"*** bob has left (gone) ***"}, {"*** bob has left (gone) ***"}, {"remove bob"},
        {"bobby", "carol", "me"}, ""}},
      {"Topic",
       ":bob!u@h TOPIC #chan :news\r",
       {":bob!u@h TOPIC #chan news\r", tags + ":bob!u@h TOPIC #chan :news\r"},
       in_chan("*** bob changed topic to news ***")},
      {"Kick",
       ":op!u@h KICK #chan bob :flood\r",
       {":op!u@h KICK #chan bob flood\r", tags + ":op!u@h KICK #chan bob :flood\r"},
       in_chan("*** bob was kicked from #chan by op (flood) ***", {"remove bob"}, {"bobby", "carol", "me"})},
      {"Mode",
       ":op!u@h MODE #chan +o bob\r",
       {":op!u@h MODE #chan +o :bob\r", tags + ":op!u@h MODE #chan +o bob\r"},
       in_chan("*** op sets mode +o bob ", {}, {"@bob", "bobby", "carol", "me"})},
      {"Invite",
       ":bob!u@h INVITE me :#chan\r",
       {":bob!u@h INVITE me #chan\r"},
       in_general("**bob** You are invited to #chan ")},
      {"Ping",
       "PING :srv.example\r",
       {"PING srv.example\r", tags + "PING :srv.example\r", ":srv.example PING :srv.example\r"},
       {{}, {}, {}, listed_before, "PONG :srv.example\r\n"}},
      {"Welcome",
       ":srv 001 me :Welcome to the network me\r",
       {tags + ":srv 001 me :Welcome to the network me\r"},
       in_general("<srv> Welcome to the network me ")},
      {"Names",
       ":srv 353 me = #chan :bob @carol\r",
       {tags + ":srv 353 me = #chan :bob @carol\r"},
       in_chan("*** Users on #chan = bob @carol ")},
      {"TopicReply",
       ":srv 332 me #chan :news\r",
       {":srv 332 me #chan news\r"},
       in_chan("news ")},
      {"WhoisChannels",
       ":srv 319 me bob :#chan\r",
       {":srv 319 me bob #chan\r"},
       in_general("<bob> is on channels #chan")},
      {"ChannelModes",
       ":srv 324 me #chan +nt\r",
       {":srv 324 me #chan :+nt\r"},
       in_chan("*** #chan has modes +nt: no messages from outside, only operators set the topic")},
  };
  return all;
}

// The test name of a case: its own name.
inline std::string case_name(const ::testing::TestParamInfo<FormCase>& info) {
  return info.param.name;
}

// The cases on a suite's EngineFixture: connected, with #chan open. The
// suite says how #chan's lists are set before a line and read after it.
template <class Fixture>
class ServerFormsOn : public Fixture, public ::testing::WithParamInterface<FormCase> {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    this->connect();
    session().last_ison_time.store(Fixture::start_time);  // no notify query
    chan_ = this->open_window("#chan");
  }

  // Sets #chan's lists up for the next line: each form meets the same.
  virtual void before_line() = 0;
  // What the line did to #chan's membership, as the suite reads it.
  virtual std::vector<std::string> who() = 0;

  Outcome run(const std::string& line) {
    // #chan holds the same people before each form, the user among them.
    session().model.set_own_nick("me");
    session().model.part("#chan", "me");
    session().model.join("#chan", "me");
    session().model.names("#chan", listed_before);
    session().model.names_end("#chan");
    before_line();
    const std::size_t general_before = this->lines(this->general()).size();
    const std::size_t chan_before = this->lines(chan_).size();
    this->parse(line);
    Outcome o;
    std::vector<std::string> g = this->lines(this->general()), c = this->lines(chan_);
    o.general.assign(g.begin() + long(general_before), g.end());
    o.chan.assign(c.begin() + long(chan_before), c.end());
    o.who = who();
    o.sent = this->sent();
    return o;
  }

  Conversation* chan_ = nullptr;
};

}  // namespace server_forms
