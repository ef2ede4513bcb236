// Lines that have hurt IRC clients, fed as a server sends them: bytes
// through the reader's line cutting into the parser, the real output path
// and real windows, with a socket-pair "server" that records every byte the
// client sends back.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "common/text.h"
#include "core/client.h"
#include "engine_fixture.h"
#include "net/line_cutter.h"
#include "windows/remote_windows.h"

namespace {

std::string times(int n, const std::string& line) {
  std::string all;
  for (int i = 0; i < n; ++i) all += line;
  return all;
}

using ::testing::ElementsAre;
using ::testing::AllOf;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

class HostileTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    connect();
    chan_ = open_window("#chan");
    // Offers are parsed and handed on, not shown as plain text.
    settings().dcc_receive.store(1);
    settings().dcc_chat.store(1);
  }

  // Feeds a server's byte stream through the reader's line cutting into the
  // parser, `receive` bytes at a time, then delivers what was posted.
  // Returns the lines the parser was given.
  std::vector<std::string> feed(const std::string& stream, std::size_t receive = 512) {
    std::size_t at = 0;
    std::vector<std::string> given;
    LineCutter::run(
        [&](char* buf, std::size_t cap) -> int {
          if (at == stream.size()) return 0;
          const std::size_t n = std::min({cap, receive, stream.size() - at});
          std::memcpy(buf, stream.data() + at, n);
          at += n;
          return static_cast<int>(n);
        },
        [&](std::string& line) {
          given.push_back(line);
          parse_msg(session(), line);
          // Read as a server does, so the client's answers never fill the
          // socket.
          answers_ += sent();
        });
    fe->deliver();
    return given;
  }

  // Every byte sent back since the last call.
  std::string sent_back() { return std::exchange(answers_, {}) + sent(); }

  std::string answers_;

  Conversation* chan_ = nullptr;
};

// ---- single lines: what is shown and what is sent back ------------------------------------

