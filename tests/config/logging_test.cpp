// Logging: which file each window's lines go to and how they look, the
// debug log of protocol lines, and its replay through the parser.
#include <gmock/gmock.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "config/hooks.h"
#include "config/logging.h"
#include "config_fixture.h"
#include "config/settings.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class LoggingTest : public ConfigFixture {
 protected:
  // Log lines carry local times: the tests read them in UTC.
  void SetUp() override {
    ConfigFixture::SetUp();
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (tz) old_tz_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    had_tz_ ? ::setenv("TZ", old_tz_.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
    ConfigFixture::TearDown();
  }
  // What every line starts with at the fixture's time, by default.
  static constexpr const char* stamp = "[1970-01-12 13:46:40] ";
  // Every file of the working folder and below, but the settings file.
  std::set<std::string> files(const std::string& sub = ".") {
    std::set<std::string> names;
    if (DIR* d = ::opendir(sub.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == ".." || n == "zolvo.ini") continue;
        const std::string path = sub == "." ? n : sub + "/" + n;
        if (e->d_type == DT_DIR) {
          for (const std::string& f : files(path)) names.insert(f);
        } else {
          names.insert(path);
        }
      }
      ::closedir(d);
    }
    return names;
  }
  // The lines of the general window that tell of a log failure.
  std::vector<std::string> told() {
    std::vector<std::string> out;
    for (const std::string& l : lines(general()))
      if (l.rfind("Cannot ", 0) == 0) out.push_back(l);
    return out;
  }
  static unsigned mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

// ---- which file, which line ----------------------------------------------------------------

