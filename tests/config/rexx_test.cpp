// Script triggers and aliases: reading their files, and real REXX
// procedures run for shown lines and typed commands, whose results are
// carried out as commands of the window.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

#include "config/hooks.h"
#include "config_fixture.h"
#include "core/client.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Procedures the tests run. "dump" answers with a command (which goes to
// the server as it stands) that shows, in hexadecimal, exactly the
// argument it was given.
const char* const dump_rexx = "return '/DUMP' c2x(arg(1))\n";

// Upper-case digits, as REXX's c2x gives them. The loop variable is unsigned because a byte such
// as 0xDE would be negative in a signed char, and shifting it would index outside the digits.
std::string hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class RexxTest : public ConfigFixture {
 protected:
  // Writing the file is not enough; the triggers in use change when read_scr() reads it, so a test
  // that replaces the file goes through here again.
  void scripts(const std::string& content) {
    write_file("zolvo.scr", content);
    read_scr();
  }
  void aliases(const std::string& content) {
    write_file("zolvo.als", content);
    read_als();
  }
  // What the dump procedure sends for an argument.
  static std::string dumped(const std::string& argument) {
    // The "/" is dropped and the rest goes out as a line: for "#chan " that is "DUMP 236368616E20"
    // and CR LF. Hexadecimal makes a lost or added blank visible.
    return "DUMP " + hex(argument) + "\r\n";
  }
};

// ---- the files -----------------------------------------------------------------------------

struct ListCase {
  const char* name;
  std::string folder;  // "" or the folder "rx", with or without its "/"
  std::string file;
  std::vector<std::pair<std::string, std::string>> records;  // text, proc_file
};

// GoogleTest finds this by argument-dependent lookup and shows the name of the case instead of the
// bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListFiles : public RexxTest, public ::testing::WithParamInterface<ListCase> {};

// Both files get the same content and both readers must give the same records, so one table keeps
// the two formats from drifting apart.
TEST_P(ListFiles, ScriptsAndAliasesReadAlike) {
  const ListCase& c = GetParam();
  ::mkdir("rx", 0755);
  // The folder has to be set before the files are read, since it decides where they are looked for
  // and is put in front of the procedure names.
  settings().script_folder.set(c.folder);
  settings().alias_folder.set(c.folder);
  // Both spellings, "rx" and "rx/", must lead to the same place, so the files are written to one
  // fixed path.
  const std::string in = c.folder.empty() ? "" : "rx/";
  write_file(in + "zolvo.scr", c.file);
  write_file(in + "zolvo.als", c.file);
  read_scr();
  read_als();
  for (const auto& list : {script_head(), alias_head()}) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const RexxEntry& r : *list) got.emplace_back(r.text, r.proc_file);
    EXPECT_EQ(got, c.records);
  }
}

// One blank ends the procedure name and the text keeps what follows: "a.cmd  two blanks " gives "
// two blanks ", with just the line end taken off. A line starting with a blank has no procedure
// name and is skipped; a last line without a line break still counts. Of 200 characters of text
// the first 127 are kept.
INSTANTIATE_TEST_SUITE_P(
    Files, ListFiles,
    ::testing::Values(
        ListCase{"OneLine", "", "hello.cmd !hi\n", {{"!hi", "hello.cmd"}}},
        ListCase{"CommentsAndEmptyLinesAreSkipped", "",
                 ": a comment\n\n indented.cmd x\r\na.cmd one\nb.cmd two",
                 {{"one", "a.cmd"}, {"two", "b.cmd"}}},
        ListCase{"TheRestKeepsItsBlanks", "", "a.cmd  two blanks \r\n",
                 {{" two blanks ", "a.cmd"}}},
        ListCase{"ALineWithoutARestIsSkipped", "", "lonely.cmd\nempty.cmd \na.cmd x\n",
                 {{"x", "a.cmd"}}},
        ListCase{"TheFolderLeadsTheProcedure", "rx/", "a.cmd x\n", {{"x", "rx/a.cmd"}}},
        ListCase{"AFolderWithoutASlash", "rx", "a.cmd x\n", {{"x", "rx/a.cmd"}}},
        ListCase{"LongTextsAreCut", "", "a.cmd " + std::string(200, 't') + "\n",
                 {{std::string(127, 't'), "a.cmd"}}},
        ListCase{"NoFileNoRecords", "", "", {}}));

TEST_F(RexxTest, AReloadLeavesAWalkersSnapshotAlone) {
  scripts("a.cmd one\nb.cmd two\n");
  // Holding the pointer keeps this list alive. A reload therefore has to put a new list in its
  // place and not alter the old one, or a thread walking it would read entries being changed or
  // freed.
  std::shared_ptr<const RexxList> walking = script_head();
  scripts("c.cmd three\n");
  ASSERT_EQ(walking->size(), 2u);
  EXPECT_EQ((*walking)[1].text, "two");
  EXPECT_EQ(script_head()->front().text, "three");
}

