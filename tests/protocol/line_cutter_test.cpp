#include "protocol/line_cutter.h"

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
        // The partial line takes all of a receive without a line feed; the
        // receive after that starts a new line.
        CutCase{"ReceiveWithoutLineFeedJoinsWhole", {"AB", "CD", "EF\n"}, {"ABCD", "EF"}},
        CutCase{"JoinedLineCutTo512", {x300, y300 + "\nZ\n"},
                {x300 + std::string(212, 'y'), "Z"}},
        CutCase{"CarriageReturnKept", {"A\r\n"}, {"A\r"}},
        CutCase{"OnlyACarriageReturn", {"\r\n"}, {"\r"}},
        CutCase{"EmptyLine", {"\nA\n"}, {"", "A"}},
        // A NUL ends its own line's text but neither hides the line feed
        // after it nor touches the next line.
        CutCase{"NulInsideALine", {"AB\0CD\nEF\n"s}, {"AB", "EF"}},
        CutCase{"NulInTheFirstPartOfAJoinedLine", {"AB\0C"s, "D\nEF\n"}, {"AB", "EF"}},
        CutCase{"NulInTheSecondPartOfAJoinedLine", {"AB", "C\0D\nEF\n"s}, {"ABC", "EF"}},
        CutCase{"NothingReceived", {}, {}},
        CutCase{"UnfinishedLineLostWhenTheConnectionEnds", {"A\nB"}, {"A"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineCutter, HundredKilobyteLineWithoutLineFeedComesInPiecesOf512) {
  // 200 full receives of one endless line, then the line feed alone: every
  // second receive is joined to the one before and cut, the rest dropped.
  std::vector<std::string> receives(200, std::string(512, 'a'));
  receives.push_back("\n");
  std::vector<std::string> lines = cut(receives);
  ASSERT_EQ(lines.size(), 101u);
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(lines[i], std::string(512, 'a')) << i;
  EXPECT_EQ(lines[100], "");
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
