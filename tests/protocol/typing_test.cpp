// Typing notices through the parser on the recording front end: who the
// windows show typing as lines and time go by, that none of it is a line,
// that a flood stays bounded, and the notices the user's own typing sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "core/client.h"
#include "engine_fixture.h"
#include "protocol/parser.h"
#include "protocol/typing.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using Names = std::vector<std::string>;

// The user is in #a with bob, dan and eve, and talks to bob in a private
// window; #quiet has no window.
class TypingLines : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    connect();
    session().model.set_capabilities({"message-tags", "batch"});
    open_window("#a");
    parse(":me!u@h JOIN #a\r");
    for (const char* who : {"bob", "dan", "eve"}) parse(std::string(":") + who + "!u@h JOIN #a\r");
    open_window("bob");
    sent();
    lines_before_ = lines(window("#a")).size() + lines(window("bob")).size();
  }
  Conversation* window(const std::string& name) { return session().conversations.find(name); }
  Names typing(const std::string& name) { return fe->typing(window(name)->window.load()); }
  void wait(long long seconds) {
    zclock::advance(seconds);
    timed_work(session());
    run_queued();
  }
  std::size_t lines_now() { return lines(window("#a")).size() + lines(window("bob")).size(); }
  std::size_t lines_before_ = 0;
};

