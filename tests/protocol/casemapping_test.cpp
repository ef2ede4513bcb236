// Channel names and nicknames compared the way the network compares them,
// in every place that finds one by another spelling: windows, the user's
// own nickname, logs, nick completion and the ignore list. Under the
// RFC's rule (the default, and CASEMAPPING=rfc1459) "[]\" are the
// upper-case forms of "{}|"; under CASEMAPPING=ascii they are other
// letters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/settings.h"
#include "core/client.h"
#include "engine_fixture.h"
#include "protocol/ignore.h"
#include "windows/completion.h"

namespace {

using ::testing::Contains;

class NamesUnderTheCaseMapping : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    connect();
    session().nick.set("me[1]");
    chan_ = open_window("#chan[1]");
    parse(":me[1]!u@h JOIN #chan[1]\r");
    parse(":Bob[x]!u@h JOIN #chan[1]\r");
  }
  std::string file(const std::string& name) {
    std::ifstream in(name);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  Conversation* chan_ = nullptr;
};

TEST_F(NamesUnderTheCaseMapping, AnotherSpellingIsTheSameChannelOrPerson) {
  // A line to the channel spelt otherwise lands in its window, and in its
  // one log.
  settings().log_channel.store(1);
  parse(":Bob[x]!u@h PRIVMSG #CHAN{1} :hello\r");
  EXPECT_EQ(last_line(chan_), "<Bob[x]> hello ");
  EXPECT_NE(file("#chan{1}.log").find("#chan[1]--<Bob[x]> hello"), std::string::npos);
  settings().log_channel.store(0);
  // Completion finds the other party however the prefix is spelt.
  EXPECT_THAT(completion::candidates(session().model, "#CHAN{1}", "bob{", {"Bob[x]"}),
              Contains("Bob[x]"));
  // An ignore entry is the same one spelt otherwise.
  type(general(), "/ignore carol[");
  EXPECT_EQ(check_ignore(session().ignore_list, "CAROL{!u@h", session().model.casemapping()), 1);
  type(general(), "/unignore Carol{");
  EXPECT_EQ(check_ignore(session().ignore_list, "carol[!u@h", session().model.casemapping()), 0);
  // The user's own nickname, spelt otherwise, is the user leaving.
  parse(":ME{1}!u@h PART #chan[1]\r");
  EXPECT_EQ(chan_->membership.load(), Membership::put_out);
}

TEST_F(NamesUnderTheCaseMapping, UnderAsciiTheyAreOtherNames) {
  parse(":srv 005 me[1] CASEMAPPING=ascii :are supported\r");
  EXPECT_EQ(session().conversations.find("#CHAN[1]"), chan_);
  EXPECT_EQ(session().conversations.find("#chan{1}"), nullptr);
  parse(":ME{1}!u@h PART #chan[1]\r");
  EXPECT_NE(chan_->membership.load(), Membership::put_out);
  // Back to the RFC's rule on a server that says so.
  parse(":srv 005 me[1] CASEMAPPING=rfc1459 :are supported\r");
  EXPECT_EQ(session().conversations.find("#chan{1}"), chan_);
}

}  // namespace
