// The language filter on shown and sent text, and the sound player started
// for CTCP SOUND requests.
#include <gmock/gmock.h>
#include <dirent.h>

#include "config/filter.h"
#include "config/hooks.h"
#include "config_fixture.h"
#include "config/settings.h"

namespace {

using ::testing::ElementsAre;

class FilterTest : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    settings().language_filter.store(1);
  }
};

// ---- inbound -------------------------------------------------------------------------------

struct InboundCase {
  const char* name;
  std::string procedure;  // "" leaves filter.in missing
  std::vector<std::string> channel, general;
};

void PrintTo(const InboundCase& c, std::ostream* os) { *os << c.name; }

class Inbound : public FilterTest, public ::testing::WithParamInterface<InboundCase> {};

TEST_P(Inbound, ShownLines) {
  const InboundCase& c = GetParam();
  settings().language_filter.store(0);  // the window's title would pass the filter too
  Conversation* chan = open_window("#chan");
  settings().language_filter.store(1);
  if (!c.procedure.empty()) write_file("filter.in", c.procedure);
  parse(":bob!u@h PRIVMSG #chan :darn it\r");
  EXPECT_EQ(lines(chan), c.channel);
  EXPECT_EQ(lines(general()), c.general);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, Inbound,
    ::testing::Values(
        InboundCase{"ReturningItsArgumentChangesNothing", "return arg(1)\n", {"<bob> darn it "},
                    {}},
        InboundCase{"AnEmptyResultChangesNothing", "return ''\n", {"<bob> darn it "}, {}},
        InboundCase{"TheResultReplacesTheText", "return changestr('darn', arg(1), 'gosh')\n",
                    {"<bob> gosh it "}, {}},
        // The error line itself is shown unfiltered: once per text, no loop.
        InboundCase{"AFailingFilterIsReportedOncePerText", "return (\n", {"<bob> darn it "},
                    {"Language Filter Error RC = -36 0"}},
        InboundCase{"AMissingFilterIsReportedOncePerText", "", {"<bob> darn it "},
                    {"Language Filter Error RC = -3 0"}}));

TEST_F(FilterTest, ShortLinesNeverReachTheFilter) {
  write_file("filter.in", "return 'CHANGED'\n");
  print_msg(0, general(), "ab\n");
  print_msg(0, general(), "abc\n");
  EXPECT_THAT(lines(general()), ElementsAre("CHANGED"));
}

TEST_F(FilterTest, ResultsAreCutTo512Characters) {
  write_file("filter.in", "return copies('y', 2000)\n");
  std::string text = "some text";
  call_filter_proc(filter_in, text);
  EXPECT_EQ(text, std::string(512, 'y'));
}

// ---- outbound ------------------------------------------------------------------------------

TEST_F(FilterTest, SentTextPassesTheOutboundFilter) {
  connect();
  write_file("filter.out", "return translate(arg(1))\n");
  Conversation* chan = open_window("#chan");
  type(chan, "quiet please");
  EXPECT_EQ(sent(), "PRIVMSG #chan :QUIET PLEASE\r\n");
}

TEST_F(FilterTest, WithoutAnOutboundFilterEveryLineIsReportedAndSentUnchanged) {
  connect();
  write_file("filter.in", "return arg(1)\n");
  Conversation* chan = open_window("#chan");
  type(chan, "one");
  type(chan, "two");
  EXPECT_EQ(sent(), "PRIVMSG #chan :one\r\nPRIVMSG #chan :two\r\n");
  EXPECT_THAT(lines(general()), ElementsAre("Language Filter Error RC = -3 0",
                                            "Language Filter Error RC = -3 0"));
}

// ---- sounds --------------------------------------------------------------------------------

class SoundTest : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // The player writes how many arguments it got, then each on a line.
    write_file("player.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > argv.tmp\nmv argv.tmp argv.txt\n");
    ::chmod("player.sh", 0755);
    settings().sound_player.set(dir_ + "/player.sh");
    // The player is one per process: an earlier case's must have ended.
    wait_until([] { return !client().sound_playing.load(); }, 20);
  }
  void TearDown() override {
    wait_until([] { return !client().sound_playing.load(); }, 20);
    ConfigFixture::TearDown();
  }
  // A player that notes each start in starts.txt and plays a while.
  void use_slow_player() {
    write_file("slow.sh", "#!/bin/sh\necho \"$1\" >> starts.txt\nsleep 1\n");
    ::chmod("slow.sh", 0755);
    settings().sound_player.set(dir_ + "/slow.sh");
  }
  void sound(const std::string& file) {
    parse(":bob!u@h PRIVMSG #chan :\x01SOUND " + file + "\x01\r");
  }
  static int thread_count() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
      while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
      ::closedir(d);
    }
    return n;
  }
  // What the player received, once it has run.
  std::string player_argv() {
    wait_until([&] { return exists("argv.txt"); }, 20);
    return read_file("argv.txt");
  }
};