struct LogCase {
  const char* name;
  std::string folder;
  std::string window;  // "" is the general window
  bool log_private, log_channel;
  std::string file;  // "" when nothing is logged
  std::string line;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogFiles : public LoggingTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogFiles, NameAndLine) {
  const LogCase& c = GetParam();
  // "~/" is the home folder; here the working folder stands in for it.
  const char* home = std::getenv("HOME");
  const std::string old_home = home ? home : "";
  ::setenv("HOME", dir_.c_str(), 1);
  struct Restore {
    std::string home;
    bool had;
    ~Restore() { had ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME"); }
  } restore{old_home, home != nullptr};
  settings().log_folder.set(c.folder);
  settings().log_private.store(c.log_private);
  settings().log_channel.store(c.log_channel);
  Conversation* rec = c.window.empty() ? general() : session().conversations.add(c.window);
  write_log(rec, "hello there");
  write_log(rec, "second");
  if (c.file.empty()) {
    EXPECT_THAT(files(), ::testing::IsEmpty());
    return;
  }
  EXPECT_THAT(files(), ElementsAre(c.file));
  EXPECT_EQ(read_file(c.file), stamp + c.line + "hello there\n" + stamp + c.line + "second\n");
}

INSTANTIATE_TEST_SUITE_P(
    Logging, LogFiles,
    ::testing::Values(
        LogCase{"PrivateWindow", "", "joe", true, false, "joe.log", "joe--"},
        LogCase{"ChannelDotsBecomeUnderscores", "", "#os2.de", false, true, "#os2_de.log",
                "#os2.de--"},
        LogCase{"FolderWithADotIsKept", "irc.log/", "#chan", false, true, "irc.log/#chan.log",
                "#chan--"},
        LogCase{"MissingDottedFoldersAreMade", "a.b/logs.d/", "#os2.de", false, true,
                "a.b/logs.d/#os2_de.log", "#os2.de--"},
        LogCase{"HiddenFolderInTheHome", "~/.zolvo/logs/", "joe.b", true, false,
                ".zolvo/logs/joe_b.log", "joe.b--"},
        LogCase{"AFolderWithoutASlashHoldsTheFiles", "irc-logs", "#chan", false, true,
                "irc-logs/#chan.log", "#chan--"},
        LogCase{"HomeFolderWithoutASlash", "~/logs", "joe", true, false, "logs/joe.log",
                "joe--"},
        LogCase{"AmpersandChannelFollowsThePrivateRule", "", "&local", true, false,
                "&local.log", "&local--"},
        LogCase{"AmpersandChannelNotUnderChannelLogging", "", "&local", false, true, "", ""},
        LogCase{"ChannelNotUnderPrivateLogging", "", "#chan", true, false, "", ""},
        LogCase{"GeneralWindowUnderChannelLogging", "", "", false, true, "main.log", "--"},
        LogCase{"GeneralWindowWithAPrefix", "irc.log/", "", false, true, "irc.log/main.log",
                "--"},
        LogCase{"GeneralWindowInAFolderWithoutASlash", "irc.log", "", false, true,
                "irc.log/main.log", "--"},
        LogCase{"GeneralWindowNeverUnderPrivateLoggingAlone", "", "", true, false, "", ""},
        LogCase{"SlashesInARemoteNameStayInTheFolder", "irc_log/", "../../x", true, false,
                "irc_log/______x.log", "../../x--"}));

TEST_F(LoggingTest, ShownLinesAreLoggedAsShownUnderTheWindowsName) {
  settings().log_channel.store(1);
  Conversation* chan = open_window("#chan");
  parse(":bob!u@h PRIVMSG #chan :\x03" "4red\x03 \x1funder\x1f \x03" "04100 text\r");
  EXPECT_EQ(read_file("#chan.log"), stamp + std::string("#chan--<bob> red under 100 text \n"));
  // A line for a closed window is still logged under its name.
  chan->window.store(0);  // its window is gone
  zclock::advance(61);
  parse(":bob!u@h PRIVMSG #chan :later\r");
  EXPECT_EQ(read_file("#chan.log"), stamp + std::string("#chan--<bob> red under 100 text \n") +
                                        "[1970-01-12 13:47:41] #chan--<bob> later \n");
}

// Each line starts with the time of its event: the server's time on a
// dated line (a bouncer's replay), in the format the settings give.
TEST_F(LoggingTest, EachLineStartsWithTheTimeOfItsEvent) {
  settings().log_channel.store(1);
  const struct {
    const char* settings;
    const char* line;
    const char* logged;
  } cases[] = {
      {"", ":bob!u@h PRIVMSG #chan :now\r", "[1970-01-12 13:46:40] #chan--<bob> now \n"},
      {"", "@time=2026-12-16T08:30:05.250Z :bob!u@h PRIVMSG #chan :then\r",
       "[2026-12-16 08:30:05] #chan--<bob> then \n"},
      {"log_timestamp_format=%H:%M:%S |\n", ":bob!u@h PRIVMSG #chan :own\r",
       "13:46:40 | #chan--<bob> own \n"},
      {"log_timestamp_format= \n", ":bob!u@h PRIVMSG #chan :blank\r",
       "[1970-01-12 13:46:40] #chan--<bob> blank \n"},
  };
  open_window("#chan");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    write_settings(c.settings);
    ::unlink("#chan.log");
    parse(c.line);
    EXPECT_EQ(read_file("#chan.log"), c.logged);
  }
}

// A network named by its 005 after its first lines (named after its
// server until then) keeps one file per conversation: what was written
// under the server's name moves along, after what earlier runs left.
TEST_F(LoggingTest, ANetworkNamedLaterKeepsOneFilePerConversation) {
  settings().log_channel.store(1);
  Session& other = client().add_session();
  other.server_host.set("127.0.0.1");
  other.conversations.add("");
  Conversation* chan = other.conversations.add("#walk");
  ASSERT_EQ(::mkdir("TestNet", 0700), 0);
  write_file("TestNet/#walk.log", "from an earlier run\n");
  write_log(other.conversations.head(), "connecting");
  write_log(chan, "before");
  EXPECT_EQ(files(), (std::set<std::string>{"127.0.0.1/main.log", "127.0.0.1/#walk.log",
                                            "TestNet/#walk.log"}));
  other.network.set("TestNet");
  write_log(chan, "after");
  write_log(other.conversations.head(), "named");
  EXPECT_EQ(files(), (std::set<std::string>{"TestNet/main.log", "TestNet/#walk.log"}));
  EXPECT_FALSE(exists("127.0.0.1"));
  EXPECT_EQ(read_file("TestNet/#walk.log"), std::string("from an earlier run\n") + stamp +
                                                "#walk--before\n" + stamp + "#walk--after\n");
  EXPECT_EQ(read_file("TestNet/main.log"),
            std::string(stamp) + "--connecting\n" + stamp + "--named\n");
}

