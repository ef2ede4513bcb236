// Which windows a server line's event shows in, and what the network's
// model learns from the lines, through the parser on the recording front end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "core/client.h"
#include "core/routing.h"
#include "engine_fixture.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The user is in #a and #b with bob (both windows open), in #c without
// him, and talks to bob in a private window; the server is at the other
// end of a socket pair, so that what is typed goes out.
class RoutingTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    connect();
    for (const char* channel : {"#a", "#b", "#c"}) {
      open_window(channel);
      parse(std::string(":me!u@h JOIN ") + channel + "\r");
    }
    parse(":bob!u@h JOIN #a\r");
    parse(":bob!u@h JOIN #b\r");
    open_window("bob");
  }
  Conversation* window(const char* name) { return session().conversations.find(name); }
  bool shows(const char* name, const std::string& line) {
    Conversation* rec = std::string(name).empty() ? general() : window(name);
    const std::vector<std::string> l = lines(rec);
    return std::find(l.begin(), l.end(), line) != l.end();
  }
};

// ---- the table: an event and the places it belongs to ---------------------------

using routing::Place;
// Builds a conversation place. These helpers fill in just the members their kind needs and leave
// the others at their defaults, so that whole places can be compared with ==.
Place in(std::string name) { return {Place::Kind::conversation, std::move(name), {}}; }
Place front(routing::TopRule rule = routing::TopRule::default_to_top) {
  return {Place::Kind::general_or_top, {}, rule};
}
Place general_window() { return {Place::Kind::general, {}, {}}; }

event::Source person(const char* nick) { return {nick, "u", "h", {}}; }

struct RouteCase {
  const char* name;
  event::Event event;
  // Compared as a vector, so the order counts as well: the general or top window comes before the
  // channels, and the private window last.
  std::vector<Place> places;
};

class Routes : public RoutingTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, EventGoesToItsConversations) {
  // Asks the routing directly with a ready-made event, bypassing the parser. The answer still
  // depends on the windows opened in SetUp.
  EXPECT_EQ(routing::places_of(session(), GetParam().event), GetParam().places);
}