// ---- triggers ------------------------------------------------------------------------------

TEST_F(RexxTest, TriggerRunsWithTheWindowNameAndTheWholeLine) {
  connect();
  write_file("dump.rexx", dump_rexx);
  scripts("dump.rexx !hi\n");
  open_window("#chan");
  // The trigger text stands in the middle of the message: a match anywhere in the shown line is
  // enough.
  parse(":bob!u@h PRIVMSG #chan :say !hi there\r");
  parse(":bob!u@h PRIVMSG #chan :say !HI there\r");  // case must agree
  parse(":bob!u@h PRIVMSG #chan :a|b !hi\r");
  // The argument is the window name, a blank and the line as shown, with its closing blank. A "|"
  // arrives as the byte DE, since "|" parts the pieces of a result and would cut the line if a
  // procedure returned it. The literal is split before "b" because "b" would otherwise be read as
  // part of the hexadecimal escape.
  EXPECT_EQ(sent(), dumped("#chan <bob> say !hi there ") +
                        dumped("#chan <bob> a\xDE" "b !hi "));
}

// What a trigger's procedure shows follows the line that triggered it, the
// lines coming from a reader thread as they do from the server.
TEST_F(RexxTest, ATriggersReplyIsShownAfterItsLine) {
  connect();
  write_file("echo.rexx", "return 'pong' arg(1)\n");
  scripts("echo.rexx !ping\n");
  Conversation* chan = open_window("#chan");
  constexpr int count = 5;  // the replies' burst: none waits for the clock
  std::thread reader([] {
    for (int i = 0; i < count; ++i) {
      std::string line = ":bob!u@h PRIVMSG #chan :!ping " + std::to_string(i) + "\r";
      parse_msg(session(), line);
    }
  });
  // The order matters: joining makes sure all five lines are in, wait_idle() lets their procedures
  // finish, and deliver() brings what they showed to the window. Looking earlier could miss
  // replies.
  reader.join();
  session().scripts.wait_idle();
  fe->deliver();
  const std::vector<std::string> shown = lines(chan);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    // The number in each message makes both texts unique, so the first match found is the right
    // one.
    const auto line = std::find(shown.begin(), shown.end(), "<bob> !ping " + n + " ");
    const auto reply =
        std::find(shown.begin(), shown.end(), "<me> pong #chan <bob> !ping " + n + " ");
    ASSERT_NE(line, shown.end());
    ASSERT_NE(reply, shown.end());
    // Both iterators point into the same vector, so comparing them compares places in the window.
    EXPECT_LT(line, reply);
  }
}

TEST_F(RexxTest, EveryMatchingTriggerRunsInFileOrder) {
  connect();
  write_file("one.rexx", "return '/FIRST'\n");
  write_file("two.rexx", "return '/SECOND'\n");
  // The file names the second procedure first, and its text "x" also matches within "!x". SECOND
  // before FIRST thus shows that the file's order decides, and that the first match does not end
  // the search.
  scripts("two.rexx x\none.rexx !x\n");
  open_window("#chan");
  parse(":bob!u@h PRIVMSG #chan :!x\r");
  EXPECT_EQ(sent(), "SECOND\r\nFIRST\r\n");
}

TEST_F(RexxTest, GeneralWindowProceduresLearnTheServer) {
  connect();
  // The general window has no channel name to pass on, so the server's host takes the first place
  // in the argument.
  session().server_host.set("irc.example.net");
  write_file("dump.rexx", dump_rexx);
  scripts("dump.rexx motd\n");
  parse(":irc.example.net 372 me :- motd\r");
  EXPECT_THAT(sent(), ::testing::StartsWith("DUMP " + hex("irc.example.net ")));
}

TEST_F(RexxTest, CtcpMarkersReachTheProcedureDisguised) {
  write_file("dump.rexx", dump_rexx);
  connect();
  Conversation* chan = open_window("#chan");
  // Called directly, with no trigger or shown line in between, to check the exchange of the CTCP
  // byte 01 for 8E by itself.
  call_rexx_proc("dump.rexx", "\x01PING 1\x01", *chan);
  EXPECT_EQ(sent(), dumped("#chan \x8EPING 1\x8E"));
}

// ---- aliases -------------------------------------------------------------------------------

TEST_F(RexxTest, AliasTakesTheRestOfTheLineWithItsBlank) {
  connect();
  write_file("dump.rexx", dump_rexx);
  aliases("dump.rexx greet\n");
  Conversation* chan = open_window("#chan");
  type(chan, "/greet joe");
  type(chan, "/GREET");
  type(chan, "/greeting joe");  // another command word
  // The rest of the line keeps its leading blank, so "/greet joe" gives two blanks after the
  // window name and a bare "/GREET" gives one. Command words match without regard to case but as
  // whole words: "/greeting" is no alias and goes to the server as typed.
  EXPECT_EQ(sent(), dumped("#chan  joe") + dumped("#chan ") + "greeting joe\r\n");
  EXPECT_THAT(lines(chan), IsEmpty());
}

