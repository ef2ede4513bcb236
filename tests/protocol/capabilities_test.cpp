// What the lines of the IRCv3 capabilities show, and where, through the
// parser on the recording front end: a table of server lines and the lines
// each window gains. The model's side follows the table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "config/settings.h"
#include "core/client.h"
#include "protocol/chat_history.h"
#include "protocol/connection.h"
#include "protocol/parser.h"
#include "protocol/ircv3.h"
#include "engine_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The user is in #a and #b with bob and dan (both windows open), in #c
// alone, and talks to bob in a private window, on a server that echoes
// the user's lines and labels replies. Two commands were typed (in #c and
// in the general window), a line said in #a and an action in bob's window.
class CapabilityLines : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    connect();
    session().model.set_capabilities({"echo-message", "labeled-response", "batch"});
    for (const char* channel : {"#a", "#b", "#c"}) {
      open_window(channel);
      parse(std::string(":me!u@h JOIN ") + channel + "\r");
    }
    for (const char* line : {":bob!u@h JOIN #a", ":bob!u@h JOIN #b", ":dan!d@h JOIN #a"})
      parse(std::string(line) + "\r");
    open_window("bob");
    type(window("#c"), "/WHOIS bob");
    type(general(), "/FOO");
    type(window("#a"), "hello all");
    type(window("bob"), "/me waves");
    EXPECT_EQ(sent(),
              "@label=z1 WHOIS bob\r\n@label=z2 FOO\r\nPRIVMSG #a :hello all\r\n"
              "PRIVMSG bob :\x01" "ACTION waves\x01\r\n");
    // Long enough ago that only labels tie replies to where they were asked.
    zclock::advance(120);
    for (const char* name : {"", "#a", "#b", "#c", "bob"}) before_[name] = lines(window(name)).size();
  }
  Conversation* window(const std::string& name) {
    return name.empty() ? general() : session().conversations.find(name);
  }
  // The lines a window gained since the set-up.
  std::vector<std::string> gained(const std::string& name) {
    std::vector<std::string> l = lines(window(name));
    return std::vector<std::string>(l.begin() + before_[name], l.end());
  }
  std::map<std::string, std::size_t> before_;
};

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores. The server's lines are written without their final \r,
// which the test adds.
struct CapabilityCase {
  const char* name;
  std::vector<std::string> server;
  // Each window's new lines; windows not named gain none.
  std::map<std::string, std::vector<std::string>> shown;
};

// googletest finds this function through the type's namespace and prints the row by its name;
// without it a failure would dump the struct as raw bytes.
void PrintTo(const CapabilityCase& c, std::ostream* os) { *os << c.name; }

class CapabilityTable : public CapabilityLines,
                        public ::testing::WithParamInterface<CapabilityCase> {};

TEST_P(CapabilityTable, EachWindowShowsWhatAPersonExpects) {
  // History lines carry their dates, read here in UTC.
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  for (const std::string& line : GetParam().server) parse(line + "\r");
  for (const char* name : {"", "#a", "#b", "#c", "bob"}) {
    SCOPED_TRACE(*name ? name : "general window");
    auto it = GetParam().shown.find(name);
    // A window the row does not name must gain nothing, so a line that lands in the wrong window
    // is caught there too.
    const std::vector<std::string> expected =
        it == GetParam().shown.end() ? std::vector<std::string>() : it->second;
    // A failed EXPECT does not leave the function, so the other windows are still compared and TZ
    // is unset again at the end.
    EXPECT_EQ(gained(name), expected);
  }
  // This holds for the CTCP rows as well: an echo of the user's own VERSION or PING, and a VERSION
  // request replayed from history, must draw no reply.
  EXPECT_EQ(sent(), "");  // nothing here is answered
  ::unsetenv("TZ");
  ::tzset();
}

