// CTCP: the requests the client answers, the DCC offers it hands on, how
// ACTION and SOUND show, the answer to its own PING, and flood control.
#include <gmock/gmock.h>

#include "engine_fixture.h"
#include "protocol/ctcp.h"
#include "config/settings.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* version_answer = "\x01VERSION Zolvo Client Version 1.2 for Linux \x01";

class CtcpTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    connect();
  }
  // A PING request from bob as the server delivers it.
  void ping_from_bob(const std::string& target = "me") {
    parse(":bob!u@h PRIVMSG " + target + " :\x01PING 123\x01\r");
  }
  static std::string ping_answer() { return "NOTICE bob :\x01PING 123\x01 \r\n"; }
  // n copies of a sent line.
  static std::string times(int n, const std::string& line) {
    std::string all;
    for (int i = 0; i < n; ++i) all += line;
    return all;
  }
};

// ---- PING and VERSION ------------------------------------------------------------------

TEST_F(CtcpTest, PingIsAnsweredWithExactlyTheTextReceived) {
  parse(":bob!u@h PRIVMSG me :\x01PING 886012345 x\x01\r");
  EXPECT_EQ(sent(), "NOTICE bob :\x01PING 886012345 x\x01 \r\n");
  EXPECT_THAT(lines(general()), ElementsAre("*bob* PING 886012345 x "));
}

TEST_F(CtcpTest, PingToAChannelIsAnsweredToo) {
  Conversation* chan = open_window("#chan");
  ping_from_bob("#chan");
  EXPECT_EQ(sent(), ping_answer());
  EXPECT_THAT(lines(chan), IsEmpty());
}

// What follows a line break in a request is never sent as a line of its own.
TEST_F(CtcpTest, PingAnswerEndsAtALineBreakInTheRequest) {
  parse(":bob!u@h PRIVMSG me :\x01PING 1\rQUIT :owned\x01\r");
  EXPECT_EQ(sent(), "NOTICE bob :\x01PING 1\r\n");
}

