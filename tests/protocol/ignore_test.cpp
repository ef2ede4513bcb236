// The ignore list: how long a nickname stays silenced, renewal, and the
// listing.
#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class IgnoreTest : public EngineFixture {
 protected:
  // A line from `nick` into #chan; true when it was shown.
  // `who` is a nickname (sent as nick!u@h) or a whole source.
  bool passes(const std::string& who) {
    const std::size_t before = lines(chan_).size();
    const std::string source = who.find_first_of("!@") == std::string::npos ? who + "!u@h" : who;
    parse(":" + source + " PRIVMSG #chan :hello\r");
    return lines(chan_).size() > before;
  }
  std::vector<std::string> listed() {
    const std::size_t before = lines(general()).size();
    type(general(), "/IGNORE");
    std::vector<std::string> all = lines(general());
    return {all.begin() + long(before), all.end()};
  }
  void SetUp() override {
    EngineFixture::SetUp();
    chan_ = open_window("#chan");
  }
  Conversation* chan_ = nullptr;
};

// Expiry counts whole seconds from the command: at the limit the nickname
// is still ignored, one second later its first line passes and ends it.
TEST_F(IgnoreTest, ExpiresAfterItsSeconds) {
  for (int seconds : {60, 1}) {
    SCOPED_TRACE(seconds);
    zclock::set_fake(start_time);
    type(general(), "/IGNORE bob " + std::to_string(seconds));
    EXPECT_EQ(last_line(general()), "Ignoring bob for " + std::to_string(seconds) + " seconds");
    zclock::advance(seconds);
    EXPECT_FALSE(passes("bob"));
    zclock::advance(1);
    EXPECT_TRUE(passes("bob"));
    EXPECT_THAT(listed(), ElementsAre("Nobody is ignored"));
  }
}

// Without a time the nickname stays ignored until /UNIGNORE.
TEST_F(IgnoreTest, WithoutATimeItLastsUntilUnignore) {
  type(general(), "/IGNORE bob");
  EXPECT_EQ(last_line(general()), "Ignoring bob until /unignore");
  zclock::advance(10LL * 365 * 24 * 3600);
  EXPECT_FALSE(passes("bob"));
  EXPECT_THAT(listed(), ElementsAre("Ignoring bob until /unignore"));
  type(general(), "/UNIGNORE BOB");
  EXPECT_EQ(last_line(general()), "No longer ignoring BOB");
  EXPECT_TRUE(passes("bob"));
  type(general(), "/unignore bob");
  EXPECT_EQ(last_line(general()), "bob is not ignored");
}

// A time that is no positive number of seconds is refused, not read as 0.
TEST_F(IgnoreTest, ATimeThatIsNoNumberOfSecondsIsRefused) {
  for (const char* time : {"-5", "0", "soon", "10s"}) {
    SCOPED_TRACE(time);
    type(general(), std::string("/IGNORE bob ") + time);
    EXPECT_EQ(last_line(general()), "Use syntax  /ignore [nick|mask [seconds]]");
    EXPECT_TRUE(passes("bob"));
  }
  EXPECT_THAT(listed(), ElementsAre("Nobody is ignored"));
}

TEST_F(IgnoreTest, MatchesTheNicknameInAnyCaseAndNothingElse) {
  type(general(), "/IGNORE Bob 60");
  EXPECT_FALSE(passes("BOB"));
  EXPECT_FALSE(passes("bob"));
  EXPECT_TRUE(passes("bobby"));
  EXPECT_TRUE(passes("carol"));
}

// Masks match the whole source, a word without "!" or "@" the nickname
// alone; both under the network's casemapping (rfc1459 until 005 says).
TEST_F(IgnoreTest, MasksMatchTheWholeSourceAndNicknamesTheNickname) {
  struct {
    const char* entry;
    const char* sender;
    bool ignored;
  } cases[] = {
      {"*!*@*.spam.example", "bob!u@x.spam.example", true},
      {"*!*@*.spam.example", "bob!u@spam.example.org", false},
      {"bob!*@*", "BOB!x@y", true},
      {"bob!*@*", "bobby!x@y", false},
      {"*!~evil@*", "anyone!~evil@h", true},
      {"*!~evil@*", "anyone!good@h", false},
      {"b?b", "bib!u@h", true},
      {"b?b", "bb!u@h", false},
      // A bare nickname does not look at the host, even one like it.
      {"h", "bob!u@h", false},
      {"nick[a]", "NICK{A}!u@h", true},
      // A source without a user is still a person.
      {"*!*@h.example", "bob@h.example", true},
      {"bob", "bob@h.example", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " / " + c.sender);
    type(general(), std::string("/IGNORE ") + c.entry + " 60");
    EXPECT_EQ(!passes(c.sender), c.ignored);
    clear_ignore_list(session().ignore_list);
  }
}

TEST_F(IgnoreTest, AddingAgainRenewsTheOneEntry) {
  type(general(), "/IGNORE bob 10");
  zclock::advance(8);
  type(general(), "/IGNORE BOB 60");
  zclock::advance(50);
  EXPECT_FALSE(passes("bob"));
  EXPECT_THAT(listed(), ElementsAre("Ignoring bob for 10 more seconds"));
}

// The list keeps the order entries were first added in, each with the time
// it has left; entries run out are gone from it.
TEST_F(IgnoreTest, ListShowsWhatIsLeftInTheOrderFirstAdded) {
  type(general(), "/IGNORE carol 5");
  type(general(), "/IGNORE bob 60");
  type(general(), "/IGNORE dave");
  type(general(), "/IGNORE carol 70");
  zclock::advance(20);
  EXPECT_THAT(listed(), ElementsAre("Ignoring carol for 50 more seconds",
                                    "Ignoring bob for 40 more seconds",
                                    "Ignoring dave until /unignore"));
  zclock::advance(41);
  EXPECT_THAT(listed(), ElementsAre("Ignoring carol for 9 more seconds",
                                    "Ignoring dave until /unignore"));
}

TEST_F(IgnoreTest, RequestsOfAnIgnoredNicknameAreNotAnswered) {
  connect();
  type(general(), "/IGNORE bob 60");
  parse(":bob!u@h PRIVMSG me :\x01PING 1\x01\r");
  parse(":carol!u@h PRIVMSG me :\x01PING 1\x01\r");
  EXPECT_EQ(sent(), "NOTICE carol :\x01PING 1\x01 \r\n");
}

TEST_F(IgnoreTest, LongNicknamesAreKeptTo31Characters) {
  const std::string nick31(31, 'n');
  type(general(), "/IGNORE " + nick31 + "xyz 60");
  EXPECT_FALSE(passes(nick31));
  EXPECT_THAT(listed(), ElementsAre("Ignoring " + nick31 + " for 60 more seconds"));
}

// A mask names a host, which may be far longer than a nickname.
TEST_F(IgnoreTest, MasksKeepTheirHostWhole) {
  const std::string mask = "*!*@" + std::string(60, 'h') + ".example.net";
  type(general(), "/IGNORE " + mask + " 60");
  EXPECT_FALSE(passes("bob!u@" + std::string(60, 'h') + ".example.net"));
  EXPECT_THAT(listed(), ElementsAre("Ignoring " + mask + " for 60 more seconds"));
}

}  // namespace
