// Numeric replies: what each shows and where, the nickname retry, the end of
// the message of the day, the channel list criteria, the notify query and
// the discovery of the local address.
#include <cstdlib>
#include <ctime>
#include <arpa/inet.h>
#include <gmock/gmock.h>

#include "core/client.h"
#include "engine_fixture.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class NumericTest : public EngineFixture {};

// ---- display text and window ----------------------------------------------------------

struct ShownCase {
  const char* name;
  std::string line;
  std::string window;  // "" is the general window
  std::string shown;   // "" when nothing is shown
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class NumericShows : public NumericTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(NumericShows, TextInItsWindow) {
  const ShownCase& c = GetParam();
  Conversation* chan = open_window("#chan");
  parse(c.line);
  Conversation* expected = c.window.empty() ? general() : session().conversations.find(c.window);
  Conversation* other = expected == general() ? chan : general();
  if (c.shown.empty()) {
    EXPECT_THAT(lines(expected), IsEmpty());
  } else {
    EXPECT_THAT(lines(expected), ElementsAre(c.shown));
  }
  EXPECT_THAT(lines(other), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, NumericShows,
    ::testing::Values(
        ShownCase{"Names", ":srv 353 me = #chan :bob @carol\r", "#chan",
                  "*** Users on #chan = bob @carol "},
        ShownCase{"NamesOfAChannelWithoutWindow", ":srv 353 me = #else :bob\r", "",
                  "*** Users on #else = bob "},
        ShownCase{"WhoisUser", ":srv 311 me bob bu host.example * :Bob Real\r", "",
                  "<bob> is bu@host.example Bob Real "},
        ShownCase{"WhoisServer", ":srv 312 me bob irc.example :Test server\r", "",
                  "<bob> is on server irc.example (Test server)"},
        ShownCase{"WhoisServerWithoutInfo", ":srv 312 me bob irc.example\r", "",
                  "<bob> is on server irc.example"},
        ShownCase{"WhoisChannels", ":srv 319 me bob :@#chan #os2\r", "",
                  "<bob> is on channels @#chan #os2"},
        ShownCase{"WhoisIdleInWords", ":srv 317 me bob 3725 :seconds idle\r", "",
                  "<bob> has been idle 1 hour 2 minutes 5 seconds"},
        ShownCase{"WhoisIdleNotANumber", ":srv 317 me bob 4x2 :seconds idle\r", "",
                  "<bob> has been idle 4x2 seconds"},
        ShownCase{"UserCountsReadAsTheServersSentence",
                  ":srv 265 me 5 10 :Current local users 5, max 10\r", "",
                  "*** Current local users 5, max 10"},
        ShownCase{"UserCountsWithTheNumberFirst", ":srv 252 me 2 :operator(s) online\r", "",
                  "*** 2 operator(s) online"},
        ShownCase{"UserCountsSentenceAlone",
                  ":srv 251 me :There are 3 users and 0 invisible on 1 servers\r", "",
                  "*** There are 3 users and 0 invisible on 1 servers"},
        ShownCase{"TopicSetterWithoutATime", ":srv 333 me #chan bob\r", "",
                  "<srv> #chan bob "},
        ShownCase{"IsonWithTwoNicknames", ":srv 303 me :ann bob\r", "",
                  "*** Users online = ann bob ***"},
        ShownCase{"IsonWithATwoCharacterNickname", ":srv 303 me :ab\r", "",
                  "*** Users online = ab ***"},
        ShownCase{"IsonWithOneCharacterNickname", ":srv 303 me :a\r", "",
                  "*** Users online = a ***"},
        ShownCase{"IsonWithNobody", ":srv 303 me :\r", "", ""},
        ShownCase{"IsonWithBlanksOnly", ":srv 303 me :  \r", "", ""},
        ShownCase{"AwayHasTwoBlanksBeforeIsAway", ":srv 301 me bob :gone fishing\r", "",
                  "**bob  is away**  gone fishing  "},
        ShownCase{"AwayWithAShortMessage", ":srv 301 me bob :x\r", "", ""},
        // The channel options routes show what follows the channel.
        ShownCase{"Ban", ":srv 367 me #chan *!*@bad.example op 1\r", "#chan",
                  "*!*@bad.example"},
        ShownCase{"BanWithAShortMask", ":srv 367 me #chan ab\r", "#chan", ""},
        ShownCase{"BanOfAChannelWithoutWindow", ":srv 367 me #else *!*@x\r", "", "*!*@x"},
        ShownCase{"Modes", ":srv 324 me #chan +tn\r", "#chan",
                  "*** #chan has modes +tn: only operators set the topic, no messages from "
                  "outside"},
        ShownCase{"ModesWithArguments", ":srv 324 me #chan +ntlk 10 secret\r", "#chan",
                  "*** #chan has modes +ntlk 10 secret: no messages from outside, only operators "
                  "set the topic, at most 10 members, a key is needed"},
        ShownCase{"ModesWithoutACommonMeaning", ":srv 324 me #chan +Cz\r", "#chan",
                  "*** #chan has modes +Cz"},
        // Lists already shown end without a line; the server's features
        // are kept, not shown.
        ShownCase{"EndOfNames", ":srv 366 me #chan :End of /NAMES list.\r", "#chan", ""},
        ShownCase{"EndOfWho", ":srv 315 me #chan :End of /WHO list.\r", "#chan", ""},
        ShownCase{"EndOfWhois", ":srv 318 me bob :End of /WHOIS list.\r", "", ""},
        ShownCase{"Features", ":srv 005 me AWAYLEN=200 CHANTYPES=# :are supported\r", "", ""},
        // The other WHOIS lines as sentences about the person.
        ShownCase{"WhoisActualHost", ":srv 338 me bob 127.0.0.1 :is actually using host\r", "",
                  "<bob> is actually using host 127.0.0.1"},
        ShownCase{"WhoisActualUserHost",
                  ":srv 338 me bob bu@real.example 10.1.2.3 :actually using host\r", "",
                  "<bob> actually using host bu@real.example 10.1.2.3"},
        ShownCase{"WhoisConnectingFrom",
                  ":srv 378 me bob :is connecting from *@host.example 10.0.0.9\r", "",
                  "<bob> is connecting from *@host.example 10.0.0.9"},
        ShownCase{"WhoisModes", ":srv 379 me bob :is using modes +iw\r", "",
                  "<bob> is using modes +iw"},
        ShownCase{"WhoisAccount", ":srv 330 me bob bobby :is logged in as\r", "",
                  "<bob> is logged in as bobby"},
        ShownCase{"WhoisSecure", ":srv 671 me bob :is using a secure connection\r", "",
                  "<bob> is using a secure connection"},
        ShownCase{"WhoisOperator", ":srv 313 me bob :is an IRC operator\r", "",
                  "<bob> is an IRC operator"},
        // The client's own WHO and WHOIS after registration say nothing.
        ShownCase{"OwnWho", ":srv 352 me * mu 127.0.0.1 srv me H :0 Me\r", "",
                  "Local DCC address found, DCC send/chat available"},
        // InspIRCd names a channel the user is in, rather than "*".
        ShownCase{"OwnWhoNamingAChannel", ":srv 352 me #chan mu 127.0.0.1 srv me H@ :0 Me\r",
                  "", "Local DCC address found, DCC send/chat available"},
        ShownCase{"OwnWhois", ":srv 312 me me irc.example :Test server\r", "", ""},
        ShownCase{"OwnWhoisModes", ":srv 379 me me :is using modes +i\r", "", ""},
        // The notify list through MONITOR.
        ShownCase{"MonitorOnline", ":srv 730 me :ann!a@h.example,bob!b@h\r", "",
                  "*** Now online: ann, bob ***"},
        ShownCase{"MonitorOffline", ":srv 731 me :carol\r", "", "*** Now offline: carol ***"},
        ShownCase{"ModesMissing", ":srv 324 me #chan\r", "#chan", ""},
        ShownCase{"Topic", ":srv 332 me #chan :all about it\r", "#chan", "all about it "},
        ShownCase{"TopicMissing", ":srv 332 me #chan\r", "#chan", ""},
        ShownCase{"Who", ":srv 352 me #chan bu host.example srv bob H@ :0 Bob Real\r", "#chan",
                  "bob H@    bu@host.example 0 Bob Real "},
        ShownCase{"WhoWithoutFlags", ":srv 352 me #chan bu host srv bob :0 Bob\r", "",
                  "Bad whois rsp received"},
        ShownCase{"WhoWithoutFullName", ":srv 352 me #chan bu host srv bob H\r", "",
                  "Bad whois rsp received"},
        ShownCase{"WhoCutShort", ":srv 352 me #chan bu\r", "", "Bad whois rsp received"},
        ShownCase{"StartOfList", ":srv 321 me Channel :Users Name\r", "", ""},
        ShownCase{"EndOfList", ":srv 323 me :End of LIST\r", "", ""},
        ShownCase{"ServerNotice", ":srv 001 me :Welcome to IRC me\r", "",
                  "<srv> Welcome to IRC me "},
        // Replies lacking words their row takes are shown as any other
        // line: nothing is made up and nothing is read past the line.
        ShownCase{"WhoisUserCutShort", ":srv 311 me bob bu\r", "", "<srv> bob bu "},
        ShownCase{"WhoisServerCutShort", ":srv 312 me\r", "", "<srv> "},
        ShownCase{"WhoisChannelsCutShort", ":srv 319 me bob\r", "", "<srv> bob "},
        ShownCase{"WhoisIdleCutShort", ":srv 317 me bob\r", "", "<srv> bob "},
        ShownCase{"NamesCutShort", ":srv 353 me =\r", "", "<srv> = "},
        ShownCase{"JoinRefusedWithoutChannel", ":srv 471 me\r", "", "<srv> "}),
    [](const auto& info) { return std::string(info.param.name); });

// A channel the server says has no topic shows none in its title either,
// whatever it showed before (a topic from before a reconnect); the reply is
// shown as any other.
TEST_F(NumericTest, NoTopicLeavesNoneInTheTitle) {
  Conversation* chan = open_window("#chan");
  parse(":srv 332 me #chan :old news\r");
  parse(":srv 331 me #chan :No topic is set\r");
  const std::vector<std::string> titles = call_texts("title");
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.back(), "");
  EXPECT_EQ(lines(general()).back(), "<srv> #chan No topic is set ");
  EXPECT_EQ(lines(chan).back(), "old news ");
}

// Numbers that are times show as local dates.
TEST_F(NumericTest, TimesShowAsLocalDates) {
  const char* tz = std::getenv("TZ");
  const std::string old_tz = tz ? tz : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  struct Row {
    const char* name;
    std::string line, shown;
  };
  const Row rows[] = {
      {"topic set by", ":srv 333 me #chan bob!u@h 1700000000\r",
       "*** Topic of #chan set by bob!u@h on 2023-11-14 22:13:20"},
      {"idle and signed on", ":srv 317 me bob 42 880000000 :seconds idle, signon time\r",
       "<bob> has been idle 42 seconds, signed on 1997-11-20 04:26:40"},
      {"a time too long to be one", ":srv 333 me #chan bob 99999999999999999999\r",
       "<srv> #chan bob 99999999999999999999 "},
      {"channel made", ":srv 329 me #chan 1700000000\r",
       "*** #chan was created on 2023-11-14 22:13:20"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    parse(r.line);
    EXPECT_EQ(lines(general()).back(), r.shown);
  }
  if (tz) ::setenv("TZ", old_tz.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

// NETWORK in the 005 reply names the network for the window titles: the
// first name of a connection only, printable and cut to a name's length.
TEST_F(NumericTest, TheServerNamesItsNetworkOncePerConnection) {
  const struct {
    std::string line;
    std::string name;
  } cases[] = {
      {":srv 005 me CHANTYPES=# NETWORK=Libera.Chat :are supported\r", "Libera.Chat"},
      {":srv 005 me NETWORK=Bad\x07Na\x7fme :are supported\r", "BadName"},
      {":srv 005 me NETWORK= NETWORKS=x :are supported\r", ""},
      {":srv 005 me NETWORK=AVeryLongNetworkNameThatGoesOnAndOn :are supported\r",
       "AVeryLongNetworkNameThatGoesOnA"},
      {":srv 005 me :NETWORK=Trailing\r", ""},  // the trailing text is no token
      // Format characters go as controls do: a right-to-left override,
      // zero-width characters, isolates, a byte order mark, a C1 control.
      {":srv 005 me NETWORK=\xE2\x80\xAELibera.Chat/../x\x1b[31m :are supported\r",
       "Libera.Chat/../x[31m"},
      {":srv 005 me NETWORK=Li\xE2\x80\x8B" "b\xE2\x80\x8D" "era\xE2\x81\xA0 :are supported\r",
       "Libera"},
      {":srv 005 me NETWORK=\xE2\x81\xA6Net\xE2\x81\xA9\xEF\xBB\xBF\xC2\x85 :are supported\r",
       "Net"},
      {":srv 005 me NETWORK=\xE2\x80\x8F\xE2\x80\x8E :are supported\r", ""},
      // Other text stays, read as Windows-1252 when it is no UTF-8, and a
      // long name is never cut inside a character.
      {":srv 005 me NETWORK=R\xC3\xA9seau :are supported\r", "R\xC3\xA9seau"},
      {":srv 005 me NETWORK=Caf\xE9 :are supported\r", "Caf\xC3\xA9"},
      {":srv 005 me NETWORK=" + std::string(30, 'n') + "\xC3\xA9 :are supported\r",
       std::string(30, 'n')},
  };
  for (const auto& c : cases) {
    session().network.set("");
    parse(c.line);
    EXPECT_EQ(session().network.get(), c.name) << c.line;
  }
  session().network.set("");
  parse(":srv 005 me NETWORK=First :are supported\r");
  parse(":srv 005 me NETWORK=Second :are supported\r");
  EXPECT_EQ(session().network.get(), "First");
}

// Two open networks never show the same name, nor names that would share a
// log folder: the one named later gets a number.
TEST_F(NumericTest, ANetworkNeverTakesAnothersName) {
  const auto name = [](Session& s, const std::string& network) {
    std::string line = ":srv 005 me NETWORK=" + network + " :are supported\r";
    s.network.set("");
    parse_msg(s, line);
    return s.network.get();
  };
  Session& second = client().add_session();
  Session& third = client().add_session();
  Session& fourth = client().add_session();
  EXPECT_EQ(name(session(), "Libera.Chat"), "Libera.Chat");
  EXPECT_EQ(name(second, "Libera.Chat"), "Libera.Chat (2)");
  EXPECT_EQ(name(third, "libera_chat"), "libera_chat (3)");
  EXPECT_EQ(name(fourth, "\xE2\x80\xAELibera.Chat\xE2\x80\x8B"), "Libera.Chat (4)");
  // Named anew on reconnecting, a network keeps its own name.
  EXPECT_EQ(name(session(), "Libera.Chat"), "Libera.Chat");
  // A name no other network shows is taken as it is, and a network without
  // one is known by its server, which a later name must not take either.
  EXPECT_EQ(name(fourth, "OFTC"), "OFTC");
  third.network.set("");
  third.server_host.set("irc.example.net");
  EXPECT_EQ(name(second, "IRC.example.net"), "IRC.example.net (2)");
}

TEST_F(NumericTest, ACutShortReplyNeverShowsTheWordsOfAnEarlierOne) {
  parse(":srv 311 me bob bu host.example * :Bob Real\r");
  parse(":srv 311 me carol\r");
  parse(":srv 317 me carol\r");
  parse(":srv 352 me #chan cu\r");
  const std::vector<std::string> shown = lines(general());
  ASSERT_EQ(shown.size(), 4u);
  for (const std::string& line : std::vector<std::string>(shown.begin() + 1, shown.end())) {
    EXPECT_THAT(line, Not(HasSubstr("bob")));
    EXPECT_THAT(line, Not(HasSubstr("host.example")));
  }
}

TEST_F(NumericTest, RefusedJoinClosesTheChannelsWindow) {
  struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {":srv 471 me #chan :Cannot join channel (+l)\r", "Channel #chan is full ***"},
      {":srv 473 me #chan :Cannot join channel (+i)\r", "Channel #chan is invite only ***"},
      {":srv 474 me #chan :Cannot join channel (+b)\r", "You are banned from channel #chan ***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Conversation* chan = open_window("#chan");
    parse(c.line);
    EXPECT_EQ(last_line(general()), c.shown);
    EXPECT_EQ(chan->window.load(), 0u);
  }
  // A channel without a window only gets the line.
  parse(":srv 471 me #nowhere :full\r");
  EXPECT_EQ(last_line(general()), "Channel #nowhere is full ***");
}

// ---- nickname in use ---------------------------------------------------------------------

TEST_F(NumericTest, NicknameInUseDuringRegistrationRetriesWithACaret) {
  connect();
  session().registered.store(0);
  parse(":srv 433 * me :Nickname is already in use\r");
  EXPECT_EQ(session().nick.get(), "me^");
  parse(":srv 433 * me^ :Nickname is already in use\r");
  EXPECT_EQ(sent(), "NICK me^\r\nNICK me^^\r\n");
  EXPECT_EQ(session().nick.get(), "me^^");
  EXPECT_EQ(session().wanted_nick.get(), "me^^");
  EXPECT_THAT(lines(general()), IsEmpty());
}

TEST_F(NumericTest, NicknameInUseAfterRegistrationKeepsTheCurrentNickname) {
  connect();
  type(general(), "/NICK taken");
  parse(":srv 433 me taken :Nickname is already in use\r");
  EXPECT_EQ(sent(), "NICK taken\r\nNICK taken^\r\n");
  EXPECT_EQ(session().wanted_nick.get(), "taken^");
  EXPECT_EQ(session().nick.get(), "me");
}

TEST_F(NumericTest, NicknameRetryStopsWhenTheFieldIsFull) {
  connect();
  session().registered.store(0);
  const std::string thirty(30, 'n');
  session().wanted_nick.set(thirty);
  parse(":srv 433 * x :Nickname is already in use\r");
  EXPECT_EQ(sent(), "NICK " + thirty + "^\r\n");
  parse(":srv 433 * x :Nickname is already in use\r");
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(session().wanted_nick.get(), thirty + "^");
  EXPECT_EQ(last_line(general()), "<srv> x Nickname is already in use ");
}

// A server that said its NICKLEN refuses longer nicknames as erroneous:
// the retry stops there.
TEST_F(NumericTest, NicknameRetryStopsAtTheServersNicklen) {
  connect();
  parse(":srv 005 me NICKLEN=9 :are supported\r");
  type(general(), "/NICK zolvotes");
  parse(":srv 433 me zolvotes :Nickname is already in use\r");
  parse(":srv 433 me zolvotes^ :Nickname is already in use\r");
  EXPECT_EQ(sent(), "NICK zolvotes\r\nNICK zolvotes^\r\n");
  EXPECT_EQ(last_line(general()), "<srv> zolvotes^ Nickname is already in use ");
}

// ---- end of the message of the day --------------------------------------------------------

// A server without a message of the day sends 422 in place of 376: both
// end registration; 422 is shown as other replies are.
struct EndOfMotdCase {
  const char* line;
  const char* shown;
};

class EndOfMotdTest : public EngineFixture, public ::testing::WithParamInterface<EndOfMotdCase> {};

TEST_P(EndOfMotdTest, CompletesRegistrationAndRejoins) {
  connect();
  session().registered.store(0);
  open_window("#a");
  open_window("bob");
  open_window("#b");
  session().conversations.add("#closed");
  session().dcc_local_addr.store(0x0100007f);
  // The line ends at once: no notify query follows it.
  write_settings("notify=ann\n");
  session().last_ison_time.store(0);
  parse(GetParam().line);
  EXPECT_EQ(session().registered.load(), 1);
  EXPECT_EQ(session().dcc_local_addr.load(), 0u);
  EXPECT_EQ(sent(), "JOIN #a\r\nJOIN #b\r\nWHO me\r\nWHOIS me\r\n");
  EXPECT_THAT(lines(general()), ElementsAre(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Replies, EndOfMotdTest,
                         ::testing::Values(EndOfMotdCase{":srv 376 me :End of MOTD command.\r",
                                                         "End of MOTD "},
                                           EndOfMotdCase{":srv 422 me :MOTD File is missing\r",
                                                         "<srv> MOTD File is missing "}));

// ---- the channel list ------------------------------------------------------------------------

struct ListCase {
  const char* name;
  std::string chan_search, topic_search;
  int chmin, chmax;
  std::string line;   // parameters after our own nickname
  std::string shown;  // "" when dropped
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ChannelList : public NumericTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ChannelList, Criteria) {
  const ListCase& c = GetParam();
  session().channel_search.name.set(c.chan_search);
  session().channel_search.topic.set(c.topic_search);
  session().channel_search.min_users.store(c.chmin);
  session().channel_search.max_users.store(c.chmax);
  parse(":srv 322 me " + c.line + "\r");
  if (c.shown.empty()) {
    EXPECT_THAT(call_texts("channel_list"), IsEmpty());
  } else {
    EXPECT_THAT(call_texts("channel_list"), ElementsAre(c.shown));
  }
}

const std::string topic60 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";

INSTANTIATE_TEST_SUITE_P(
    Entries, ChannelList,
    ::testing::Values(
        ListCase{"TopicCutTo40", "", "", 0, 9999, "#chan 12 :" + topic60,
                 "#chan 12 " + topic60.substr(0, 40)},
        ListCase{"BelowTheMinimum", "", "", 10, 9999, "#chan 9 :t", ""},
        ListCase{"AtTheMinimum", "", "", 10, 9999, "#chan 10 :t", "#chan 10 t "},
        ListCase{"AtTheMaximum", "", "", 0, 10, "#chan 10 :t", "#chan 10 t "},
        ListCase{"AboveTheMaximum", "", "", 0, 10, "#chan 11 :t", ""},
        ListCase{"ChannelContainsTheSearch", "os2", "", 0, 9999, "#myos2chat 3 :t",
                 "#myos2chat 3 t "},
        ListCase{"ChannelSearchIsCaseSensitive", "os2", "", 0, 9999, "#OS2 3 :t", ""},
        ListCase{"TopicContainsTheSearch", "", "Warp", 0, 9999, "#chan 3 :all about Warp 4",
                 "#chan 3 all about Warp 4 "},
        ListCase{"TopicSearchIsCaseSensitive", "", "Warp", 0, 9999, "#chan 3 :all about warp",
                 ""},
        ListCase{"EmptyTopicDoesNotMatchASearch", "", "Warp", 0, 9999, "#chan 3 :", ""},
        ListCase{"NoUserCount", "", "", 0, 9999, "#chan", ""},
        ListCase{"NothingAfterTheCount", "", "", 0, 9999, "#chan 12", ""},
        ListCase{"NoChannel", "", "", 0, 9999, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The server answers every line sent to someone away with their message:
// it is said once, again when it changes or after they came back, and
// always when the person asked (WHOIS).
TEST_F(NumericTest, AnAwayMessageIsSaidOnceWhileItStands) {
  Conversation* bob = open_window("bob");
  // A typed /MSG asks nothing: the answers to it are no question's.
  session().note_typed("bob");
  for (const char* line : {":srv 301 me bob :at lunch\r", ":srv 301 me bob :at lunch\r",
                           ":srv 301 me bob :in a meeting\r", ":bob!u@h AWAY\r",
                           ":srv 301 me bob :in a meeting\r"})
    parse(line);
  session().note_asked("bob");
  parse(":srv 301 me bob :in a meeting\r");
  EXPECT_THAT(lines(bob), ElementsAre("**bob  is away**  at lunch  ",
                                      "**bob  is away**  in a meeting  ",
                                      "**bob  is away**  in a meeting  ",
                                      "**bob  is away**  in a meeting  "));
}

// ---- notify ------------------------------------------------------------------------------------

TEST_F(NumericTest, NotifyQueriesAreMoreThanTheIntervalApart) {
  connect();
  session().ircv3.set_registration_over();
  write_settings("notify=ann bob\n");
  parse(":srv 001 me :Welcome\r");
  EXPECT_EQ(sent(), "ISON ann bob\r\n");
  zclock::advance(400);
  parse(":srv 001 me :Welcome\r");
  EXPECT_EQ(sent(), "");
  zclock::advance(1);
  // The setting is read afresh for every query.
  write_settings("notify=carol\n");
  parse(":srv 001 me :Welcome\r");
  EXPECT_EQ(sent(), "ISON carol\r\n");
}

// Without names to ask about there is no query: "ISON" alone is a syntax
// error to the server.
TEST_F(NumericTest, WithoutANotifySettingNoQueryIsEverSent) {
  connect();
  session().ircv3.set_registration_over();
  for (const char* settings_text : {"nickname=me\n", "notify=\n", "notify=   \n"}) {
    SCOPED_TRACE(settings_text);
    write_settings(settings_text);
    for (int i = 0; i < 5; ++i) {
      parse(":srv 001 me :Welcome\r");
      zclock::advance(1000);
    }
    EXPECT_EQ(sent(), "");
  }
}

// Until registration has ended the server's features are not all known:
// no query goes out before, whatever the clock says.
TEST_F(NumericTest, NoNotifyQueryBeforeRegistrationEnds) {
  connect();
  write_settings("notify=ann\n");
  for (int i = 0; i < 3; ++i) {
    parse(":srv 001 me :Welcome\r");
    zclock::advance(1000);
  }
  EXPECT_EQ(sent(), "");
}

// A server offering MONITOR is told the notify list once and then only its
// changes, compared under the server's case mapping; it tells of comings
// and goings itself, so no ISON ever goes out, and no MONITOR is empty.
TEST_F(NumericTest, TheNotifyListIsWatchedThroughMonitorWhenOffered) {
  connect();
  session().ircv3.set_registration_over();
  write_settings("notify=ann bob\n");
  parse(":srv 005 me MONITOR=100 :are supported\r");
  EXPECT_EQ(sent(), "MONITOR + ann,bob\r\n");
  const struct {
    const char* notify;
    std::string sent;
  } steps[] = {
      {"ann bob", ""},
      {"BOB carol", "MONITOR - ann\r\nMONITOR + carol\r\n"},
      {"", "MONITOR - BOB,carol\r\n"},
      {"", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.notify);
    write_settings(std::string("notify=") + step.notify + "\n");
    zclock::advance(1000);
    parse(":srv 001 me :Welcome\r");
    EXPECT_EQ(sent(), step.sent);
  }
}

// The replies to a WHO of someone, which name no channel, go to the window
// it was typed in; a reply about someone else does not.
TEST_F(NumericTest, AWhoOfSomeoneAnswersWhereItWasTyped) {
  connect();
  Conversation* chan = open_window("#c");
  type(chan, "/WHO bob");
  parse(":srv 352 me * bu host srv bob H :0 Bob\r");
  parse(":srv 352 me * du host srv dan H :0 Dan\r");
  EXPECT_EQ(last_line(chan), "bob H    bu@host 0 Bob ");
  EXPECT_EQ(last_line(general()), "dan H    du@host 0 Dan ");
}

// ---- the local address -------------------------------------------------------------------------

std::uint32_t address(const char* dotted) { return ::inet_addr(dotted); }

TEST_F(NumericTest, LocalAddressComesFromOurOwnRepliesWhileItIsUnknown) {
  constexpr const char* found = "Local DCC address found, DCC send/chat available";
  parse(":srv 311 me bob bu 10.0.0.9 * :Bob\r");
  parse(":srv 352 me #chan bu 10.0.0.9 srv bob H :0 Bob\r");
  EXPECT_EQ(session().dcc_local_addr.load(), 0u);
  EXPECT_THAT(lines(general()), Not(Contains(found)));

  parse(":srv 311 me ME mu 10.0.0.1 * :Me\r");
  EXPECT_EQ(session().dcc_local_addr.load(), address("10.0.0.1"));
  EXPECT_THAT(lines(general()), Contains(found));
  // Known now: later replies leave it alone.
  parse(":srv 352 me #chan mu 10.0.0.2 srv me H :0 Me\r");
  EXPECT_EQ(session().dcc_local_addr.load(), address("10.0.0.1"));

  session().dcc_local_addr.store(0);
  parse(":srv 352 me * mu 10.0.0.3 srv * H :0 Me\r");
  EXPECT_EQ(session().dcc_local_addr.load(), address("10.0.0.3"));
}

TEST_F(NumericTest, AnUnresolvableOwnHostIsTriedAgainAtTheNextReply) {
  parse(":srv 311 me me mu no-such-host.invalid * :Me\r");
  EXPECT_EQ(session().dcc_local_addr.load(), 0u);
  // The client asked for itself: only the address is said.
  EXPECT_THAT(lines(general()), ElementsAre("Local name not found, DCC send/chats may fail"));
  parse(":srv 352 me #chan mu 127.0.0.1 srv me H :0 Me\r");
  EXPECT_EQ(session().dcc_local_addr.load(), address("127.0.0.1"));
}

}  // namespace