TEST_F(RexxTest, AnAliasTakesABuiltInCommandsPlace) {
  connect();
  write_file("dump.rexx", dump_rexx);
  aliases("dump.rexx join\n");
  Conversation* chan = open_window("#chan");
  type(chan, "/JOIN #x");
  // Had the built-in command run as well, a JOIN line would stand beside the dump.
  EXPECT_EQ(sent(), dumped("#chan  #x"));
}

// ---- what a result does --------------------------------------------------------------------

struct ResultCase {
  const char* name;
  std::string procedure;
  std::string sent;
};

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class Results : public RexxTest, public ::testing::WithParamInterface<ResultCase> {};

// The alias carries each result through the whole path: the procedure's answer is cut at "|", a
// piece with a leading "/" is run as a command, and other text is said in the window.
TEST_P(Results, AreCarriedOutInTheWindow) {
  const ResultCase& c = GetParam();
  connect();
  write_file("p.rexx", c.procedure);
  aliases("p.rexx greet\n");
  Conversation* chan = open_window("#chan");
  type(chan, "/greet joe");
  EXPECT_EQ(sent(), c.sent);
}

// A line break in a result parts it just as "|" does, so 'QUIT :bye' after '0d0a'x is said in the
// channel instead of reaching the server as a command of its own. '/greet back' goes out as a
// plain line: looking for aliases again would let a procedure call itself without end.
INSTANTIATE_TEST_SUITE_P(
    Procedures, Results,
    ::testing::Values(
        ResultCase{"PlainTextGoesToTheWindow", "return 'hello joe'\n",
                   "PRIVMSG #chan :hello joe\r\n"},
        ResultCase{"TwoCommandsInOrder", "return '/ME waves|hello'\n",
                   "PRIVMSG #chan :\x01" "ACTION waves\x01\r\nPRIVMSG #chan :hello\r\n"},
        ResultCase{"EmptyPiecesAreSkipped", "return '||one||'\n", "PRIVMSG #chan :one\r\n"},
        ResultCase{"DEStandsForALiteralBar", "return 'a' || 'DE'x || 'b'\n",
                   "PRIVMSG #chan :a|b\r\n"},
        ResultCase{"ALineBreakNeverReachesTheServer", "return 'x' || '0d0a'x || 'QUIT :bye'\n",
                   "PRIVMSG #chan :x\r\nPRIVMSG #chan :QUIT :bye\r\n"},
        ResultCase{"ResultsAreNeverTakenAsAliases", "return '/greet back'\n", "greet back\r\n"},
        ResultCase{"AnEmptyResultSendsNothing", "return ''\n", ""},
        ResultCase{"NoResultSendsNothing", "exit\n", ""}));

TEST_F(RexxTest, AFailingProcedureIsReportedInItsWindowAndSendsNothing) {
  connect();
  // The open parenthesis makes the file fail when it is run, while missing.rexx is not there at
  // all. The two give different codes, and both leave nothing to send.
  write_file("bad.rexx", "parse arg a\nreturn (\n");
  aliases("bad.rexx bad\nmissing.rexx gone\n");
  scripts("bad.rexx !x\n");
  Conversation* chan = open_window("#chan");
  type(chan, "/bad x");
  type(chan, "/gone");
  parse(":bob!u@h PRIVMSG #chan :!x\r");
  EXPECT_EQ(sent(), "");
  // The line is shown first, then what its trigger said.
  EXPECT_THAT(lines(chan), ElementsAre("Rexx Error bad.rexx RC = -36 0",
                                       "Rexx Error missing.rexx RC = -3 0", "<bob> !x ",
                                       "Rexx Error bad.rexx RC = -36 0"));
}

// A slow procedure runs beside the reader: the server's PING after the
// triggering line is answered before the procedure is done.
TEST_F(RexxTest, ASlowTriggerDoesNotHoldUpTheReader) {
  connect();
  write_file("slow.rexx", "do i = 1 to 3000000; end\nreturn '/DONE'\n");
  scripts("slow.rexx !slow\n");
  open_window("#chan");
  std::string trigger = ":bob!u@h PRIVMSG #chan :!slow\r", ping = "PING :tick\r";
  parse_msg(session(), trigger);
  parse_msg(session(), ping);
  // Nothing but the PONG may be there yet. A DONE in front of it would mean that the reader had
  // waited for the procedure.
  EXPECT_EQ(sent(), "PONG :tick\r\n");
  session().scripts.wait_idle();
  // sent() gives what was added since it was last asked, so the PONG does not appear again.
  EXPECT_EQ(sent(), "DONE\r\n");
}