struct LineCase {
  const char* name;
  std::string stream;  // as received, line feeds included
  std::string window;  // where the last line shows; "" is the general window
  std::string shown;   // that window's last line
  std::string sent;    // every byte sent back
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class HostileLines : public HostileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HostileLines, ShowOneLineAndSendOnlyWhatIsDue) {
  const LineCase& c = GetParam();
  feed(c.stream);
  EXPECT_EQ(last_line(c.window.empty() ? general() : session().conversations.find(c.window)), c.shown);
  EXPECT_EQ(sent_back(), c.sent);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Lines, HostileLines,
    ::testing::Values(
        // The answer echoes the request: a carriage return inside it must not
        // start a second command of the attacker's choosing.
        LineCase{"CarriageReturnInsideAPing",
                 ":bob!u@h PRIVMSG me :\x01PING 123\rQUIT :owned\x01\r\n", "",
                 "*bob* PING 123 QUIT :owned ", "NOTICE bob :\x01PING 123\r\n"},
        LineCase{"CarriageReturnInsideAPingToAChannel",
                 ":bob!u@h PRIVMSG #chan :\x01PING 9\rPRIVMSG #chan :spam\x01\r\n", "",
                 "*bob* PING 9 PRIVMSG #chan :spam ", "NOTICE bob :\x01PING 9\r\n"},
        // A NUL ends the line's text; what follows it up to the line feed is
        // never seen, the next line is.
        LineCase{"NulInsidePrivmsg", ":bob!u@h PRIVMSG #chan :hello\0QUIT :x\r\n"s, "#chan",
                 "<bob> hello", ""},
        LineCase{"NulInsidePing", ":bob!u@h PRIVMSG me :\x01PING 12\0\rQUIT\x01\r\n"s, "",
                 "*bob* PING 12", "NOTICE bob :\x01PING 12\r\n"},
        LineCase{"NulThenNextLine", ":bob!u@h PRIVMSG #chan :a\0b\r\n:bob!u@h PRIVMSG #chan :c\r\n"s,
                 "#chan", "<bob> c ", ""},
        // Control bytes in a display text never reach the scrollback.
        LineCase{"ControlBytesStripped",
                 ":bob!u@h PRIVMSG #chan :\x03" "4,12red\x02 bold\x16\x0f plain\x07\r\n", "#chan",
                 "<bob> red bold plain ", ""},
        // A PING token is sent back as one word, whatever else the line holds.
        LineCase{"PingWithInjectedCommand", "PING :abc\rQUIT\r\n", "", "", "PONG :abc\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a line without end ---------------------------------------------------------------------

TEST_F(HostileTest, HundredKilobytesWithoutALineFeedAreCutAndTheNextLineIsWhole) {
  const std::string flood = ":bob!u@h PRIVMSG #chan :" + std::string(100 * 1024, 'x') + "\r\n";
  const std::vector<std::string> given = feed(flood + ":bob!u@h PRIVMSG #chan :after\r\n");

  // One line cut at 512 bytes, its rest dropped, then the next line whole.
  ASSERT_THAT(given, SizeIs(2));
  EXPECT_EQ(given[0], flood.substr(0, LineCutter::line_size));
  EXPECT_EQ(given[1], ":bob!u@h PRIVMSG #chan :after\r");
  EXPECT_EQ(last_line(chan_), "<bob> after ");
  // The cut line (which the scrollback may wrap) and the next one; nothing
  // of the dropped rest shows anywhere.
  EXPECT_LE(lines(chan_).size(), 3u);
  EXPECT_THAT(lines(general()), SizeIs(0));
  EXPECT_EQ(sent_back(), "");
}

// ---- a spam wave: every line from a new nickname ------------------------------------------

// Private windows open by themselves, as shipped; 2,000 nicknames each send
// one line. Only a few windows open, every line is still shown somewhere,
// and the client still answers.
TEST_F(HostileTest, SpamWaveFromNewNicknamesOpensFewWindowsAndLosesNoLine) {
  settings().autolaunch_private_window.store(1);
  remote_window_gate().reset();
  remote_window_gate().set_limits({10, 50});
  std::set<std::string> seen;
  auto collect = [&](Conversation* rec) {
    for (const std::string& l : lines(rec))
      if (l.rfind("*spam", 0) == 0) seen.insert(l.substr(1, l.find('*', 1) - 1));
  };
  constexpr int nicks = 2000;
  for (int from = 0; from < nicks; from += 100) {
    std::string wave;
    for (int i = from; i < from + 100; ++i)
      wave += ":spam" + std::to_string(i) + "!u@h PRIVMSG me :buy now\r\n";
    feed(wave);
    collect(general());
    if (from == 0) {
      const std::vector<std::string> shown = lines(general());
      EXPECT_EQ(std::count(shown.begin(), shown.end(),
                           "Too many new windows from the server: showing in the general window"),
                1);
    }
  }
  int windows = 0;
  for (Conversation* rec = general(); rec; rec = rec->next.load())
    if (rec->name.rfind("spam", 0) == 0 && rec->window.load() != 0) {
      ++windows;
      collect(rec);
    }
  EXPECT_EQ(windows, 10);
  EXPECT_EQ(seen.size(), std::size_t(nicks));

  feed(":carol!u@h PRIVMSG me :\x01PING 77\x01\r\n");
  EXPECT_THAT(sent_back(), HasSubstr("NOTICE carol :\x01PING 77"));
  settings().autolaunch_private_window.store(0);
}

// ---- the same line a thousand times -------------------------------------------------------

struct RepeatCase {
  const char* name;
  std::string line;
  std::string shown;  // the general window's last line
  std::string sent;   // everything sent back for the thousand lines
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class ThousandTimes : public HostileTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(ThousandTimes, ScrollbackStaysBoundedAndNothingExtraIsSent) {
  const RepeatCase& c = GetParam();
  // Flood control as a user would set it: three requests in ten seconds,
  // then a minute of refusals.
  settings().ctcp_flood_count.store(3);
  settings().ctcp_flood_interval.store(10);
  settings().ctcp_flood_pause.store(60);
  feed(times(1000, c.line));
  const std::vector<std::string> shown = lines(general());
  EXPECT_LE(shown.size(), 201u);
  EXPECT_EQ(last_line(general()), c.shown);
  EXPECT_EQ(sent_back(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ThousandTimes,
    ::testing::Values(
        RepeatCase{"Isupport",
                   ":irc.example.net 005 me CHANTYPES=# PREFIX=(ov)@+ NETWORK=Example "
                   "NICKLEN=30 :are supported by this server\r\n",
                   "", ""},
        RepeatCase{"CapabilityList", ":irc.example.net CAP * LS :multi-prefix sasl away-notify\r\n",
                   "<irc.example.net> LS multi-prefix sasl away-notify ", ""},
        RepeatCase{"CapabilityWithoutTrailingText", ":irc.example.net CAP * ACK\r\n", "<irc.example.net> ACK ", ""},
        // Every server PING is answered: the server would drop a client that
        // stopped.
        RepeatCase{"ServerPing", "PING :irc.example.net\r\n", "",
                   times(1000, "PONG :irc.example.net\r\n")},
        // Four answers, then the flood is declared and the rest are refused.
        RepeatCase{"CtcpPingFlood", ":bob!u@h PRIVMSG me :\x01PING 1\x01\r\n",
                   "CTCP flood detected, will allow CTCPs in 60 seconds",
                   times(4, "NOTICE bob :\x01PING 1\x01 \r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- DCC offers ---------------------------------------------------------------------------

struct OfferCase {
  const char* name;
  std::string line;  // the whole server line
  bool handed_on;
  DccOffer offer;    // what the main frame receives when handed on
};

void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

class HostileOffers : public HostileTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(HostileOffers, ReachTheMainFrameOnlyAsParsedFields) {
  const OfferCase& c = GetParam();
  feed(c.line);
  std::vector<std::string> posted = file_offers();
  for (const std::string& chat : chat_offers()) posted.push_back(chat);
  EXPECT_EQ(sent_back(), "");
  if (!c.handed_on) {
    EXPECT_THAT(posted, IsEmpty());
    return;
  }
  ASSERT_THAT(posted, SizeIs(1));
  DccOffer got;
  ASSERT_TRUE(decode_offer(posted[0], got));
  EXPECT_EQ(got.nick, c.offer.nick);
  EXPECT_EQ(got.file, c.offer.file);
  EXPECT_EQ(got.addr, c.offer.addr);
  EXPECT_EQ(got.port, c.offer.port);
  EXPECT_EQ(got.size, c.offer.size);
  // Whatever the sender wrote, a proposed file stays in the download folder.
  EXPECT_THAT(got.file, AllOf(Not(HasSubstr("/")), Not(HasSubstr("\\"))));
}

std::string offer_from(const std::string& prefix, const std::string& words) {
  return prefix + " PRIVMSG me :\x01" + words + "\x01\r\n";
}
const std::string bob = ":bob!u@h";

INSTANTIATE_TEST_SUITE_P(
    Lines, HostileOffers,
    ::testing::Values(
        // Without a sender there is nobody to receive from or chat with: a
        // chat offer would otherwise take over the general window.
        OfferCase{"SendFromTheServer", offer_from(":irc.example.net", "DCC SEND a.txt 1 2 3"),
                  false, {}},
        OfferCase{"ChatWithoutAnyPrefix", offer_from("", "DCC CHAT chat 2130706433 5000").substr(1),
                  false, {}},
        OfferCase{"PortZero", offer_from(bob, "DCC SEND a.txt 2130706433 0 10"), true,
                  {"bob", "a.txt", 2130706433u, 0, 10}},
        // Kept as offered; the transfer uses its low 16 bits.
        OfferCase{"PortAbove65535", offer_from(bob, "DCC SEND a.txt 2130706433 65536 10"), true,
                  {"bob", "a.txt", 2130706433u, 65536, 10}},
        OfferCase{"SizeAbove4GiB", offer_from(bob, "DCC SEND big.iso 2130706433 5000 6000000000"),
                  true, {"bob", "big.iso", 2130706433u, 5000, 6000000000LL}},
        OfferCase{"AddressAbove32BitsWraps",
                  offer_from(bob, "DCC SEND a.txt 4294967297 5000 1"), true,
                  {"bob", "a.txt", 1u, 5000, 1}},
        OfferCase{"AddressWithTwentyDigitsWraps",
                  offer_from(bob, "DCC SEND a.txt 99999999999999999999 5000 1"), true,
                  {"bob", "a.txt", 1661992959u, 5000, 1}},
        // A name in quotes (irssi and HexChat quote names with blanks) is
        // one word without its quotes, and keeps only its last part too.
        OfferCase{"QuotedNameWithABlank", offer_from(bob, "DCC SEND \"my file.txt\" 1 2 3"), true,
                  {"bob", "my file.txt", 1u, 2, 3}},
        OfferCase{"QuotedPathKeepsOnlyItsLastPart",
                  offer_from(bob, "DCC SEND \"../../.bashrc\" 1 2 3"), true,
                  {"bob", ".bashrc", 1u, 2, 3}},
        OfferCase{"EmptyQuotedName", offer_from(bob, "DCC SEND \"\" 1 2 3"), true,
                  {"bob", "\"\"", 1u, 2, 3}},
        OfferCase{"NameThatIsOnlyAFolder", offer_from(bob, "DCC SEND /etc/ 1 2 3"), true,
                  {"bob", "", 1u, 2, 3}},
        OfferCase{"NoWordsAtAll", offer_from(bob, "DCC SEND"), true, {"bob", "", 0u, 0, 0}},
        OfferCase{"LongNameCut", offer_from(bob, "DCC SEND " + std::string(300, 'n') + " 1 2 3"),
                  true, {"bob", std::string(127, 'n'), 1u, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- numeric replies with a word missing ---------------------------------------------------

struct NumericCase {
  const char* number;
  std::vector<std::string> words;  // after the numeric; the last may hold blanks
};

void PrintTo(const NumericCase& c, std::ostream* os) { *os << c.number; }

class NumericWithAWordMissing : public HostileTest,
                                public ::testing::WithParamInterface<NumericCase> {
 protected:
  static std::string line_of(const char* number, const std::vector<std::string>& words) {
    std::string line = std::string(":irc.example.net ") + number;
    for (const std::string& w : words) line += " " + w;
    return line + "\r\n";
  }
  // The same words, each marked "old" (the own nickname stays).
  static std::vector<std::string> marked_old(const std::vector<std::string>& words) {
    std::vector<std::string> old;
    for (const std::string& word : words) {
      if (word == "me") {
        old.push_back(word);
        continue;
      }
      std::string marked;
      std::string_view rest = word;
      for (std::string_view w = text::next_word(rest); !w.empty(); w = text::next_word(rest)) {
        const std::size_t keep = (w[0] == ':' || w[0] == '#') ? 1 : 0;
        marked += (marked.empty() ? "" : " ") + std::string(w.substr(0, keep)) + "old" +
                  std::string(w.substr(keep));
      }
      old.push_back(marked);
    }
    return old;
  }
  // The lines shown in the general and the channel window.
  std::vector<std::vector<std::string>> shown() { return {lines(general()), lines(chan_)}; }
  // What `after` holds beyond `before`, window by window. A window that was
  // closed in between (a refused join) counts as empty.
  static std::vector<std::string> added(const std::vector<std::vector<std::string>>& before,
                                        const std::vector<std::vector<std::string>>& after) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < after.size(); ++i)
      for (std::size_t j = before[i].size(); j < after[i].size(); ++j) lines.push_back(after[i][j]);
    return lines;
  }
};

// Each variant follows a complete reply whose words are all marked "old":
// no word of that earlier reply may ever show for the later, shorter one.
TEST_P(NumericWithAWordMissing, ShowsNothingStaleAndSendsNothingExtra) {
  const NumericCase& c = GetParam();
  const std::string number = c.number;
  // Our own address is known, so no reply makes the client look a name up.
  session().dcc_local_addr.store(0x0100007f);
  std::vector<std::vector<std::string>> variants;
  for (std::size_t drop = 0; drop < c.words.size(); ++drop) {
    std::vector<std::string> words = c.words;
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(drop));
    variants.push_back(words);
  }
  variants.push_back({});  // every word missing

  for (const std::vector<std::string>& words : variants) {
    const std::string line = line_of(c.number, words);
    SCOPED_TRACE(line);
    if (chan_->window.load() == 0) open_window("#chan");
    feed(line_of(c.number, marked_old(c.words)));
    session().wanted_nick.set("me");
    sent_back();
    const auto before = shown();

    feed(line);
    const std::vector<std::string> new_lines = added(before, shown());
    EXPECT_THAT(new_lines, Each(Not(HasSubstr("old"))));
    EXPECT_LE(new_lines.size(), 1u);
    if (number == "352") {
      EXPECT_THAT(new_lines, ElementsAre("Bad whois rsp received"));
    }
    // Only the nickname retry answers, whatever words it lacks; a refused
    // join closes its window without a PART (the user is not in it).
    EXPECT_EQ(sent_back(), number == "433" ? "NICK me^\r\n" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, NumericWithAWordMissing,
    ::testing::Values(
        NumericCase{"311", {"me", "bob", "~bob", "host.example.org", "*", ":Bob Example"}},
        NumericCase{"312", {"me", "bob", "irc.example.net", ":Example server"}},
        NumericCase{"317", {"me", "bob", "42", "1765880000", ":seconds idle, signon time"}},
        NumericCase{"319", {"me", "bob", ":@#chan #zolvo"}},
        NumericCase{"324", {"me", "#chan", "+ntl", "25"}},
        NumericCase{"332", {"me", "#chan", ":The topic of the channel"}},
        NumericCase{"352", {"me", "#chan", "~bob", "host.example.org", "irc.example.net", "bob", "H@",
                            ":0 Bob Example"}},
        NumericCase{"353", {"me", "=", "#chan", ":@me bob +carol"}},
        NumericCase{"367", {"me", "#chan", "*!*@bad.example.com", "op", "1765880000"}},
        NumericCase{"433", {"*", "me", ":Nickname is already in use"}},
        NumericCase{"471", {"me", "#chan", ":Cannot join channel (+l)"}}),
    [](const auto& info) { return std::string("Numeric") + info.param.number; });

}  // namespace
