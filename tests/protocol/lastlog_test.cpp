// /LASTLOG lists a window's own lines that hold a text, under a header
// line, the newest 200 at most, in that window.
#include <gmock/gmock.h>

#include <thread>

#include "common/clock.h"
#include "config/settings.h"
#include "engine_fixture.h"
#include "windows/lastlog.h"
#include "windows/output.h"

namespace {

using ::testing::ElementsAre;

class LastlogTest : public EngineFixture {
 protected:
  // The lines shown after the `before` that were there already.
  std::vector<std::string> lines_after(Conversation* rec, std::size_t before) {
    const std::vector<std::string> all = lines(rec);
    return {all.begin() + std::ptrdiff_t(before), all.end()};
  }
};

TEST_F(LastlogTest, ListsTheMatchingLinesOfThatWindowOnlyUnderAHeader) {
  Conversation* chan = open_window("#c");
  Conversation* other = open_window("#other");
  print_msg(0, chan, "<bob> the Release is out");
  print_msg(0, chan, "<carol> nothing to see");
  // What a line says counts, not its colours.
  print_msg(0, chan, "<dave> \x02rel\x02" "ease notes");
  print_msg(0, other, "<erin> release elsewhere");
  run_queued();
  const std::size_t before = lines(chan).size();
  type(chan, "/lastlog release");
  EXPECT_THAT(lines_after(chan, before),
              ElementsAre("*** Lastlog \"release\": 2 lines", "<bob> the Release is out",
                          "<dave> release notes"));
  // -case compares letters in their case; the earlier header is no match.
  const std::size_t later = lines(chan).size();
  type(chan, "/lastlog -case Release");
  EXPECT_THAT(lines_after(chan, later),
              ElementsAre("*** Lastlog \"Release\": 2 lines", "<bob> the Release is out",
                          "<bob> the Release is out"));
}

TEST_F(LastlogTest, TheNewest200AndNeverTheTimestamp) {
  settings().scrollback_lines.store(1000);
  settings().timestamps.store(1);
  zclock::set_fake(12 * 3600);  // every stamp holds "12"
  Conversation* chan = open_window("#busy");
  for (int i = 0; i < 250; ++i) print_msg(0, chan, "<bob> line " + std::to_string(i) + " with a needle");
  print_msg(0, chan, "<bob> no match here");
  run_queued();
  const std::size_t before = lines(chan).size();
  type(chan, "/lastlog needle");
  const std::vector<std::string> shown = lines_after(chan, before);
  ASSERT_EQ(shown.size(), 201u);
  EXPECT_EQ(shown[0], "[12:00] *** Lastlog \"needle\": the last 200 of 250 lines");
  EXPECT_EQ(shown[1], "[12:00] <bob> line 50 with a needle");
  EXPECT_EQ(shown[200], "[12:00] <bob> line 249 with a needle");
  // The found lines keep the stamps they were shown with, not a second.
  const std::vector<HeldLine> held = fe->window_lines(*chan);
  EXPECT_EQ(held.back().stamp_bytes, std::string("[12:00] ").size());
  const std::size_t later = lines(chan).size();
  type(chan, "/lastlog 12:");
  EXPECT_THAT(lines_after(chan, later), ElementsAre("[12:00] *** Lastlog no line holds \"12:\""));
  zclock::set_fake(0);
}

TEST_F(LastlogTest, WithoutTextItSaysHowAndAProcedureIsTold) {
  Conversation* chan = open_window("#c");
  type(chan, "/lastlog   ");
  EXPECT_EQ(last_line(chan), "Use syntax  /lastlog [-case] text");
  // Only a line typed in the window reads the window's lines.
  std::thread script([&] { write_to_server(0, *chan, "/lastlog x"); });
  script.join();
  run_queued();
  EXPECT_EQ(last_line(chan), "/lastlog searches only from a line typed in its window");
}

TEST(ParseLastlog, OptionAndText) {
  EXPECT_EQ(parse_lastlog(" -case  Foo bar ").text, "Foo bar");
  EXPECT_TRUE(parse_lastlog(" -case  Foo bar ").match_case);
  EXPECT_FALSE(parse_lastlog(" -cases").match_case);
  EXPECT_EQ(parse_lastlog(" -cases").text, "-cases");
}

}  // namespace