// No window's lines reach another window's file, another network's or the
// program's own: a later network keeps its files in a folder named after
// it, and a private conversation with someone called "main" or "debug"
// gets a name no window name can take.
TEST_F(LoggingTest, EveryWindowKeepsAFileOfItsOwn) {
  settings().log_channel.store(1);
  settings().log_private.store(1);
  Session& other = client().add_session();
  other.network.set("Other.Net");
  other.conversations.add("");
  // A name from the network never leads out of the log folder.
  Session& hostile = client().add_session();
  hostile.network.set("../up");
  hostile.conversations.add("");
  const struct {
    Session* network;
    const char* window;  // "" is the general window
    const char* file;
  } rows[] = {
      {&session(), "", "main.log"},
      {&session(), "#linux", "#linux.log"},
      {&session(), "joe", "joe.log"},
      {&session(), "main", "main.private.log"},
      {&session(), "Debug", "debug.private.log"},
      {&session(), "main.private", "main_private.log"},
      {&session(), "Other_Net_main", "other_net_main.log"},
      {&session(), "Other.Net", "other_net.log"},
      {&other, "", "Other.Net/main.log"},
      {&other, "#linux", "Other.Net/#linux.log"},
      {&other, "joe", "Other.Net/joe.log"},
      {&other, "main", "Other.Net/main.private.log"},
      {&other, "debug", "Other.Net/debug.private.log"},
      {&hostile, "", "_.._up/main.log"},
  };
  for (const auto& r : rows) {
    Conversation* rec = *r.window ? r.network->conversations.add(r.window) : r.network->conversations.head();
    write_log(rec, r.file);
  }
  std::set<std::string> expected;
  for (const auto& r : rows) {
    expected.insert(r.file);
    EXPECT_EQ(read_file(r.file), stamp + std::string(r.window) + "--" + r.file + "\n") << r.file;
  }
  EXPECT_EQ(files(), expected);
}

// The nickname a private message comes from never opens the general
// window's log or the debug log the replay reads.
TEST_F(LoggingTest, ANicknameCannotWriteIntoTheProgramsLogs) {
  settings().log_private.store(1);
  settings().log_channel.store(1);
  settings().autolaunch_private_window.store(1);
  parse(":main!u@h PRIVMSG me :forged one\r");
  parse(":debug!u@h PRIVMSG me :forged two\r");
  fe->deliver();
  EXPECT_THAT(read_file("main.log"), Not(HasSubstr("forged")));
  EXPECT_FALSE(exists("debug.log"));
  EXPECT_THAT(read_file("main.private.log"), HasSubstr("forged one"));
  EXPECT_THAT(read_file("debug.private.log"), HasSubstr("forged two"));
}

TEST_F(LoggingTest, LinesFromManyThreadsStayWhole) {
  settings().log_private.store(1);
  Conversation* rec = session().conversations.add("joe");
  const std::string body(300, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) write_log(rec, std::to_string(t) + body);
    });
  for (std::thread& w : writers) w.join();
  std::istringstream in(read_file("joe.log"));
  int count = 0;
  for (std::string line; std::getline(in, line); ++count)
    ASSERT_THAT(line, ::testing::MatchesRegex("\\[1970-01-12 13:46:40\\] joe--[0-3]x{300}")) << "line " << count;
  EXPECT_EQ(count, 800);
}

// ---- files, folders and failures ----------------------------------------------------------

// Logs hold private conversations: the files the program creates are the
// user's alone, and so are the folders it makes for them. A folder that
// was there keeps its mode.
TEST_F(LoggingTest, NewLogsAndTheFoldersMadeForThemArePrivate) {
  const mode_t old_mask = ::umask(022);
  ::mkdir("open", 0755);
  settings().log_private.store(1);
  settings().log_channel.store(1);
  settings().debug_log.store(1);
  settings().log_folder.set("made/deeper/");
  write_log(session().conversations.add("joe"), "just between us");
  write_log(general(), "general");
  settings().log_folder.set("open/");
  write_log(session().conversations.add("#chan"), "hello");
  ::umask(old_mask);
  for (const char* folder : {"made", "made/deeper"}) EXPECT_EQ(mode(folder), 0700u) << folder;
  for (const char* file : {"made/deeper/joe.log", "made/deeper/main.log", "open/#chan.log",
                           "debug.log"})
    EXPECT_EQ(mode(file), 0600u) << file;
  EXPECT_EQ(mode("open"), 0755u);
  EXPECT_TRUE(told().empty());
}