TEST_F(TypingLines, WhoIsTypingComesAndGoesAsTheSpecSays) {
  struct Step {
    const char* name;
    std::vector<std::string> server;  // lines, then
    long long wait = 0;               // seconds that pass
    Names in_a, with_bob;
  };
  const Step steps[] = {
      {"Active", {"@+typing=active :bob!u@h TAGMSG #a"}, 0, {"bob"}, {}},
      {"Another", {"@+typing=active :dan!u@h TAGMSG #a"}, 0, {"bob", "dan"}, {}},
      {"Private", {"@+typing=active :bob!u@h TAGMSG me"}, 0, {"bob", "dan"}, {"bob"}},
      {"DoneEndsIt", {"@+typing=done :dan!u@h TAGMSG #a"}, 0, {"bob"}, {"bob"}},
      {"TheirMessageEndsIt", {":bob!u@h PRIVMSG #a :hi"}, 0, {}, {"bob"}},
      {"PrivateNoticeEndsIt", {":bob!u@h NOTICE me :psst"}, 0, {}, {}},
      {"OldDraftTagAndPaused",
       {"@+draft/typing=active :eve!u@h TAGMSG #a", "@+typing=paused :dan!u@h TAGMSG #a"},
       0, {"eve", "dan"}, {}},
      {"ActiveRunsOutAfterSixSeconds", {}, 6, {"dan"}, {}},
      {"PausedLastsThirtySeconds", {}, 23, {"dan"}, {}},
      {"PausedRunsOut", {}, 1, {}, {}},
      {"KeptTypingByActive",
       {"@+typing=active :bob!u@h TAGMSG #a"}, 4, {"bob"}, {}},
      {"ActiveAgainRestartsTheTime", {"@+typing=active :bob!u@h TAGMSG #a"}, 4, {"bob"}, {}},
      {"APartEndsIt",
       {"@+typing=active :dan!u@h TAGMSG #a", ":bob!u@h PART #a"}, 0, {"dan"}, {}},
      {"AQuitEndsIt", {"@+typing=active :eve!u@h TAGMSG #a", ":dan!u@h QUIT :bye"}, 0, {"eve"}, {}},
      {"ARenameEndsIt", {":eve!u@h NICK eva"}, 0, {}, {}},
      {"AnotherTagmsgIsAMessage",
       {"@+typing=active :eva!u@h TAGMSG #a", "@+react=x :eva!u@h TAGMSG #a"}, 0, {}, {}},
      {"NotFollowed",
       {"@+typing=active :me!u@h TAGMSG #a", "@+typing=active :zed!u@h TAGMSG #quiet",
        "@+typing=bogus :eva!u@h TAGMSG #a", "BATCH +h chathistory #a",
        "@batch=h;+typing=active :eva!u@h TAGMSG #a", "BATCH -h"},
       0, {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (const std::string& line : step.server) parse(line + "\r");
    if (step.wait) wait(step.wait);
    EXPECT_EQ(typing("#a"), step.in_a);
    EXPECT_EQ(typing("bob"), step.with_bob);
  }
  // None of it is a line.
  for (Conversation* rec : {general(), window("#a"), window("bob")})
    for (const std::string& line : lines(rec)) {
      EXPECT_THAT(line, Not(HasSubstr("TAGMSG")));
      EXPECT_THAT(line, Not(HasSubstr("typing")));
    }
  EXPECT_EQ(sent(), "");
  EXPECT_TRUE(session().typing.typists(session().model.fold("#quiet")).empty());
}

// Hundreds of people typing, each again and again: a bounded list, and
// the window told only when its names change.
TEST_F(TypingLines, AFloodOfNoticesStaysBounded) {
  fe->clear_calls();
  for (int round = 0; round < 5; ++round)
    for (int i = 0; i < 500; ++i)
      parse("@+typing=active :p" + std::to_string(i) + "!u@h TAGMSG #a\r");
  EXPECT_EQ(typing("#a").size(), TypingNotices::max_typists);
  EXPECT_EQ(call_texts("typing").size(), TypingNotices::max_typists);
  wait(TypingNotices::active_seconds);
  EXPECT_THAT(typing("#a"), IsEmpty());
  EXPECT_EQ(call_texts("typing").size(), TypingNotices::max_typists + 1);
  EXPECT_EQ(lines_now(), lines_before_);
}

// A connection that starts again shows nobody typing.
TEST_F(TypingLines, ANewConnectionForgetsWhoWasTyping) {
  parse("@+typing=active :bob!u@h TAGMSG #a\r");
  typing_forget_all(session());
  run_queued();
  EXPECT_THAT(typing("#a"), IsEmpty());
}

// ---- the user's own notices ----

class OwnTyping : public TypingLines {
 protected:
  void edit(Conversation* rec, const std::string& text) {
    typing_input_changed(*rec, text);
    run_queued();
  }
};

TEST_F(OwnTyping, SentOnlyWithTheSettingWhereTheServerPassesTags) {
  struct Row {
    const char* name;
    const char* settings;
    std::set<std::string> caps;
    const char* where;
    std::string sent;
  } rows[] = {
      {"OffByDefault", "", {"message-tags"}, "#a", ""},
      {"Channel", "send_typing=yes\n", {"message-tags"}, "#a", "@+typing=active TAGMSG #a\r\n"},
      {"Private", "send_typing=yes\n", {"message-tags"}, "bob", "@+typing=active TAGMSG bob\r\n"},
      {"NoMessageTags", "send_typing=yes\n", {"batch"}, "#a", ""},
      {"GeneralWindow", "send_typing=yes\n", {"message-tags"}, "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    write_settings(r.settings);
    session().model.set_capabilities(r.caps);
    session().typing.clear();
    edit(*r.where ? window(r.where) : general(), "hel");
    EXPECT_EQ(sent(), r.sent);
  }
}

TEST_F(OwnTyping, PacedAndEndedAsTheSpecSays) {
  write_settings("send_typing=yes\n");
  Conversation* a = window("#a");
  const struct {
    const char* name;
    const char* typed;  // the input line now; "\n" presses Enter on it
    long long wait;     // seconds that pass first
    std::string sent;
  } steps[] = {
      {"FirstKey", "h", 0, "@+typing=active TAGMSG #a\r\n"},
      {"MoreKeysSoonAfter", "hel", 1, ""},
      {"ThreeSecondsOn", "hello", 2, "@+typing=active TAGMSG #a\r\n"},
      {"ClearedTooSoonWaits", "", 1, ""},
      {"ThenGoes", nullptr, 2, "@+typing=done TAGMSG #a\r\n"},
      {"TypingAgain", "again", 3, "@+typing=active TAGMSG #a\r\n"},
      {"SentAsAMessage", "again\n", 0, "PRIVMSG #a :again\r\n"},
      {"NoDoneAfterTheMessage", nullptr, 5, ""},
      {"ACommandIsNotAMessageBeingWritten", "/whois bob", 3, ""},
      {"AnActionIs", "/me waves", 0, "@+typing=active TAGMSG #a\r\n"},
      {"TurnedIntoACommand", "/join #b", 3, "@+typing=done TAGMSG #a\r\n"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.wait) wait(step.wait);
    if (step.typed) {
      const std::string typed = step.typed;
      if (!typed.empty() && typed.back() == '\n')
        type(a, typed.substr(0, typed.size() - 1));
      else
        edit(a, typed);
    }
    EXPECT_EQ(sent(), step.sent);
  }
}

// Typing to someone who has gone, or in a channel that takes no lines
// from the user: the server's refusals of the notices are no lines, and
// no more notices go there until the user sends a message, whose own
// refusal is shown.
TEST_F(OwnTyping, ARefusedNoticeIsNotShownAndNotSentAgain) {
  write_settings("send_typing=yes\n");
  const struct {
    const char* where;
    std::string refusal;
  } rows[] = {{"bob", ":srv 401 me bob :No such nick/channel"},
              {"#a", ":srv 404 me #a :Cannot send to channel"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.where);
    Conversation* rec = window(r.where);
    const std::size_t shown = lines(rec).size() + lines(general()).size();
    edit(rec, "hi");
    EXPECT_EQ(sent(), std::string("@+typing=active TAGMSG ") + r.where + "\r\n");
    parse(r.refusal + "\r");
    EXPECT_EQ(lines(rec).size() + lines(general()).size(), shown);
    wait(3);
    edit(rec, "hi there");
    EXPECT_EQ(sent(), "");
    type(rec, "hi there");
    EXPECT_EQ(sent(), std::string("PRIVMSG ") + r.where + " :hi there\r\n");
    const std::size_t echoed = lines(rec).size() + lines(general()).size();
    parse(r.refusal + "\r");
    EXPECT_GT(lines(rec).size() + lines(general()).size(), echoed);
    wait(3);
    edit(rec, "again");
    EXPECT_EQ(sent(), std::string("@+typing=active TAGMSG ") + r.where + "\r\n");
  }
}

}  // namespace