struct VersionCase {
  const char* name;
  int receive, chat;
  std::string request;
  bool answered;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class Version : public CtcpTest, public ::testing::WithParamInterface<VersionCase> {};

// VERSION is answered in any case of the word, whatever the DCC switches;
// anything else starting with the word is not a VERSION request.
TEST_P(Version, AnsweredWhateverTheDccSwitches) {
  const VersionCase& c = GetParam();
  settings().dcc_receive.store(c.receive);
  settings().dcc_chat.store(c.chat);
  parse(":bob!u@h PRIVMSG me :" + c.request + "\r");
  EXPECT_EQ(sent(), c.answered ? "NOTICE bob :" + std::string(version_answer) + "\r\n" : "");
  // Answered or not, the request shows as bob's private line.
  EXPECT_THAT(lines(general()),
              ElementsAre("*bob* " + c.request.substr(1, c.request.size() - 2) + " "));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Version,
    ::testing::Values(VersionCase{"UpperCase", 1, 1, "\x01VERSION\x01", true},
                      VersionCase{"LowerCase", 1, 1, "\x01version\x01", true},
                      VersionCase{"MixedCase", 1, 1, "\x01Version\x01", true},
                      VersionCase{"WithoutChat", 1, 0, "\x01VERSION\x01", true},
                      VersionCase{"WithoutReceive", 0, 1, "\x01VERSION\x01", true},
                      VersionCase{"WithoutBoth", 0, 0, "\x01VERSION\x01", true},
                      VersionCase{"LongerWord", 0, 0, "\x01Versions\x01", false}),
    [](const auto& info) { return std::string(info.param.name); });

// TIME and CLIENTINFO are answered to the asker, whatever the DCC switches,
// and count towards flood control like the others.
TEST_F(CtcpTest, TimeAndClientinfoAreAnsweredWithinFloodControl) {
  struct Row {
    const char* name;
    const char* request;
    const char* answer_pattern;  // "" when nothing is answered
  };
  const Row rows[] = {
      {"time", "\x01TIME\x01",
       "NOTICE bob :\x01TIME [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
       "[0-9]{4}\x01\r\n"},
      {"time in lower case", "\x01time\x01", "NOTICE bob :\x01TIME .*\x01\r\n"},
      {"clientinfo", "\x01" "CLIENTINFO\x01",
       "NOTICE bob :\x01" "CLIENTINFO ACTION CLIENTINFO DCC PING SOUND TIME VERSION\x01\r\n"},
      {"a longer word is another request", "\x01TIMES\x01", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    zclock::advance(1000);  // out of any flood pause
    parse(std::string(":bob!u@h PRIVMSG me :") + r.request + "\r");
    if (*r.answer_pattern)
      EXPECT_THAT(sent(), ::testing::MatchesRegex(r.answer_pattern));
    else
      EXPECT_EQ(sent(), "");
  }
  // A flood of them is refused like a flood of pings: past the first,
  // two more within the interval, then none.
  settings().ctcp_flood_count.store(2);
  settings().ctcp_flood_interval.store(10);
  settings().ctcp_flood_pause.store(60);
  zclock::advance(1000);
  for (int i = 0; i < 5; ++i) parse(":bob!u@h PRIVMSG me :\x01TIME\x01\r");
  const std::string answers = sent();
  std::size_t n = 0;
  for (std::size_t at = answers.find("NOTICE"); at != std::string::npos;
       at = answers.find("NOTICE", at + 1))
    ++n;
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(last_line(general()), "CTCP flood detected, will allow CTCPs in 60 seconds");
  // From a server (no nickname) nothing is answered.
  zclock::advance(1000);
  parse(":irc.example PRIVMSG me :\x01TIME\x01\r");
  EXPECT_EQ(sent(), "");
}

// ---- DCC offers -------------------------------------------------------------------------

struct OfferCase {
  const char* name;
  std::string text;  // after the marker byte
  DccOffer expected;
};

void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

class Offers : public CtcpTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(Offers, ReachTheMainFrameWithTheirOwnCopy) {
  const OfferCase& c = GetParam();
  settings().dcc_receive.store(1);
  settings().dcc_chat.store(1);
  settings().dcc_folder.set("/home/u/dcc/");
  parse(":bob!u@h PRIVMSG me :\x01" + c.text + "\x01\r");
  const bool is_send = c.text.rfind("DCC SEND", 0) == 0;
  std::vector<std::string> posted = is_send ? file_offers() : chat_offers();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_THAT(is_send ? chat_offers() : file_offers(), IsEmpty());
  DccOffer got;
  ASSERT_TRUE(decode_offer(posted[0], got));
  EXPECT_EQ(got.nick, c.expected.nick);
  EXPECT_EQ(got.file, c.expected.file);
  EXPECT_EQ(got.addr, c.expected.addr);
  EXPECT_EQ(got.port, c.expected.port);
  EXPECT_EQ(got.size, c.expected.size);
  EXPECT_EQ(sent(), "");
  EXPECT_THAT(lines(general()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Offers,
    ::testing::Values(
        OfferCase{"SendWithSize", "DCC SEND notes.txt 2130706433 5000 1234",
                  {"bob", "notes.txt", 2130706433u, 5000, 1234}},
        OfferCase{"SendWithoutSize", "DCC SEND notes.txt 2130706433 5000",
                  {"bob", "notes.txt", 2130706433u, 5000, 0}},
        OfferCase{"AddressAboveTheSignedRange", "DCC SEND a.zip 3232235777 1024 1",
                  {"bob", "a.zip", 3232235777u, 1024, 1}},
        OfferCase{"HighestAddress", "DCC SEND a.zip 4294967295 1024 1",
                  {"bob", "a.zip", 4294967295u, 1024, 1}},
        OfferCase{"FolderPartDropped", "DCC SEND ../../home/u/.profile 1 2 3",
                  {"bob", ".profile", 1u, 2, 3}},
        OfferCase{"BackslashFolderAndDriveDropped", "DCC SEND C:\\os2\\boot.ini 1 2 3",
                  {"bob", "boot.ini", 1u, 2, 3}},
        OfferCase{"DriveOnly", "DCC SEND d:game.exe 1 2 3", {"bob", "game.exe", 1u, 2, 3}},
        // The receiving side picks the folder, not the parser.
        OfferCase{"OnlyTheNameTravels", "DCC SEND sub/pic.gif 1 2 3",
                  {"bob", "pic.gif", 1u, 2, 3}},
        // irssi and HexChat quote a name with blanks.
        OfferCase{"QuotedNameWithBlanks", "DCC SEND \"my notes.txt\" 2130706433 5000 12",
                  {"bob", "my notes.txt", 2130706433u, 5000, 12}},
        OfferCase{"UnclosedQuoteIsAWord", "DCC SEND \"my 1 2 3", {"bob", "\"my", 1u, 2, 3}},
        OfferCase{"Chat", "DCC CHAT chat 2130706433 6000",
                  {"bob", "chat", 2130706433u, 6000, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two offers in a row: the first one's message still says what it said, and
// nothing of it leaks into the second.
TEST_F(CtcpTest, EachOfferCarriesItsOwnCopy) {
  settings().dcc_receive.store(1);
  parse(":bob!u@h PRIVMSG me :\x01" "DCC SEND one.txt 16909060 4000 10\x01\r");
  parse(":carol!u@h PRIVMSG me :\x01" "DCC SEND two.txt\x01\r");
  std::vector<std::string> posted = file_offers();
  ASSERT_EQ(posted.size(), 2u);
  DccOffer first, second;
  ASSERT_TRUE(decode_offer(posted[0], first));
  ASSERT_TRUE(decode_offer(posted[1], second));
  EXPECT_EQ(first.nick, "bob");
  EXPECT_EQ(first.file, "one.txt");
  EXPECT_EQ(first.size, 10);
  EXPECT_EQ(second.nick, "carol");
  EXPECT_EQ(second.file, "two.txt");
  EXPECT_EQ(second.addr, 0u);
  EXPECT_EQ(second.port, 0);
  EXPECT_EQ(second.size, 0);
}

// Each kind of offer follows its own switch alone.
TEST_F(CtcpTest, OffersAreOrdinaryMessagesWhileTheirKindIsOff) {
  settings().dcc_receive.store(0);
  settings().dcc_chat.store(1);
  parse(":bob!u@h PRIVMSG me :\x01" "DCC SEND a.txt 1 2 3\x01\r");
  parse(":bob!u@h PRIVMSG me :\x01" "DCC CHAT chat 16909060 2000\x01\r");
  settings().dcc_receive.store(1);
  settings().dcc_chat.store(0);
  parse(":bob!u@h PRIVMSG me :\x01" "DCC CHAT chat 1 2\x01\r");
  parse(":bob!u@h PRIVMSG me :\x01" "DCC SEND b.txt 16909060 2000 3\x01\r");
  ASSERT_EQ(chat_offers().size(), 1u);
  EXPECT_THAT(chat_offers()[0], HasSubstr("16909060"));
  ASSERT_EQ(file_offers().size(), 1u);
  EXPECT_THAT(file_offers()[0], HasSubstr("b.txt"));
  EXPECT_THAT(lines(general()), ElementsAre("*bob* DCC SEND a.txt 1 2 3 ", "*bob* DCC CHAT chat 1 2 "));
}

// ---- ACTION and SOUND ----------------------------------------------------------------------

TEST_F(CtcpTest, SoundShowsAsPlayedOnlyWithAPlayer) {
  Conversation* chan = open_window("#chan");
  parse(":bob!u@h PRIVMSG #chan :\x01SOUND ding.wav\x01\r");
  settings().sound_player.set("/usr/bin/play");
  parse(":bob!u@h PRIVMSG #chan :\x01SOUND ding.wav\x01\r");
  EXPECT_THAT(lines(chan), ElementsAre("<bob> SOUND ding.wav ", "<bob> plays sound ding.wav   *"));
  EXPECT_EQ(sent(), "");
}

// ---- the answer to our own PING -----------------------------------------------------------

TEST_F(CtcpTest, PingAnswerShowsTheSecondsItTook) {
  type(general(), "/PING bob");
  const std::string request = sent();
  ASSERT_EQ(request, "PRIVMSG bob :\x01PING 1000000\x01\r\n");
  zclock::advance(3);
  // bob's client echoes the request.
  parse(":bob!u@h NOTICE me :" + request.substr(13, request.size() - 15) + "\r");
  EXPECT_THAT(lines(general()), ElementsAre("*** bob Ping Response in 3 secs ***"));
  EXPECT_EQ(sent(), "");
}

TEST_F(CtcpTest, PingAnswerWithoutItsTimeIsAParseError) {
  parse(":bob!u@h NOTICE me :\x01PING\x01\r");
  EXPECT_THAT(lines(general()), ElementsAre("PARSE ERROR12 :bob"));
}

// ---- flood control ------------------------------------------------------------------------------

TEST_F(CtcpTest, FloodOfPingsIsRefusedForTheRestorePeriod) {
  settings().ctcp_flood_count.store(3);
  settings().ctcp_flood_interval.store(10);
  settings().ctcp_flood_pause.store(60);
  for (int i = 0; i < 4; ++i) ping_from_bob();
  zclock::advance(9);
  ping_from_bob();
  EXPECT_EQ(sent(), times(4, ping_answer()));
  EXPECT_EQ(last_line(general()), "CTCP flood detected, will allow CTCPs in 60 seconds");
  const std::size_t shown = lines(general()).size();

  // Everything that sends or starts something is refused silently for 60 s ...
  settings().dcc_receive.store(1);
  settings().dcc_chat.store(1);
  fe->clear_calls();  // only what follows counts
  zclock::advance(59);
  ping_from_bob();
  parse(":bob!u@h PRIVMSG me :\x01VERSION\x01\r");
  parse(":bob!u@h PRIVMSG me :\x01" "DCC SEND a.txt 1 2 3\x01\r");
  EXPECT_EQ(sent(), "");
  EXPECT_THAT(file_offers(), IsEmpty());
  EXPECT_EQ(lines(general()).size(), shown);
  // ... while an ACTION still shows.
  parse(":bob!u@h PRIVMSG me :\x01" "ACTION yawns\x01\r");
  EXPECT_EQ(last_line(general()), "* bob yawns");

  zclock::advance(1);
  ping_from_bob();
  EXPECT_EQ(sent(), ping_answer());
}

// The count is reset only when a flood is declared: bursts add up.
TEST_F(CtcpTest, CountedRequestsOfSeparateBurstsAddUp) {
  settings().ctcp_flood_count.store(3);
  settings().ctcp_flood_interval.store(10);
  settings().ctcp_flood_pause.store(60);
  for (int i = 0; i < 3; ++i) ping_from_bob();  // opens a window, counts 2
  zclock::advance(20);
  for (int i = 0; i < 3; ++i) ping_from_bob();  // opens a window, counts 2 more
  EXPECT_EQ(sent(), times(5, ping_answer()));
  EXPECT_EQ(last_line(general()), "CTCP flood detected, will allow CTCPs in 60 seconds");
}

TEST_F(CtcpTest, WithoutLimitsEveryRequestIsAnswered) {
  for (int i = 0; i < 100; ++i) ping_from_bob();
  EXPECT_EQ(sent(), times(100, ping_answer()));
}

}  // namespace
