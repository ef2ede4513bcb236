#include "net/line_cutter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Feeds the receives one by one, then reports the connection closed.
std::vector<std::string> cut(const std::vector<std::string>& receives) {
  std::size_t next = 0;
  std::vector<std::string> lines;
  LineCutter::run(
      [&](char* buf, std::size_t cap) -> int {
        if (next == receives.size()) return 0;
        const std::string& r = receives[next++];
        EXPECT_LE(r.size(), cap);
        std::memcpy(buf, r.data(), r.size());
        return static_cast<int>(r.size());
      },
      [&](std::string& line) { lines.push_back(line); });
  return lines;
}

struct CutCase {
  const char* name;
  std::vector<std::string> receives;
  std::vector<std::string> lines;
};

class LineCutting : public ::testing::TestWithParam<CutCase> {};

TEST_P(LineCutting, DeliversTheExpectedLines) {
  EXPECT_EQ(cut(GetParam().receives), GetParam().lines);
}

const std::string x300(300, 'x');
const std::string y300(300, 'y');

INSTANTIATE_TEST_SUITE_P(
    Cases, LineCutting,
    ::testing::Values(
        CutCase{"SplitAcrossTwoReceives", {"PING :a\r\nPRIV", "MSG #c :hi\r\n"},
                {"PING :a\r", "PRIVMSG #c :hi\r"}},
        CutCase{"ReceiveEndingWithLineFeedLeavesNothingOver", {"A\n", "B\n"}, {"A", "B"}},
        CutCase{"SeveralLinesInOneReceive", {"A\nB\nC", "D\nE\n"}, {"A", "B", "CD", "E"}},
        // A line stays partial over any number of receives until its line feed.
        CutCase{"LineOverThreeReceives", {"AB", "CD", "EF\n"}, {"ABCDEF"}},
        CutCase{"ForgedLineInTheMiddleReceive",
                {":a!u@h PRIVMSG #c :x", " PING :forged ", "y\r\n"},
                {":a!u@h PRIVMSG #c :x PING :forged y\r"}},
        // An over-long line is cut at 512; its rest never becomes a line.
        CutCase{"JoinedLineCutTo512", {x300, y300 + "\nZ\n"},
                {x300 + std::string(212, 'y'), "Z"}},
        CutCase{"OverlongRestSpanningReceivesDropped",
                {x300, y300, ":forged PING :x", "\nZ\n"},
                {x300 + std::string(212, 'y'), "Z"}},
        CutCase{"CarriageReturnKept", {"A\r\n"}, {"A\r"}},
        CutCase{"OnlyACarriageReturn", {"\r\n"}, {"\r"}},
        CutCase{"EmptyLine", {"\nA\n"}, {"", "A"}},
        // A NUL ends its own line's text but neither hides the line feed
        // after it nor touches the next line.
        CutCase{"NulInsideALine", {"AB\0CD\nEF\n"s}, {"AB", "EF"}},
        CutCase{"NulInTheFirstPartOfAJoinedLine", {"AB\0C"s, "D\nEF\n"}, {"AB", "EF"}},
        CutCase{"NulInTheSecondPartOfAJoinedLine", {"AB", "C\0D\nEF\n"s}, {"ABC", "EF"}},
        CutCase{"ExactlyFullLineKept", {std::string(512, 'q'), "\nZ\n"},
                {std::string(512, 'q'), "Z"}},
        CutCase{"NothingReceived", {}, {}},
        CutCase{"UnfinishedLineLostWhenTheConnectionEnds", {"A\nB"}, {"A"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineCutter, HundredKilobyteLineWithoutLineFeedGivesOneCutLine) {
  std::vector<std::string> receives(200, std::string(512, 'a'));
  receives.push_back("\nB\n");
  EXPECT_EQ(cut(receives), (std::vector<std::string>{std::string(512, 'a'), "B"}));
}

TEST(LineCutter, SixHundredByteLineThenANormalLineGiveTwoLines) {
  const std::string body = ":srv NOTICE me :" + std::string(584, 'n');  // 600 bytes
  const std::string stream = body + "\r\n:srv PING :tok\r\n";
  // Whatever the receive boundaries, the same two lines.
  for (std::size_t step : {1u, 7u, 100u, 512u}) {
    SCOPED_TRACE(step);
    std::vector<std::string> receives;
    for (std::size_t at = 0; at < stream.size(); at += step) receives.push_back(stream.substr(at, step));
    EXPECT_EQ(cut(receives), (std::vector<std::string>{body.substr(0, 512), ":srv PING :tok\r"}));
  }
}

// The tags a server puts before a line do not count towards its 512
// bytes: a long message with its time, msgid and account arrives whole,
// in any receives. Tags past their own limit end the line there.
TEST(LineCutter, TagsHaveRoomOfTheirOwn) {
  const std::string tags = "@time=2026-12-17T10:00:00.000Z;msgid=" + std::string(200, 'm') + ";account=bob";
  const std::string body = ":bob!u@h PRIVMSG #c :" + std::string(512 - 24, 'w') + "\r";  // 512 bytes
  for (std::size_t step : {1u, 100u, 5000u}) {
    SCOPED_TRACE(step);
    const std::string stream = tags + " " + body + "\nZ\n";
    std::vector<std::string> receives;
    for (std::size_t at = 0; at < stream.size(); at += step) receives.push_back(stream.substr(at, step));
    EXPECT_EQ(cut(receives), (std::vector<std::string>{tags + " " + body, "Z"}));
  }
  const std::string huge = "@" + std::string(9000, 't');
  const std::vector<std::string> cut_short = cut({huge.substr(0, 5000), huge.substr(5000) + " :x\nZ\n"});
  ASSERT_EQ(cut_short.size(), 2u);
  EXPECT_EQ(cut_short[0].size(), LineCutter::max_tags + 1 + LineCutter::line_size);
  EXPECT_EQ(cut_short[1], "Z");
}

// Cuts `text` into `pieces` receives at the boundaries given by `cuts`.
std::vector<std::string> split_at(const std::string& text, const std::vector<std::size_t>& cuts) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t c : cuts) {
    parts.push_back(text.substr(from, c - from));
    from = c;
  }
  parts.push_back(text.substr(from));
  return parts;
}

TEST(LineCutter, LineSplitOverOneToFiveReceivesAtEveryPositionArrivesOnceWhole) {
  const std::string line = ":nick!u@h PRIVMSG #chan :hi there\r";
  const std::string stream = line + "\n";
  const std::vector<std::string> want{line};
  const std::size_t n = stream.size();
  // One receive; then every choice of boundaries for 2 and 3 receives, and
  // sliding windows of boundaries for 4 and 5 (every position is a boundary
  // in some case).
  EXPECT_EQ(cut({stream}), want);
  for (std::size_t a = 1; a < n; ++a) {
    ASSERT_EQ(cut(split_at(stream, {a})), want) << a;
    for (std::size_t b = a + 1; b < n; ++b) ASSERT_EQ(cut(split_at(stream, {a, b})), want) << a << ' ' << b;
  }
  for (std::size_t a = 1; a + 3 < n; ++a) {
    ASSERT_EQ(cut(split_at(stream, {a, a + 1, a + 3})), want) << a;
    for (std::size_t b = a + 1; b + 2 < n; ++b)
      ASSERT_EQ(cut(split_at(stream, {a, b, b + 1, b + 2})), want) << a << ' ' << b;
  }
}

TEST(LineCutter, StopsWhenAReceiveFailsMidLine) {
  int calls = 0;
  std::vector<std::string> lines;
  LineCutter::run(
      [&](char* buf, std::size_t) -> int {
        if (++calls > 1) return -1;
        std::memcpy(buf, "A\npartial", 9);
        return 9;
      },
      [&](std::string& line) { lines.push_back(line); });
  EXPECT_EQ(lines, std::vector<std::string>{"A"});
  EXPECT_EQ(calls, 2);
}

}  // namespace