// A flood of lines that a trigger answers: the reader takes every line and
// answers the server's PING at once, while the answers go five at once and
// then one every two seconds (the test moves the clock).
TEST_F(RexxTest, TriggerRepliesGoAtTheServersPace) {
  connect();
  write_file("echo.rexx", "return 'echo'\n");
  scripts("echo.rexx !echo\n");
  open_window("#chan");
  // Atomic because the reader thread sets it while the test thread polls it.
  std::atomic<bool> reader_done{false};
  std::thread reader([&reader_done] {
    for (int i = 0; i < 1000; ++i) {
      std::string line = ":bob!u@h PRIVMSG #chan :!echo\r";
      parse_msg(session(), line);
    }
    std::string ping = "PING :tick\r";
    parse_msg(session(), ping);
    reader_done = true;
  });
  std::string got;
  // Adds the new output to got before counting, since sent() hands it over once; the PONG can then
  // be looked for in got as well.
  auto replies = [&got, this] {
    got += sent();
    std::size_t n = 0;
    for (std::size_t at = got.find("PRIVMSG #chan :echo\r\n"); at != std::string::npos;
         at = got.find("PRIVMSG #chan :echo\r\n", at + 1))
      ++n;
    return n;
  };
  // Waits for n replies and then 0.3 seconds longer, with a condition that stays false, so that
  // one reply too many has time to arrive. The number returned is the one found, which lets the
  // caller catch both too few and too many.
  auto settled_at = [&replies, this](std::size_t n) {
    wait_until([&] { return replies() >= n; });
    wait_until([] { return false; }, 0.3);  // room for a line too many
    return replies();
  };

  // The clock has not moved yet, so the 1000 lines and the PING must get through without waiting
  // for the paced answers. EXPECT and not ASSERT: leaving the test here would destroy a thread not
  // yet joined, which ends the program.
  EXPECT_TRUE(wait_until([&] { return reader_done.load(); }));
  EXPECT_EQ(settled_at(5), 5u);
  EXPECT_NE(got.find("PONG :tick\r\n"), std::string::npos);
  zclock::advance(1);
  // One second is half of what a further reply needs, so the count stays at 5; the next second
  // brings the sixth.
  EXPECT_EQ(settled_at(5), 5u);
  zclock::advance(1);
  EXPECT_EQ(settled_at(6), 6u);
  zclock::advance(10);  // a quiet spell earns the burst again, no more
  // Five more after the quiet ten seconds, 6 + 5 = 11. Three steps of two seconds then bring one
  // reply each, up to 14.
  EXPECT_EQ(settled_at(11), 11u);
  for (int i = 0; i < 3; ++i) zclock::advance(2);
  EXPECT_EQ(settled_at(14), 14u);
  // A disconnect ends the procedure's wait.
  disconnect_from_server(session());
  reader.join();
}

TEST_F(RexxTest, ProceduresRunOnSeveralThreadsWhileTheListsAreReloaded) {
  connect();
  write_file("p.rexx", "return '/TICK'\n");
  scripts("p.rexx !t\n");
  Conversation* chan = session().conversations.add("#chan");
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([chan] {
      // Looks the triggers up anew in each round, so that the lookups meet the reloads below. A
      // reload that emptied the list for a moment would lose a call.
      for (int i = 0; i < 20; ++i)
        for (const std::string& proc : matching_triggers("!t")) call_rexx_proc(proc, "!t", *chan);
    });
  for (int i = 0; i < 20; ++i) read_scr();
  for (std::thread& t : threads) t.join();
  std::string expected;
  for (int i = 0; i < 60; ++i) expected += "TICK\r\n";
  // Three threads with 20 calls each make 60 lines. They are alike, so the order of the threads
  // does not matter, but a lost, doubled or mixed-up line would show.
  EXPECT_EQ(sent(), expected);
}

TEST_F(RexxTest, TheProgramStillEndsWhenAskedAfterAProcedureRan) {
  write_file("p.rexx", "return ''\n");
  const int watched[] = {SIGHUP, SIGINT, SIGTERM};
  struct sigaction before[3], after[3];
  // With a null new action sigaction() just reports the current one and changes nothing.
  for (int i = 0; i < 3; ++i) ::sigaction(watched[i], nullptr, &before[i]);
  run_rexx_procedure("p.rexx", "x");
  for (int i = 0; i < 3; ++i) {
    ::sigaction(watched[i], nullptr, &after[i]);
    // The interpreter runs inside this process. A handler it left behind for one of these signals
    // would take the place of the program's own, and a request to end might go unheeded.
    EXPECT_EQ(after[i].sa_handler, before[i].sa_handler) << "signal " << watched[i];
  }
}

}  // namespace