// The channels of a quit or nickname change come from the event, not from the model: bob is in #a
// and #b, yet a change listing only #b leaves #a out. A refused message (404) stays in its
// channel, while a refused join (474) is also told in the general window.
INSTANTIATE_TEST_SUITE_P(
    Events, Routes,
    ::testing::Values(
        RouteCase{"ChannelMessage",
                  event::Message{person("bob"), "#a", event::MessageKind::privmsg, "hi", true},
                  {in("#a")}},
        RouteCase{"PrivateMessage",
                  event::Message{person("bob"), "me", event::MessageKind::privmsg, "hi", false},
                  {in("bob")}},
        RouteCase{"ChannelNotice",
                  event::Message{person("bob"), "#a", event::MessageKind::notice, "psst", true},
                  {in("#a")}},
        RouteCase{"PrivateNotice",
                  event::Message{person("bob"), "me", event::MessageKind::notice, "psst", false},
                  {front(routing::TopRule::notice_to_top)}},
        RouteCase{"Part", event::Part{person("bob"), "#a", "bye", false}, {in("#a")}},
        RouteCase{"Kick", event::Kick{person("op"), "#b", "bob", "out", false}, {in("#b")}},
        // Only the channels with a window; the private window too.
        RouteCase{"QuitGoesWhereThePersonWas",
                  event::Quit{person("bob"), "gone", {"#a", "#b", "#gone"}},
                  {front(), in("#a"), in("#b"), in("bob")}},
        RouteCase{"NickChangeGoesWhereThePersonWas",
                  event::NickChange{person("bob"), "robert", {"#b"}, false},
                  {front(), in("#b"), in("bob")}},
        RouteCase{"CannotSendToChannel", event::Refusal{"404", "#a", "Cannot send", "hi"},
                  {in("#a")}},
        RouteCase{"JoinRefusedIsToldInTheGeneralWindowToo",
                  event::Refusal{"474", "#c", "Banned", {}}, {general_window(), in("#c")}},
        RouteCase{"Invite", event::Invite{person("bob"), "#x"}, {front()}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- through the parser -------------------------------------------------------------

TEST_F(RoutingTest, QuitAndRenameShowInEveryChannelOfThePersonAndTheirPrivateWindow) {
  // One rename has to reach four windows: the general one, both shared channels and the private
  // one. #c, where bob never was, must stay without it.
  parse(":bob!u@h NICK :robert\r");
  const std::string renamed = "*** bob changed nickname to robert ***";
  for (const char* where : {"", "#a", "#b"}) EXPECT_TRUE(shows(where, renamed)) << where;
  EXPECT_FALSE(shows("#c", renamed));
  // The private window follows the new name and shows the change.
  EXPECT_THAT(lines(window("robert")), Contains(renamed));

  // Sent under the new name, so it reaches #a and #b only if the model carried the membership over
  // from bob. The quotes belong to the reason and are shown as they came.
  parse(":robert!u@h QUIT :\"done\"\r");
  const std::string quit = "*** robert has left (\"done\") ***";
  for (const char* where : {"", "#a", "#b"}) EXPECT_TRUE(shows(where, quit)) << where;
  EXPECT_FALSE(shows("#c", quit));
  EXPECT_FALSE(session().model.is_member("#a", "robert"));
}

TEST_F(RoutingTest, PartAndKickSayTheirReasonsInTheChannel) {
  // Leaving #a must not take bob out of #b, where the next line kicks him. Each exit is then
  // checked against the model for its own channel.
  parse(":bob!u@h PART #a :see you\r");
  parse(":op!u@h KICK #b bob :enough\r");
  EXPECT_EQ(last_line(window("#a")), "*** bob is leaving channel #a (see you) ***");
  EXPECT_EQ(last_line(window("#b")), "*** bob was kicked from #b by op (enough) ***");
  EXPECT_FALSE(session().model.is_member("#a", "bob"));
  EXPECT_FALSE(session().model.is_member("#b", "bob"));
}

TEST_F(RoutingTest, RefusedLineIsSaidInItsChannelWithItsText) {
  type(window("#a"), "hello there");
  EXPECT_EQ(sent(), "PRIVMSG #a :hello there\r\n");
  parse(":srv 404 me #a :Cannot send to channel\r");
  EXPECT_EQ(last_line(window("#a")), "*** Not delivered to #a (Cannot send to channel): hello there");
  parse(":srv 482 me #b :You're not channel operator\r");
  EXPECT_EQ(last_line(window("#b")), "*** #b: You're not channel operator");
  EXPECT_THAT(lines(general()), Not(Contains(::testing::HasSubstr("not channel operator"))));
}

TEST_F(RoutingTest, RepliesGoToTheWindowTheQuestionWasTypedIn) {
  type(window("#c"), "/whois bob");
  EXPECT_EQ(sent(), "whois bob\r\n");
  parse(":srv 311 me bob u h * :Bob Real\r");
  parse(":srv 318 me bob :End of /WHOIS list.\r");
  EXPECT_THAT(lines(window("#c")), ElementsAre(::testing::_, "<bob> is u@h Bob Real "));
  // Someone's away message shows where the person talks to them.
  parse(":srv 301 me bob :at lunch\r");
  EXPECT_EQ(last_line(window("bob")), "**bob  is away**  at lunch  ");
}

// Each line carries the person it is from or about, where their name
// stands in the shown text (what the Nick Options act on), past any
// timestamp; a line about nobody, or one whose name the shown text no
// longer holds as sent, names nobody.
TEST_F(RoutingTest, EachLineCarriesThePersonItIsFromOrAbout) {
  settings().timestamps.store(1);
  const struct {
    const char* name;
    const char* line;  // from the server, or typed in #a when it starts with "typed "
    const char* window;
    const char* person;
  } cases[] = {
      {"message", ":bob!u@h PRIVMSG #a :hi carol", "#a", "bob"},
      {"action", ":bob!u@h PRIVMSG #a :\x01" "ACTION waves\x01", "#a", "bob"},
      {"notice", ":bob!u@h NOTICE #a :psst", "#a", "bob"},
      {"private line", ":bob!u@h PRIVMSG me :psst", "bob", "bob"},
      {"join", ":carol!u@h JOIN #a", "#a", "carol"},
      {"kick names who was kicked", ":op!u@h KICK #a carol :out", "#a", "carol"},
      {"mode", ":op!u@h MODE #a +v bob", "#a", "op"},
      {"topic", ":op!u@h TOPIC #a :news", "#a", "op"},
      {"server notice", ":irc.test NOTICE #a :bob is not a person here", "#a", ""},
      {"refusal", ":srv 482 me #a :You're not channel operator", "#a", ""},
      {"name with a code in it", ":b\x02ob!u@h PRIVMSG #a :hi", "#a", ""},
      {"own words", "typed hello", "#a", "me"},
      {"own action", "typed /me waves", "#a", "me"},
      {"private line sent", "typed /msg bob see you", "#a", "bob"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = c.line;
    if (line.rfind("typed ", 0) == 0)
      type(window("#a"), line.substr(6));
    else
      parse(line + "\r");
    const std::vector<std::string> people = fe->speakers(window(c.window)->window.load());
    ASSERT_FALSE(people.empty());
    EXPECT_EQ(people.back(), c.person);
  }
}

TEST_F(RoutingTest, ChannelNamesCompareUnderTheServersCaseMapping) {
  // Has to come before the other lines: under rfc1459 the characters [ and ] are the capitals of {
  // and }, which makes #Chan[x], #chan{X} and #CHAN{x} one channel.
  parse(":srv 005 me CASEMAPPING=rfc1459 :are supported\r");
  parse(":me!u@h JOIN #Chan[x]\r");
  parse(":srv 353 me = #chan{X} :@op +voice carol\r");
  parse(":srv 366 me #CHAN{x} :End of /NAMES list.\r");
  const std::optional<model::Channel> chan = session().model.channel("#chan[x]");
  // Stops before the empty optional would be read below, and prints the known channel names to
  // show how the spellings were kept apart.
  ASSERT_TRUE(chan.has_value()) << ::testing::PrintToString(session().model.channel_names());
  std::vector<std::string> members;
  for (const model::Member& m : chan->members)
    members.push_back(m.prefixes + m.nick);
  // "me" is missing from the names reply and stays a member through the earlier JOIN. Members with
  // a prefix are listed ahead of those without.
  EXPECT_THAT(members, ElementsAre("@op", "+voice", "carol", "me"));
  // Carol had no prefix, so after +v hers is exactly "+". The change and the lookup each use yet
  // another spelling of the channel.
  parse(":op!u@h MODE #chan{x} +v carol\r");
  EXPECT_EQ(session().model.member("#CHAN[X]", "carol")->prefixes, "+");
}

}  // namespace