// A line the disk takes only part of is taken back, so no half line stays;
// each file's failure is told once, and again only after writing it has
// worked in between. (A file size limit stands in for a nearly full disk,
// /dev/full for a full one.)
TEST_F(LoggingTest, ALineTheDiskCannotTakeWholeLeavesNothingAndIsToldOnce) {
  settings().log_private.store(1);
  Conversation* joe = session().conversations.add("joe");
  write_log(joe, "first");
  const std::string first = read_file("joe.log");
  ASSERT_EQ(first, stamp + std::string("joe--first\n"));

  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit room = old_limit;
  room.rlim_cur = first.size() + 10;
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &room), 0);
  write_log(joe, std::string(300, 'x'));
  write_log(joe, std::string(300, 'y'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(read_file("joe.log"), first);

  ASSERT_EQ(::symlink("/dev/full", "full.log"), 0);
  Conversation* full = session().conversations.add("full");
  write_log(full, "one");
  write_log(full, "two");
  EXPECT_THAT(told(), ElementsAre("Cannot write the log file joe.log: File too large",
                                  "Cannot write the log file full.log: No space left on device"));

  write_log(joe, "room again");
  EXPECT_EQ(read_file("joe.log"), first + stamp + "joe--room again\n");
  room.rlim_cur = read_file("joe.log").size();
  std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &room), 0);
  write_log(joe, "full again");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(told().size(), 3u);
}