struct SoundCase {
  const char* name;
  std::string invocation;  // soundinv
  std::string request;     // after "SOUND "
  std::string argv;        // "" when the player must not start
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class Sounds : public SoundTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(Sounds, ThePlayerGetsOneArgument) {
  const SoundCase& c = GetParam();
  settings().sound_argument.set(c.invocation);
  open_window("#chan");
  parse(":bob!u@h PRIVMSG #chan :\x01SOUND " + c.request + "\x01\r");
  if (c.argv.empty()) {
    // A request that names nothing starts nothing; a later one shows the
    // player works.
    parse(":bob!u@h PRIVMSG #chan :\x01SOUND later.wav\x01\r");
    EXPECT_EQ(player_argv(), "1\n" + c.invocation + "later.wav\n");
    return;
  }
  EXPECT_EQ(player_argv(), c.argv);
}

INSTANTIATE_TEST_SUITE_P(
    Player, Sounds,
    ::testing::Values(
        SoundCase{"InvocationThenTheFile", "-q /snd/", "ding.wav", "1\n-q /snd/ding.wav\n"},
        SoundCase{"OnlyTheFirstWord", "/snd/", "two words.wav", "1\n/snd/two\n"},
        SoundCase{"ShellTextIsJustAName", "/snd/", "$(touch;x)`y`", "1\n/snd/$(touch;x)`y`\n"},
        SoundCase{"OnlyTheLastPathComponent", "/snd/", "../../etc/passwd", "1\n/snd/passwd\n"},
        SoundCase{"NoOptionFromARemoteName", "", "--output=x", "1\n./--output=x\n"},
        SoundCase{"AFolderNamesNoFile", "/snd/", "../", ""}));

// While a sound plays, further requests start nothing: no player process
// and no thread each. Once it has ended the next request plays.
TEST_F(SoundTest, AFloodOfSoundsStartsOnePlayerAtATime) {
  use_slow_player();
  open_window("#chan");
  // The first request starts the player and its waiter (and, under the
  // thread sanitizer, the sanitizer's own thread): the rest add none.
  sound("ding.wav");
  const int threads = thread_count();
  for (int i = 0; i < 199; ++i) sound("ding.wav");
  EXPECT_LE(thread_count(), threads);
  ASSERT_TRUE(wait_until([] { return !client().sound_playing.load(); }, 20));
  EXPECT_EQ(read_file("starts.txt"), "ding.wav\n");

  sound("dong.wav");
  EXPECT_TRUE(wait_until([&] { return read_file("starts.txt") == "ding.wav\ndong.wav\n"; }));
}

// Sound requests count towards the CTCP flood control and are refused,
// though still shown, while it holds.
TEST_F(SoundTest, TheFloodControlStopsSounds) {
  settings().ctcp_flood_count.store(3);
  settings().ctcp_flood_interval.store(10);
  settings().ctcp_flood_pause.store(60);
  use_slow_player();
  Conversation* chan = open_window("#chan");
  for (int i = 0; i < 5; ++i) sound("ding.wav");
  EXPECT_EQ(last_line(general()), "CTCP flood detected, will allow CTCPs in 60 seconds");
  ASSERT_TRUE(wait_until([] { return !client().sound_playing.load(); }, 20));

  zclock::advance(59);
  sound("refused.wav");
  EXPECT_EQ(last_line(chan), "<bob> plays sound refused.wav   *");
  zclock::advance(1);
  sound("dong.wav");
  EXPECT_TRUE(wait_until([&] { return read_file("starts.txt") == "ding.wav\ndong.wav\n"; }));
}

TEST_F(SoundTest, AMissingPlayerIsNoFailureOfTheProgram) {
  call_sound(dir_ + "/no-such-player", "x");
  call_sound(dir_ + "/player.sh", "one argument, with blanks");
  EXPECT_EQ(player_argv(), "1\none argument, with blanks\n");
}

}  // namespace