// Builds a split of people named p0, p1 and so on, all in #c. There must be at least one, because
// substr(1), which drops the leading space, throws on an empty string. With 25 people the line
// shown names p0 to p19 and ends in "and 5 more".
std::vector<std::string> netsplit_of(int people) {
  std::string names;
  for (int i = 0; i < people; ++i) names += " p" + std::to_string(i);
  // A QUIT names no channel, so the names reply has to come first: it puts these people in #c,
  // which is how the split can be shown there.
  std::vector<std::string> lines{":srv 353 me = #c :" + names.substr(1), ":srv 366 me #c :End",
                                 "BATCH +big netsplit hub.example leaf.example"};
  for (int i = 0; i < people; ++i)
    lines.push_back("@batch=big :p" + std::to_string(i) + "!u@h QUIT :hub.example leaf.example");
  lines.push_back("BATCH -big");
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CapabilityTable,
    ::testing::Values(
        CapabilityCase{"PeoplesDetailsAreNoLines",
                       {":bob!u@h AWAY :lunch", ":bob!u@h AWAY", ":bob!u@h ACCOUNT bobby",
                        ":bob!u@h CHGHOST nu new.host", ":bob!u@h SETNAME :Robert B",
                        "@+typing=active :bob!u@h TAGMSG #a", "@+typing=active :bob!u@h TAGMSG me",
                        "@label=z1 :srv ACK"},
                       {}},
        CapabilityCase{"ExtendedJoinIsAnOrdinaryJoin",
                       {":carol!c@h JOIN #a carol_acct :Carol C"},
                       {{"#a", {"*** carol is joining channel #a ***"}}}},
        CapabilityCase{"OwnLinesEchoedOnceOthersOfTheAccountShown",
                       {":me!u@h PRIVMSG #a :hello all", ":me!u@h PRIVMSG bob :\x01" "ACTION waves\x01",
                        ":me!u@h PRIVMSG #a :from my phone", ":me!u@h PRIVMSG bob :psst",
                        ":me!u@h PRIVMSG bob :\x01VERSION\x01", ":me!u@h NOTICE bob :\x01PING 1\x01",
                        ":me!u@h PRIVMSG #a :hello all"},
                       {{"#a", {"<me> from my phone", "<me> hello all"}}, {"bob", {"<me> psst"}}}},
        CapabilityCase{"InvitationsForOthersAreChannelNews",
                       {":bob!u@h INVITE carol #a", ":bob!u@h INVITE me :#x"},
                       {{"#a", {"*** bob invited carol to #a ***"}},
                        {"", {"**bob** You are invited to #x "}}}},
        CapabilityCase{"StandardRepliesNameTheirKindAndCommand",
                       {":srv FAIL JOIN CHANNEL_FULL #full :Cannot join #full, it is full",
                        ":srv NOTE TOPIC TOPIC_NOTE #b :The topic is long",
                        "@label=z1 :srv WARN WHO SLOW :Replies may be slow",
                        ":srv FAIL * UNKNOWN_ERROR :Something went wrong"},
                       {{"", {"Failure: JOIN: Cannot join #full, it is full",
                              "Failure: *: Something went wrong"}},
                        {"#b", {"Note: TOPIC: The topic is long"}},
                        {"#c", {"Warning: WHO: Replies may be slow"}}}},
        CapabilityCase{"NetsplitAndNetjoinAreOneLinePerChannel",
                       {"BATCH +s netsplit hub.example leaf.example",
                        "@batch=s :bob!u@h QUIT :hub.example leaf.example",
                        "@batch=s :dan!d@h QUIT :hub.example leaf.example", "BATCH -s",
                        "BATCH +j netjoin hub.example leaf.example", "@batch=j :bob!u@h JOIN #a",
                        "@batch=j :bob!u@h JOIN #b", "@batch=j :dan!d@h JOIN #a", "BATCH -j"},
                       {{"#a",
                         {"*** Netsplit (hub.example leaf.example): bob, dan left #a ***",
                          "*** Netjoin (hub.example leaf.example): bob, dan came back to #a ***"}},
                        {"#b",
                         {"*** Netsplit (hub.example leaf.example): bob left #b ***",
                          "*** Netjoin (hub.example leaf.example): bob came back to #b ***"}}}},
        CapabilityCase{"ANetsplitNamesTwentyAndCountsTheRest",
                       netsplit_of(25),
                       {{"#c",
                         {"*** Users on #c = p0 p1 p2 p3 p4 p5 p6 p7 p8 p9 p10 p11 p12 p13 p14 p15 "
                          "p16 p17 p18 p19 p20 p21 p22 p23 p24 ",
                          "*** Netsplit (hub.example leaf.example): p0, p1, p2, p3, p4, p5, p6, p7, "
                          "p8, p9, p10, p11, p12, p13, p14, p15, p16, p17, p18, p19 and 5 more "
                          "left #c ***"}}}},
        CapabilityCase{"OtherBatchesShowTheirLinesAndNoMarkers",
                       {"BATCH +x example.com/other", "@batch=x :bob!u@h PRIVMSG #a :inside",
                        "BATCH -x", "BATCH -never-opened"},
                       {{"#a", {"<bob> inside "}}}},
        CapabilityCase{"LabeledRepliesGoWhereTheCommandWasTyped",
                       {"@label=z1 :srv 311 me bob u h * :Bob B",
                        "@label=z1 BATCH +w labeled-response",
                        "@batch=w :srv 312 me bob irc.example :Test server",
                        "@batch=w :srv 330 me bob bobby :is logged in as", "BATCH -w",
                        "@label=z2 :srv 421 me FOO :Unknown command",
                        "@label=z9 :srv 313 me bob :is an IRC operator"},
                       {{"#c",
                         {"<bob> is u@h Bob B ", "<bob> is on server irc.example (Test server)",
                          "<bob> is logged in as bobby"}},
                        {"", {"<srv> FOO Unknown command ", "<bob> is an IRC operator"}}}},
        CapabilityCase{"HistoryWithItsDatesAndNoDuplicates",
                       {"@msgid=live1 :bob!u@h PRIVMSG #a :live line",
                        "BATCH +h chathistory #a",
                        "@batch=h;time=2026-12-17T10:00:00.000Z;msgid=old1 :bob!u@h PRIVMSG #a "
                        ":from yesterday",
                        "@batch=h;time=2026-12-17T10:01:00.000Z;msgid=old2 :me!u@h PRIVMSG #a "
                        ":my old line",
                        "@batch=h;time=2026-12-17T10:02:00.000Z;msgid=old3 :bob!u@h PRIVMSG #a "
                        ":\x01VERSION\x01",
                        "@batch=h;time=2026-12-17T10:03:00.000Z;msgid=live1 :bob!u@h PRIVMSG #a "
                        ":live line",
                        "BATCH -h"},
                       {{"#a",
                         {"<bob> live line ", "[2026-12-17 10:00] <bob> from yesterday",
                          "[2026-12-17 10:01] <me> my old line",
                          "[2026-12-17 10:02] <bob> VERSION"}}}},
        CapabilityCase{"AMessageSeenTwiceIsShownOnce",
                       {"@msgid=m1 :bob!u@h PRIVMSG #a :once", "@msgid=m1 :bob!u@h PRIVMSG #a :once",
                        "@msgid=m2;unknown/tag=x :bob!u@h PRIVMSG #a :unknown tags ignored"},
                       {{"#a", {"<bob> once ", "<bob> unknown tags ignored "}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Joining a channel on a server that keeps its history asks for the last
// lines: "history_lines" of them (50 unless set, 0 for none), no more than
// the server gives.
TEST_F(CapabilityLines, JoiningAsksForTheLastLinesWhenTheServerKeepsThem) {
  session().model.set_capabilities({"batch", "server-time", "draft/chathistory"});
  // The rows share one session and run in order. The third wants 200 but the server gives 100, so
  // 100 is asked for. Nothing withdraws that limit afterwards, so a row added below it cannot
  // expect more than 100.
  const struct {
    const char* settings;
    const char* isupport;
    std::string sent;
  } rows[] = {
      {"", "", "CHATHISTORY LATEST #new * 50\r\n"},
      {"history_lines=200\n", "", "CHATHISTORY LATEST #new * 200\r\n"},
      {"history_lines=200\n", "CHATHISTORY=100", "CHATHISTORY LATEST #new * 100\r\n"},
      {"history_lines=0\n", "", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.settings + std::string(r.isupport));
    // The settings and the 005 line must both be in place before the JOIN, since the JOIN is what
    // triggers the request and its number depends on them.
    write_settings(r.settings);
    if (*r.isupport) parse(std::string(":srv 005 me ") + r.isupport + " :are supported\r");
    parse(":me!u@h JOIN #new\r");
    EXPECT_EQ(sent(), r.sent) << ::testing::PrintToString(lines(general()));
    // Leaving makes the next row's JOIN a new join of the same channel.
    parse(":me!u@h PART #new\r");
  }
}

// The live lines of a channel whose history is on the way wait for it, so
// that the history shows first; a live line the history holds too shows
// once. Other channels' lines and the channel's joins do not wait.
TEST_F(CapabilityLines, HistoryShowsBeforeTheLiveLinesThatCameFirst) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  session().model.set_capabilities({"batch", "server-time", "draft/chathistory"});
  Conversation* chan = open_window("#new");
  parse(":me!u@h JOIN #new\r");
  EXPECT_EQ(sent(), "CHATHISTORY LATEST #new * 50\r\n");
  for (const char* line :
       {"@msgid=l1;time=2026-12-17T10:05:00.000Z :bob!u@h PRIVMSG #new :live one",
        ":carol!c@h JOIN #new", "@msgid=b1 :bob!u@h PRIVMSG #b :elsewhere",
        "@msgid=l2 :bob!u@h NOTICE #new :live two", "BATCH +h chathistory #new",
        "@batch=h;time=2026-12-17T10:00:00.000Z;msgid=o1 :bob!u@h PRIVMSG #new :old",
        "@batch=h;time=2026-12-17T10:05:00.000Z;msgid=l1 :bob!u@h PRIVMSG #new :live one",
        "BATCH -h", "@msgid=l3 :bob!u@h PRIVMSG #new :after"})
    parse(std::string(line) + "\r");
  EXPECT_THAT(lines(chan), ElementsAre("*** me is joining channel #new ***",
                                       "*** carol is joining channel #new ***",
                                       "[2026-12-17 10:00] <bob> old",
                                       "[2026-12-17 10:05] <bob> live one",
                                       "**bob** live two ", "<bob> after "));
  EXPECT_EQ(gained("#b"), std::vector<std::string>{"<bob> elsewhere "});
  ::unsetenv("TZ");
  ::tzset();
}

// A history that never comes holds nothing up for long: the lines go on
// after ten seconds, at a refusal, or once 200 wait.
TEST_F(CapabilityLines, LinesHeldForAHistoryGoOnWhenItDoesNotCome) {
  session().model.set_capabilities({"batch", "draft/chathistory"});
  Conversation* chan = open_window("#new");
  const struct {
    const char* name;
    std::vector<std::string> then;  // after the join and one live line
    long long wait;
  } rows[] = {
      {"TooManyWait",
       std::vector<std::string>(ChatHistory::max_held_lines - 1, ":bob!u@h PRIVMSG #new :more"), 0},
      {"TenSecondsPass", {}, ChatHistory::hold_seconds},
      {"TheServerRefuses", {":srv FAIL CHATHISTORY INVALID_TARGET #new :No history"}, 0},
      {"TheServerKnowsNoSuchCommand", {":srv 421 me CHATHISTORY :Unknown command"}, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    parse(":me!u@h JOIN #new\r");
    const std::size_t joined = lines(chan).size();
    parse(":bob!u@h PRIVMSG #new :waiting\r");
    EXPECT_EQ(lines(chan).size(), joined);
    for (const std::string& line : r.then) parse(line + "\r");
    if (r.wait) {
      zclock::advance(r.wait);
      timed_work(session());
      run_queued();
    }
    const std::vector<std::string> shown = lines(chan);
    const auto waiting = std::find(shown.begin(), shown.end(), "<bob> waiting ");
    ASSERT_NE(waiting, shown.end());
    EXPECT_EQ(std::count(waiting, shown.end(), "<bob> more "),
              std::count(r.then.begin(), r.then.end(), ":bob!u@h PRIVMSG #new :more"));
    parse(":me!u@h PART #new\r");
    fe->clear_window(*chan);
    sent();
  }
}

// The ten seconds count from when the request could go: while lines wait
// in the send queue (a rejoin of many channels at the servers' pace) the
// hold lasts, but never past a minute.
TEST(ChatHistoryHolds, WaitLongerWhileTheRequestMayStillWaitToGo) {
  ChatHistory h;
  const struct {
    long long at;
    bool sending;
    bool released;
  } ticks[] = {{9, true, false}, {15, true, false}, {24, false, false}, {25, false, true}};
  h.hold("#a", 0);
  h.keep("#a", "line");
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.at);
    h.release_overdue(t.at, t.sending);
    EXPECT_EQ(h.take_ready().size(), t.released ? 1u : 0u);
  }
  h.hold("#b", 100);
  h.keep("#b", "line");
  for (long long at = 101; at < 100 + ChatHistory::max_hold_seconds; ++at) h.release_overdue(at, true);
  EXPECT_TRUE(h.take_ready().empty());
  h.release_overdue(100 + ChatHistory::max_hold_seconds, true);
  EXPECT_EQ(h.take_ready(), std::vector<std::string>{"line"});
  EXPECT_FALSE(h.holding());
}

// Long tagged lines held in many channels: all holds together keep at
// most max_held_bytes; past that the channel whose line it is goes on.
TEST(ChatHistoryHolds, AllHoldsTogetherAreBoundedInBytes) {
  ChatHistory h;
  const std::string line(8000, 'x');
  std::size_t held = 0;
  for (int c = 0; c < 20; ++c) {
    const std::string key = "#c" + std::to_string(c);
    h.hold(key, 0);
    for (int i = 0; i < 100; ++i) {
      // Once its hold is let go, a channel's lines are not kept.
      if (h.keep(key, line)) held += line.size();
      held -= h.take_ready().size() * line.size();
      EXPECT_LT(held, ChatHistory::max_held_bytes);
    }
  }
  EXPECT_GT(held, 0u);
}

// After a reconnect the history of a channel starts after the last
// message seen there: by its msgid, else its time, else the latest lines.
TEST_F(CapabilityLines, TheHistoryAfterAReconnectIsTheGap) {
  session().model.set_capabilities({"batch", "server-time", "draft/chathistory"});
  const struct {
    const char* name;
    std::string last_seen;
    const char* joins;
    std::string asks;
  } rows[] = {
      {"ByMsgid", "@msgid=m9;time=2026-12-17T10:00:00.000Z :bob!u@h PRIVMSG #a :x", "#a",
       "CHATHISTORY LATEST #a msgid=m9 50\r\n"},
      {"ByTime", "@time=2026-12-17T11:00:00.000Z :bob!u@h PRIVMSG #a :y", "#a",
       "CHATHISTORY LATEST #a timestamp=2026-12-17T11:00:00.000Z 50\r\n"},
      {"AnOlderLineMovesNothing", "@time=2026-12-17T09:00:00.000Z;msgid=m1 :bob!u@h PRIVMSG #a :z",
       "#a", "CHATHISTORY LATEST #a timestamp=2026-12-17T11:00:00.000Z 50\r\n"},
      {"TheChannelSpeltOtherwise", "", "#A",
       "CHATHISTORY LATEST #A timestamp=2026-12-17T11:00:00.000Z 50\r\n"},
      {"NeverSeen", "", "#fresh", "CHATHISTORY LATEST #fresh * 50\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (!r.last_seen.empty()) parse(r.last_seen + "\r");
    // The connection is lost and made again.
    history_connection_ended(session());
    session().ircv3.clear();
    parse(std::string(":me!u@h JOIN ") + r.joins + "\r");
    EXPECT_EQ(sent(), r.asks);
    parse(std::string(":me!u@h PART ") + r.joins + "\r");
    history_connection_ended(session());
  }
}

// After a reconnect the history asked for again overlaps what was shown
// before the loss: a message seen then is not shown again.
TEST_F(CapabilityLines, AMessageSeenBeforeAReconnectIsNotShownAgain) {
  parse("@msgid=m1 :bob!u@h PRIVMSG #a :before the loss\r");
  // Drops the session's IRCv3 state but leaves its windows. The record of m1 has to outlive this
  // call, or the replay below would count as new and add a second line, dated [2026-12-17 10:00].
  session().ircv3.clear();
  for (const char* line : {"BATCH +h chathistory #a",
                           "@batch=h;time=2026-12-17T10:00:00.000Z;msgid=m1 :bob!u@h PRIVMSG #a "
                           ":before the loss",
                           "BATCH -h"})
    parse(std::string(line) + "\r");
  EXPECT_EQ(gained("#a"), std::vector<std::string>{"<bob> before the loss "});
}

// What the same lines leave in the model: away, account, host and real
// name on the person; the netsplit's people gone, the netjoin's back.
TEST_F(CapabilityLines, TheModelKeepsWhatTheLinesTell) {
  // Apart from the two JOINs, these lines name no channel: the details belong to the person,
  // wherever that person sits.
  for (const char* line : {":bob!u@h AWAY :lunch", ":bob!u@h ACCOUNT bobby",
                           ":bob!u@h CHGHOST nu new.host", ":bob!u@h SETNAME :Robert B",
                           ":carol!c@h JOIN #a carol_acct :Carol C", ":dan!d@h JOIN #b * :Dan"})
    parse(std::string(line) + "\r");
  // This is a copy, so lines parsed later do not change it, and the checks after them look bob up
  // again. The result is dereferenced unchecked, which relies on SetUp having put bob in #b.
  const model::Member bob = *session().model.member("#b", "bob");
  EXPECT_TRUE(bob.away);
  EXPECT_EQ(bob.account, "bobby");
  EXPECT_EQ(bob.user + "@" + bob.host, "nu@new.host");
  EXPECT_EQ(bob.real_name, "Robert B");
  const model::Member carol = *session().model.member("#a", "carol");
  EXPECT_EQ(carol.account, "carol_acct");
  EXPECT_EQ(carol.real_name, "Carol C");
  EXPECT_EQ(session().model.member("#b", "dan")->account, "");  // "*": no account
  // AWAY without a text means back, and the account * means logged out.
  parse(":bob!u@h AWAY\r");
  parse(":bob!u@h ACCOUNT *\r");
  // Read through #a, where the details above were read through #b: both channels must show the
  // same person.
  EXPECT_FALSE(session().model.member("#a", "bob")->away);
  EXPECT_EQ(session().model.member("#a", "bob")->account, "");

  // The single QUIT has to take bob out of both channels.
  for (const char* line : {"BATCH +s netsplit a b", "@batch=s :bob!u@h QUIT :a b", "BATCH -s"})
    parse(std::string(line) + "\r");
  EXPECT_FALSE(session().model.is_member("#a", "bob"));
  EXPECT_FALSE(session().model.is_member("#b", "bob"));
  // Only #b is joined again, so bob's place there must come from this JOIN and not from before the
  // split.
  for (const char* line : {"BATCH +j netjoin a b", "@batch=j :bob!u@h JOIN #b", "BATCH -j"})
    parse(std::string(line) + "\r");
  EXPECT_TRUE(session().model.is_member("#b", "bob"));
}

// The client's own WHO and WHOIS of itself at the end of registration
// never show, though the person asked a WHOIS of their own a moment
// before: known by their labels where the server labels replies, else by
// being about the user while the person's question was about someone else.
struct OwnLookupRow {
  const char* name;
  std::set<std::string> caps;
  std::string program_sends;
  std::string label_of_bob, label_of_me, label_of_asked_me;  // tags the replies carry
};
void PrintTo(const OwnLookupRow& r, std::ostream* os) { *os << r.name; }

class OwnLookups : public EngineFixture, public ::testing::WithParamInterface<OwnLookupRow> {};

TEST_P(OwnLookups, NeverShowWhileAQuestionOfThePersonsWaits) {
  const OwnLookupRow& r = GetParam();
  connect();
  session().model.set_capabilities(r.caps);
  Conversation* chan = open_window("#c");
  parse(":me!u@h JOIN #c\r");
  type(chan, "/WHOIS bob");
  sent();
  rejoin_channels(session(), 1);
  EXPECT_EQ(sent(), "JOIN #c\r\n" + r.program_sends);
  const std::size_t before = lines(chan).size();
  for (const std::string& line :
       {r.label_of_me + ":srv 352 me #c u h srv me H :0 Me", r.label_of_me + ":srv 311 me me u h * :Me",
        r.label_of_me + ":srv 301 me me :gone", r.label_of_me + ":srv 378 me me :is connecting from h",
        r.label_of_me + ":srv 317 me me 5 :seconds idle", r.label_of_bob + ":srv 311 me bob b h * :Bob"})
    parse(line + "\r");
  const std::vector<std::string> shown = lines(chan);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + before, shown.end()),
            std::vector<std::string>{"<bob> is b@h Bob "});
  // The general window hears only where DCC offers come from.
  for (const std::string& line : lines(general())) EXPECT_THAT(line, HasSubstr("DCC")) << line;
  // The person asking about themselves gets the answer.
  type(chan, "/WHOIS me");
  parse(r.label_of_asked_me + ":srv 311 me me u h * :Me\r");
  EXPECT_EQ(last_line(chan), "<me> is u@h Me ");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, OwnLookups,
    ::testing::Values(OwnLookupRow{"Labeled", {"labeled-response"},
                                   "@label=z2 WHO me\r\n@label=z3 WHOIS me\r\n", "@label=z1 ",
                                   "@label=z3 ", "@label=z4 "},
                      OwnLookupRow{"Unlabeled", {}, "WHO me\r\nWHOIS me\r\n", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