// A folder that may not be written: one line for its file and one for a
// folder that cannot be made in it, however many lines fail.
TEST_F(LoggingTest, AReadOnlyFolderIsToldOnce) {
  ASSERT_EQ(::mkdir("ro", 0500), 0);
  const int probe = ::open("ro/probe", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (probe >= 0) {
    ::close(probe);
    GTEST_SKIP() << "this user writes into a read-only folder anyway (root)";
  }
  settings().log_private.store(1);
  Conversation* joe = session().conversations.add("joe");
  settings().log_folder.set("ro/");
  for (int i = 0; i < 3; ++i) write_log(joe, "line");
  settings().log_folder.set("ro/sub/");
  for (int i = 0; i < 3; ++i) write_log(joe, "line");
  ::chmod("ro", 0700);
  EXPECT_THAT(told(), ElementsAre("Cannot write the log file ro/joe.log: Permission denied",
                                  "Cannot make the log folder ro/sub: Permission denied"));
  EXPECT_TRUE(files("ro").empty());
}

// ---- the debug log -------------------------------------------------------------------------

TEST_F(LoggingTest, DebugLogHoldsRawLinesBothWays) {
  connect();
  settings().debug_log.store(1);
  open_window("#chan");
  parse(":bob!u@h PRIVMSG #chan :hi\r");
  type(general(), "/JOIN #other");
  // With both window logs off, shown lines never reach it.
  EXPECT_EQ(read_file("debug.log"), ":bob!u@h PRIVMSG #chan :hi \n/JOIN #other\n");
  EXPECT_FALSE(exists("main.log"));
}

// ... each network's in its own general log.
TEST_F(LoggingTest, UnderChannelLoggingRawLinesGoToTheGeneralLogToo) {
  settings().debug_log.store(1);
  settings().log_channel.store(1);
  parse(":irc.test 372 me :- motd\r");
  EXPECT_THAT(read_file("main.log"), HasSubstr("--:irc.test 372 me :- motd \n"));
  EXPECT_THAT(read_file("debug.log"), HasSubstr(":irc.test 372 me :- motd \n"));
  Session& other = client().add_session();
  other.network.set("Other.Net");
  std::string line = ":other.test 372 me :- elsewhere\r";
  parse_msg(other, line);
  EXPECT_THAT(read_file("Other.Net/main.log"), HasSubstr("--:other.test 372 me :- elsewhere \n"));
  EXPECT_THAT(read_file("main.log"), Not(HasSubstr("elsewhere")));
}

TEST_F(LoggingTest, DebugLogNeverHoldsAServerPassword) {
  connect();
  settings().debug_log.store(1);
  settings().log_channel.store(1);
  type(general(), "/PASS s3cret");
  type(general(), "/pass  :s3cret");
  parse(":evil PASS s3cret\r");
  EXPECT_EQ(sent(), "PASS s3cret\r\npass  :s3cret\r\n");
  EXPECT_THAT(read_file("debug.log"),
              ::testing::StartsWith("/PASS ********\n/pass ********\n:evil PASS ********\n"));
  // No PASS line keeps its word in either file. (The server's line is also
  // shown, as any unknown command is, with its words.)
  for (const char* file : {"debug.log", "main.log"}) {
    EXPECT_THAT(read_file(file), Not(HasSubstr("PASS s3cret")));
    EXPECT_THAT(read_file(file), Not(HasSubstr(":s3cret")));
  }
  // Lines that merely mention the word keep it.
  EXPECT_EQ(debug_log_text("PRIVMSG #a :PASS it on"), "PRIVMSG #a :PASS it on");
  EXPECT_EQ(debug_log_text("/PASSWORD x"), "/PASSWORD x");
  EXPECT_EQ(debug_log_text("/PASS"), "/PASS");
}

// A SASL login's payload never reaches the debug log; the mechanism and
// the markers of the exchange do.
TEST(DebugLogMasking, AuthenticatePayloadsAreHidden) {
  const struct {
    const char* line;
    const char* logged;
  } rows[] = {
      {"AUTHENTICATE PLAIN", "AUTHENTICATE PLAIN"},
      {"AUTHENTICATE +", "AUTHENTICATE +"},
      {"AUTHENTICATE +\r", "AUTHENTICATE +\r"},
      {"AUTHENTICATE *", "AUTHENTICATE *"},
      {"AUTHENTICATE bWUAbWUAaHVudGVyMg==", "AUTHENTICATE ********"},
      {"/authenticate  bWUAbWUAaHVudGVyMg==", "/authenticate ********"},
      {":srv AUTHENTICATE QUJD", ":srv AUTHENTICATE ********"},
      {"PRIVMSG #a :AUTHENTICATE is a word", "PRIVMSG #a :AUTHENTICATE is a word"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(debug_log_text(r.line), r.logged);
  }
}

// ---- the replay ----------------------------------------------------------------------------

// Runs the replay on a thread of its own and waits, generously, for it to
// end; false when it did not.
bool replay_ends() {
  std::packaged_task<void()> task([] { print_tester(session()); });
  std::future<void> done = task.get_future();
  std::thread(std::move(task)).detach();
  return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST_F(LoggingTest, ReplayFeedsTheParserAndEndsWhileDebugLoggingIsOn) {
  Conversation* chan = open_window("#chan");
  const std::string recorded =
      ":bob!u@h PRIVMSG #chan :one \n"
      ":bob!u@h PRIVMSG #chan :two \n"
      ":bob!u@h PRIVMSG #chan :" + std::string(300, 'z') + "\n";
  write_file("debug.log", recorded);
  settings().debug_log.store(1);
  ASSERT_TRUE(replay_ends());
  const std::vector<std::string> shown = lines(chan);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], "<bob> one ");
  EXPECT_EQ(shown[1], "<bob> two ");
  // Each replayed line went back into the log once, the long one cut.
  const std::string cut_long = (":bob!u@h PRIVMSG #chan :" + std::string(300, 'z')).substr(0, 253);
  EXPECT_EQ(read_file("debug.log"), recorded + ":bob!u@h PRIVMSG #chan :one \n" +
                                        ":bob!u@h PRIVMSG #chan :two \n" + cut_long + "\n");
}

TEST_F(LoggingTest, ReplayWithoutADebugLogDoesNothing) {
  Conversation* chan = open_window("#chan");
  ASSERT_TRUE(replay_ends());
  EXPECT_THAT(lines(chan), ::testing::IsEmpty());
  EXPECT_FALSE(exists("debug.log"));
}

}  // namespace
