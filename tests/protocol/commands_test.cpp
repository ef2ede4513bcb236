// The command interpreter: what each line typed into a window sends, where
// it goes, what it echoes, and what it refuses.
#include <gmock/gmock.h>

#include "core/client.h"
#include "engine_fixture.h"
#include "reader_fixture.h"
#include "windows/history.h"
#include "windows/registry.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::HasSubstr;
using ::testing::Not;

// Adds nothing to EngineFixture; it gives the tests below one suite name, and Sends builds on it
// so that the table rows use the same helpers (connect, open_window, type, sent, lines) as the
// single tests.
class CommandTest : public EngineFixture {};

// ---- what a typed line sends and echoes -------------------------------------------

struct SendCase {
  // Becomes the test's name through the lambda that closes the table, so it must be unique among
  // the rows and made of letters and digits only, as GoogleTest requires.
  const char* name;
  std::string window;  // "" is the general window
  std::string typed;
  // The exact bytes expected at the server, line ends included. An empty string demands that
  // nothing was sent, so a refused line is checked as strictly as one that goes out.
  std::string sent;
  // Compared with the whole scrollback, not just its last line: an empty list demands that the
  // command printed nothing at all in its window, and an extra line fails the row as a missing one
  // does.
  std::vector<std::string> echo;  // the window's scrollback afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of a dump of the struct's bytes. It has to stay in the namespace of SendCase to be
// found.
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from GoogleTest's Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class Sends : public CommandTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(Sends, LineAndEcho) {
  const SendCase& c = GetParam();
  connect();
  // The test parses no JOIN of its own: the window is enough for plain text to go to #chan. The
  // refusal of text after the server's PART is tested in PartKeepsTheWindowForTheNextJoin.
  Conversation* win = c.window.empty() ? general() : open_window(c.window);
  type(win, c.typed);
  // sent() hands over what was written since its last call, which is why other tests call it with
  // the result unused to drop bytes they don't care about, and call it twice to check two steps
  // apart.
  EXPECT_EQ(sent(), c.sent);
  EXPECT_EQ(lines(win), c.echo);
}

// In the ACTION rows the literal is split after "\x01" because a hex escape takes every hex digit
// that follows, and the A and C of ACTION are such digits; before VERSION, PING and TIME no split
// is needed. Note also the case of the command word: one passed on keeps the typed case ("/kick
// bob" gives "kick #chan bob"), while one the client builds itself goes out in upper case
// ("/topic" gives "TOPIC #chan", "/op" gives "MODE").
INSTANTIATE_TEST_SUITE_P(
    Commands, Sends,
    ::testing::Values(
        SendCase{"PlainTextToTheChannel", "#chan", "hello all", "PRIVMSG #chan :hello all\r\n",
                 {"<me> hello all"}},
        SendCase{"PlainTextToAPartner", "bob", "psst", "PRIVMSG bob :psst\r\n", {"<me> psst"}},
        SendCase{"PlainTextInTheGeneralWindowIsNotSent", "", "hi", "",
                 {"Not sent: this window has no channel or nickname to send to"}},
        SendCase{"Ver", "#chan", "/VER bob", "PRIVMSG bob :\x01VERSION\x01\r\n", {}},
        SendCase{"PingCarriesTheTime", "#chan", "/ping bob",
                 "PRIVMSG bob :\x01PING 1000000\x01\r\n", {}},
        SendCase{"MeInAChannel", "#chan", "/me waves at all",
                 "PRIVMSG #chan :\x01" "ACTION waves at all\x01\r\n", {"* me waves at all"}},
        SendCase{"MeInTheGeneralWindowIsNotSent", "", "/me waves", "",
                 {"Not sent: this window has no channel or nickname to send to"}},
        SendCase{"MsgWithTwoWords", "#chan", "/MSG bob two words", "PRIVMSG bob :two words\r\n",
                 {"*private to bob* two words"}},
        SendCase{"M", "#chan", "/m bob hi", "PRIVMSG bob :hi\r\n", {"*private to bob* hi"}},
        // The request's word goes upper case, as answering clients expect.
        SendCase{"CtcpRequestWordIsUpperCase", "#chan", "/CTCP bob time now",
                 "PRIVMSG bob :\x01TIME now\x01\r\n", {"* ctcp to bob * TIME now"}},
        SendCase{"CtcpWithoutARequest", "#chan", "/ctcp bob", "",
                 {"Use syntax  /ctcp nick request [text]"}},
        SendCase{"PartOfAnotherChannel", "#chan", "/PART #other", "PART #other\r\n", {}},
        SendCase{"PartWithAReason", "#chan", "/PART gone fishing", "PART #chan :gone fishing\r\n", {}},
        SendCase{"PartOfAnotherChannelWithAReason", "#chan", "/PART #other so long",
                 "PART #other :so long\r\n", {}},
        SendCase{"PartInTheGeneralWindowSendsNothing", "", "/PART", "",
                 {"Not sent: this window has no channel or nickname to send to"}},
        SendCase{"TopicTextIsTrailing", "#chan", "/TOPIC #chan New topic here",
                 "TOPIC #chan :New topic here\r\n", {}},
        SendCase{"TopicQueryStaysAQuery", "#chan", "/TOPIC #chan", "TOPIC #chan\r\n", {}},
        SendCase{"TopicAlreadyWithColon", "#chan", "/TOPIC #chan :set", "TOPIC #chan :set\r\n", {}},
        SendCase{"KickReasonIsTrailing", "#chan", "/KICK #chan bob be nice",
                 "KICK #chan bob :be nice\r\n", {}},
        SendCase{"KickWithoutReason", "#chan", "/KICK #chan bob", "KICK #chan bob\r\n", {}},
        SendCase{"KickInAChannelWindowTakesItsChannel", "#chan", "/KICK bob be nice",
                 "KICK #chan bob :be nice\r\n", {}},
        SendCase{"KickOfANickAloneInAChannelWindow", "#chan", "/kick bob", "kick #chan bob\r\n", {}},
        SendCase{"KickInAPrivateWindowStaysAsTyped", "bob", "/KICK carol", "KICK carol\r\n", {}},
        SendCase{"JoinOfTwoChannelsIsOneLine", "", "/JOIN #a,#b k1,k2", "JOIN #a,#b k1,k2\r\n", {}},
        SendCase{"JoinAloneInAChannelWindowRejoinsIt", "#chan", "/JOIN", "JOIN #chan\r\n", {}},
        SendCase{"TopicAloneAsksForTheWindowsChannel", "#chan", "/topic", "TOPIC #chan\r\n", {}},
        SendCase{"TopicTextSetsTheWindowsChannel", "#chan", "/topic new words here",
                 "TOPIC #chan :new words here\r\n", {}},
        SendCase{"TopicWithoutAChannel", "", "/TOPIC", "",
                 {"Use syntax  /topic [#channel] [text]"}},
        // Mode changes for several nicknames: three to a line unless the
        // server says otherwise.
        SendCase{"Op", "#chan", "/op peer", "MODE #chan +o peer\r\n", {}},
        SendCase{"OpOfFourIsTwoLines", "#chan", "/OP a b c d",
                 "MODE #chan +ooo a b c\r\nMODE #chan +o d\r\n", {}},
        SendCase{"Deop", "#chan", "/deop a b", "MODE #chan -oo a b\r\n", {}},
        SendCase{"Hop", "#chan", "/hop a", "MODE #chan +h a\r\n", {}},
        SendCase{"Dehop", "#chan", "/dehop a", "MODE #chan -h a\r\n", {}},
        SendCase{"Voice", "#chan", "/voice a b c", "MODE #chan +vvv a b c\r\n", {}},
        SendCase{"Devoice", "#chan", "/devoice a", "MODE #chan -v a\r\n", {}},
        SendCase{"OpInAnotherChannel", "", "/op #other a", "MODE #other +o a\r\n", {}},
        SendCase{"OpWithoutAChannel", "bob", "/op a", "", {"Use syntax  /op nick..."}},
        SendCase{"OpWithoutANickname", "#chan", "/op", "", {"Use syntax  /op nick..."}},
        SendCase{"BanOfANicknameBansItsEveryAddress", "#chan", "/ban peer",
                 "MODE #chan +b peer!*@*\r\n", {}},
        SendCase{"BanOfAMaskKeepsIt", "#chan", "/ban *!*@bad.example peer",
                 "MODE #chan +bb *!*@bad.example peer!*@*\r\n", {}},
        SendCase{"Unban", "#chan", "/unban peer", "MODE #chan -b peer!*@*\r\n", {}},
        SendCase{"KickbanBansFirst", "#chan", "/kickban peer go away",
                 "MODE #chan +b peer!*@*\r\nKICK #chan peer :go away\r\n", {}},
        SendCase{"KickbanInAnotherChannel", "", "/KICKBAN #x peer",
                 "MODE #x +b peer!*@*\r\nKICK #x peer\r\n", {}},
        SendCase{"InviteToTheWindowsChannel", "#chan", "/invite bob", "INVITE bob #chan\r\n", {}},
        SendCase{"InviteToAChannelNamed", "bob", "/invite bob #x", "INVITE bob #x\r\n", {}},
        SendCase{"InviteWithoutAChannel", "bob", "/invite bob", "",
                 {"Use syntax  /invite nick [#channel]"}},
        SendCase{"CycleLeavesAndJoins", "#chan", "/cycle", "PART #chan\r\nJOIN #chan\r\n", {}},
        SendCase{"CycleWithAReason", "#chan", "/cycle brb", "PART #chan :brb\r\nJOIN #chan\r\n",
                 {}},
        // QUOTE and RAW send the rest exactly as typed, no colon added.
        SendCase{"QuoteSendsTheRestAsIs", "#chan", "/QUOTE TOPIC #chan new words",
                 "TOPIC #chan new words\r\n", {}},
        SendCase{"Raw", "", "/raw privmsg bob :hi", "privmsg bob :hi\r\n", {}},
        SendCase{"HelpSendsNothing", "#chan", "/help op", "",
                 {"/op nick...: gives channel operator status"}},
        SendCase{"AwayTextIsTrailing", "#chan", "/away out to lunch", "away :out to lunch\r\n", {}},
        SendCase{"AwayAloneComesBack", "#chan", "/AWAY", "AWAY\r\n", {}},
        SendCase{"QuitMessageIsTrailing", "#chan", "/QUIT see you all", "QUIT :see you all\r\n", {}},
        SendCase{"NoticeTextIsTrailingAndEchoed", "#chan", "/NOTICE bob hi there",
                 "NOTICE bob :hi there\r\n", {"*notice to bob* hi there"}},
        SendCase{"OtherCommandsKeepTheCaseTyped", "#chan", "/WhoIs Carol x",
                 "WhoIs Carol x\r\n", {}},
        SendCase{"CommandWordAlone", "#chan", "/LIST", "LIST\r\n", {}},
        // Nothing to send without a nickname or a channel.
        SendCase{"VerWithoutNickname", "#chan", "/VER", "", {}},
        SendCase{"PingWithoutNickname", "#chan", "/PING", "", {}},
        SendCase{"NickWithoutNickname", "#chan", "/NICK", "", {}},
        SendCase{"JoinWithoutChannel", "", "/JOIN", "", {}},
        SendCase{"QueryOpensButSendsNothing", "#chan", "/Q bob", "", {}},
        // A line holding a line break is cut there: nobody smuggles in a
        // second command.
        SendCase{"LineBreakInPlainText", "#chan", "hi\r\nQUIT :gone", "PRIVMSG #chan :hi\r\n",
                 {"<me> hi"}},
        SendCase{"LineFeedInACommand", "#chan", "/MSG bob a\nJOIN #x",
                 "PRIVMSG bob :a\r\n", {"*private to bob* a"}},
        SendCase{"LineBreakInARawCommand", "#chan", "/MODE #chan +i\rKICK #chan bob",
                 "MODE #chan +i\r\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's MODES (005) says how many changes one MODE line may carry.
TEST_F(CommandTest, ModeChangesFollowTheServersLimit) {
  // With MODES=2 three nicknames go as 2 + 1, with MODES=6 seven go as 6 + 1. MODES without a
  // number lifts the count, so five fit in one line, and MODES=0 is no usable limit and falls back
  // to three: four bans go as 3 + 1.
  struct {
    const char* token;
    const char* typed;
    const char* sent;
  } cases[] = {
      {"MODES=2", "/op a b c", "MODE #chan +oo a b\r\nMODE #chan +o c\r\n"},
      {"MODES=6", "/voice a b c d e f g",
       "MODE #chan +vvvvvv a b c d e f\r\nMODE #chan +v g\r\n"},
      {"MODES", "/devoice a b c d e", "MODE #chan -vvvvv a b c d e\r\n"},
      {"MODES=0", "/ban a b c d", "MODE #chan +bbb a!*@* b!*@* c!*@*\r\nMODE #chan +b d!*@*\r\n"},
  };
  connect();
  Conversation* chan = open_window("#chan");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // The rows share one connection, so each 005 must replace the limit of the row before. The
    // order matters for MODES=0, which follows a row without any limit and still has to give
    // three.
    parse(std::string(":srv 005 me ") + c.token + " :are supported\r");
    type(chan, c.typed);
    EXPECT_EQ(sent(), c.sent);
  }
  // With no number of its own the line's length is the limit.
  std::string typed = "/op", nicks;
  // Ten names of 10 bytes with their space and fifty of 11 make 650 bytes, more than one 512-byte
  // line can hold, so the command has to be split by length alone.
  for (int i = 0; i < 60; ++i) nicks += " nickname" + std::to_string(i);
  parse(":srv 005 me MODES :are supported\r");
  type(chan, typed + nicks);
  const std::string out = sent();
  const std::size_t first_end = out.find("\r\n");
  ASSERT_NE(first_end, std::string::npos);
  // first_end is the position of the CR, so adding 2 counts the CR LF into the 512 bytes. The two
  // checks after this one see that a second MODE line follows and that the last nickname,
  // nickname59, ends a line: the split loses nothing at the tail.
  EXPECT_LE(first_end + 2, 512u);
  EXPECT_NE(out.find("\r\nMODE #chan +o"), std::string::npos);
  EXPECT_NE(out.find(" nickname59\r\n"), std::string::npos);
}

// HELP lists every command from the same table it explains them from.
TEST_F(CommandTest, HelpListsTheCommandsAndExplainsOne) {
  connect();
  type(general(), "/HELP");
  // The list is expected as a single line of scrollback. at() throws if HELP printed nothing,
  // which ends the test with a clear failure instead of reading past the end.
  const std::string list = lines(general()).at(0);
  // The words are looked for with a space on both sides, because OP would otherwise be found
  // inside DEOP and HOP, and IGNORE inside UNIGNORE. The space appended to the list lets its last
  // word match too.
  for (const char* word : {"OP", "DEOP", "HOP", "DEHOP", "VOICE", "DEVOICE", "BAN", "UNBAN",
                           "KICKBAN", "TOPIC", "INVITE", "CYCLE", "PART", "CLOSE", "NOTICE", "CTCP",
                           "RECONNECT", "DISCONNECT", "QUOTE", "IGNORE", "UNIGNORE", "HELP"})
    EXPECT_THAT(list + " ", HasSubstr(std::string(" ") + word + " ")) << word;
  // The word asked about may carry its slash and be in any case. An alias is answered with the
  // entry of its main command (Raw gives the text of /quote), and a word without an entry gets a
  // line saying that it is passed on as typed.
  const struct {
    const char* typed;
    const char* shown;
  } asked[] = {
      {"/help /kickban", "/kickban [#channel] nick [reason]: bans someone (nick!*@*) and puts them "
                         "out of the channel"},
      {"/HELP Raw", "/quote line (or /raw): sends the line to the server as it is"},
      {"/help whois", "/whois nick: tells who someone is"},
      {"/help frobnicate", "frobnicate is not a command of this program: it goes to the server "
                           "as typed"},
  };
  for (const auto& a : asked) {
    type(general(), a.typed);
    EXPECT_EQ(last_line(general()), a.shown);
  }
  // The keys, from the list the README shows too.
  type(general(), "/help keys");
  const std::vector<std::string> shown = lines(general());
  EXPECT_THAT(shown, Contains("Keys:"));
  EXPECT_THAT(shown, Contains("  F6: between the input line and the window's lines"));
  // Covers the whole test: not even the question about frobnicate, a word that would itself go to
  // the server, sends anything.
  EXPECT_EQ(sent(), "");
}

// CLOSE closes the window as its close button does: a channel's window
// leaves the channel.
TEST_F(CommandTest, CloseClosesTheWindowThroughTheFrontEnd) {
  connect();
  Conversation* chan = open_window("#chan");
  // Read before the command, because closing sets the window id to 0 and the front end's call
  // could then no longer be matched to this window.
  const WindowId hwnd = chan->window.load();
  type(chan, "/close");
  // An ASSERT, since the next line indexes the first call and would read an empty vector if the
  // front end had not been asked.
  ASSERT_THAT(fe->calls("close"), SizeIs(1));
  EXPECT_EQ(fe->calls("close")[0].window, hwnd);
  // An id of 0 means that the conversation has no window. Its record outlives the window, so chan
  // may still be read here.
  EXPECT_EQ(chan->window.load(), 0u);
  EXPECT_EQ(sent(), "PART #chan\r\n");
}

// The command is tried in both states. Without a connection it only says so; with one it sends the
// configured quit message, and the confirmation appears in the general window although the command
// was typed in #chan.
TEST_F(CommandTest, DisconnectQuitsAndSaysSo) {
  type(general(), "/disconnect");
  EXPECT_EQ(last_line(general()), "Not connected to a server");
  connect();
  settings().quit_message.set("off to bed");
  type(open_window("#chan"), "/DISCONNECT");
  EXPECT_EQ(read_all(server_), "QUIT :off to bed\r\n");
  // The reader is gone and quit_requested is set, which marks this end of the connection as one
  // the person asked for. ServerCommandTest checks the opposite after a reconnect: there a reader
  // must be running again.
  EXPECT_EQ(session().reader_id.load(), 0u);
  EXPECT_TRUE(session().quit_requested.load());
  EXPECT_EQ(last_line(general()), "Disconnected from the server");
}

// /RECONNECT leaves with the quit message and connects to the same server
// again, with the same identity.
class ServerCommandTest : public ConnectionFixture {};

TEST_F(ServerCommandTest, ReconnectQuitsAndConnectsToTheSameServerAgain) {
  ScriptedServer server;
  connect(server);
  server.send(":srv 001 n :Welcome\r\n");
  // The welcome is handled while the test goes on, so the test polls for registered. Giving
  // /RECONNECT earlier would let the command race with the registration.
  ASSERT_TRUE(wait_until([] { return session().registered.load() == 1; }));
  settings().quit_message.set("brb");
  session().last_connect_time.store(0);  // no wait between the attempts
  write_to_server(0, *general(), "/RECONNECT");
  ASSERT_TRUE(server.wait_for_connections(2));
  // received() holds the bytes of both connections in order: the first registration, the QUIT,
  // then the same registration again. Comparing against the joined text also shows that nothing
  // else was sent in between.
  EXPECT_TRUE(server.wait_for(registration + "QUIT :brb\r\n" + registration))
      << server.received();
  EXPECT_NE(session().reader_id.load(), 0u);
  // The first connection did end, but by request, so the front end must not be told of a loss.
  EXPECT_THAT(call_texts("connection_lost"), IsEmpty());
}

// Someone else's kick is told once, as a sentence, never also as the raw
// line: of another member and of the user alike.
TEST_F(CommandTest, AKickBySomeoneElseIsOneSentence) {
  connect();
  Conversation* chan = open_window("#chan");
  for (const char* kicked : {"bob", "me"}) {
    SCOPED_TRACE(kicked);
    // The joins are repeated in each round because a KICK takes its target out of the channel:
    // bob, kicked in the first round, has to be back before the second.
    parse(":me!u@h JOIN #chan\r");
    parse(":peer!u@h JOIN #chan\r");
    parse(std::string(":bob!u@h JOIN #chan\r"));
    // Counted after the joins, since those print lines of their own. Only what the KICK adds is
    // measured: exactly one line in the channel and none in the general window.
    const std::size_t before = lines(chan).size();
    const std::size_t general_before = lines(general()).size();
    parse(std::string(":peer!u@h KICK #chan ") + kicked + " :enough from you\r");
    ASSERT_EQ(lines(chan).size(), before + 1);
    EXPECT_THAT(lines(chan).back(), HasSubstr("enough from you"));
    // The match is case-sensitive, so a sentence with "kicked" in it passes and only the raw
    // command word fails.
    EXPECT_THAT(lines(chan).back(), Not(HasSubstr("KICK")));
    EXPECT_EQ(lines(general()).size(), general_before);
  }
}

TEST_F(CommandTest, NickChangesOnlyTheNicknameAskedFor) {
  connect();
  type(general(), "/NICK newme");
  EXPECT_EQ(sent(), "NICK newme\r\n");
  // The new name is kept as a wish until the server confirms it. Changing session().nick at once
  // would make the client take lines about its real nickname for someone else's if the server
  // refused the change.
  EXPECT_EQ(session().wanted_nick.get(), "newme");
  EXPECT_EQ(session().nick.get(), "me");
}

TEST_F(CommandTest, PingRemembersWhenItWasSent) {
  connect();
  // Moves the clock off its starting value, so that the check below can't be met by a time stored
  // at set-up.
  zclock::advance(5);
  type(general(), "/PING bob");
  EXPECT_EQ(session().ping_sent_at.load(), start_time + 5);
}

// A raw command never grows past the protocol's 512 bytes with its CR LF.
TEST_F(CommandTest, LongRawCommandsAreCutTo512BytesWithTheirLineEnd) {
  connect();
  Conversation* chan = open_window("#chan");
  type(chan, "/" + std::string(600, 'Z'));
  const std::string line = sent();
  // The 600 letters are cut to 510, and 2 bytes of CR LF make 512. Finding the first CR or LF at
  // 510 shows that there is one line only, and the size shows that the cut-off rest is not sent as
  // a second one.
  EXPECT_EQ(line.size(), 512u);
  EXPECT_EQ(line.substr(510), "\r\n");
  EXPECT_EQ(line.find_first_of("\r\n"), 510u);
}

TEST_F(CommandTest, JoinOpensTheChannelsWindowHereOrThroughTheMainFrame) {
  connect();
  // While requests are held the front end does not act on them, so a window that exists after
  // /JOIN #now must have been opened directly, and #later, which goes by request, must still have
  // no conversation.
  fe->hold_requests(true);  // the main frame has not handled its messages yet
  type(general(), "/JOIN #now key");
  Conversation* now = session().conversations.find("#now");
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now->window.load(), 0u);
  // A line from a script asks the main frame to open it.
  type(general(), "/join #later", 1);
  EXPECT_EQ(session().conversations.find("#later"), nullptr);
  // Asked for as the person's own window, not one opened behind.
  EXPECT_THAT(call_texts("request"), ElementsAre("#later"));
  EXPECT_THAT(call_texts("request_behind"), IsEmpty());
  // Both JOIN lines go out in the order typed: the one for #later does not wait for its window to
  // be opened.
  EXPECT_EQ(sent(), "JOIN #now key\r\nJOIN #later\r\n");
}

// A window per channel of a JOIN list; "0" (leave all) opens none.
TEST_F(CommandTest, JoinOfSeveralChannelsOpensAWindowForEach) {
  connect();
  type(general(), "/JOIN #a,#b,,0 key");
  for (const char* name : {"#a", "#b"}) {
    SCOPED_TRACE(name);
    Conversation* rec = session().conversations.find(name);
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(rec->window.load(), 0u);
  }
  // Neither the list as a whole, nor a part of it with its commas, nor "0", nor the empty entry
  // between two commas may become a conversation. The lookup may answer with the general window's
  // record, so that passes as well as null.
  for (const char* none : {"#a,#b", "#a,#b,,0", "0", ""})
    EXPECT_TRUE(session().conversations.find(none) == nullptr || session().conversations.find(none) == general()) << none;
  // Splitting the list serves the windows only. The server gets the line as typed, with the empty
  // entry and the "0" still in it.
  EXPECT_EQ(sent(), "JOIN #a,#b,,0 key\r\n");
  // Lines typed in each window go to its own channel.
  type(session().conversations.find("#b"), "hello b");
  EXPECT_EQ(sent(), "PRIVMSG #b :hello b\r\n");
}

// Being kicked keeps the channel's window and its lines, says who did it,
// sends nothing, and /JOIN there goes back in; closing it then sends no PART.
TEST_F(CommandTest, AKickKeepsTheWindowAndJoinThereRejoins) {
  connect();
  Conversation* chan = open_window("#chan");
  // Puts the user in the channel as far as the model is concerned, so that the KICK below takes
  // them out of a channel they were really in.
  parse(":me!u@h JOIN #chan\r");
  parse(":bob!u@h PRIVMSG #chan :before\r");
  parse(":op!u@h KICK #chan me :bye now\r");
  EXPECT_NE(chan->window.load(), 0u);
  EXPECT_THAT(lines(chan), Contains("<bob> before "));
  EXPECT_EQ(lines(chan).back(), "You were kicked from #chan by op (bye now)");
  EXPECT_EQ(sent(), "");
  type(chan, "/JOIN");
  EXPECT_EQ(sent(), "JOIN #chan\r\n");
  // Refused on the way back (a ban): the window stays and says so.
  parse(":srv 474 me #chan :Cannot join channel (+b)\r");
  // Compare ARefusedJoinClosesItsWindowWithoutAPart, where the same 474 closes the window: there
  // it had been opened for the join just refused, here it was in use before and holds lines worth
  // keeping.
  EXPECT_NE(chan->window.load(), 0u);
  EXPECT_EQ(lines(chan).back(), "You are banned from channel #chan ***");
  win_dismissed(chan->window.load());  // its close button
  EXPECT_EQ(chan->window.load(), 0u);
  // Closing a channel's window sends a PART in CloseClosesTheWindowThroughTheFrontEnd. Here the
  // server has already said that the user is out, so a PART would only earn an error reply.
  EXPECT_EQ(sent(), "");
}

// A join refused outright closes the window opened for it, with no PART.
TEST_F(CommandTest, ARefusedJoinClosesItsWindowWithoutAPart) {
  connect();
  type(general(), "/JOIN #closed");
  Conversation* rec = session().conversations.find("#closed");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(sent(), "JOIN #closed\r\n");
  parse(":srv 474 me #closed :Cannot join channel (+b)\r");
  // The record stays after its window is closed, so rec is still good to read. With the window
  // gone the reason for the refusal is expected in the general window, checked below.
  EXPECT_EQ(rec->window.load(), 0u);
  EXPECT_EQ(sent(), "");
  EXPECT_THAT(lines(general()), Contains("You are banned from channel #closed ***"));
}

// After /PART the window stays with its scrollback and its record: /JOIN
// typed there goes back into the channel in the same window, and closing it
// once the server said the user left sends nothing.
TEST_F(CommandTest, PartKeepsTheWindowForTheNextJoin) {
  connect();
  Conversation* chan = open_window("#chan");
  // Kept to show that the same window lives through the PART and the next JOIN: a new one opened
  // in its place would have another id.
  const WindowId hwnd = chan->window.load();
  type(chan, "/PART");
  EXPECT_EQ(sent(), "PART #chan\r\n");
  // The /PART typed above is only a request; it is this line from the server that takes the
  // channel out of the model and makes the window refuse text.
  parse(":me!u@h PART #chan\r");
  EXPECT_EQ(chan->window.load(), hwnd);
  EXPECT_EQ(last_line(chan), "*** me is leaving channel #chan ***");
  EXPECT_FALSE(session().model.in_channel("#chan"));
  type(chan, "still here?");
  // The text is held back by the client, not refused by the server, and the line shown names the
  // command that leads back in.
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(last_line(chan), "Not sent: you are not in #chan (/join #chan goes back in)");

  type(chan, "/JOIN");
  EXPECT_EQ(sent(), "JOIN #chan\r\n");
  parse(":me!u@h JOIN #chan\r");
  EXPECT_EQ(chan->window.load(), hwnd);
  EXPECT_EQ(last_line(chan), "*** me is joining channel #chan ***");
  EXPECT_TRUE(session().model.in_channel("#chan"));

  // This time the server's PART comes without a typed /PART, and dismissing the window must still
  // send nothing: what counts is that the user is out, not who asked for it.
  parse(":me!u@h PART #chan\r");
  win_dismissed(hwnd);
  EXPECT_EQ(sent(), "");
}

// Unlike /PART, which keeps the window, /LEAVE closes it, and the PART is a result of the closing.
// The general window has no channel to leave, so there the command neither closes it nor sends
// anything.
TEST_F(CommandTest, LeaveClosesAChannelWindowWhichPartsIt) {
  connect();
  Conversation* chan = open_window("#chan");
  type(chan, "/LEAVE");
  EXPECT_EQ(chan->window.load(), 0u);
  EXPECT_EQ(sent(), "PART #chan\r\n");
  type(general(), "/LEAVE");
  EXPECT_NE(general()->window.load(), 0u);
  EXPECT_EQ(sent(), "");
}

TEST_F(CommandTest, XxdebugStartsTheReplayOfTheDebugLog) {
  connect();
  type(open_window("#chan"), "/XXDEBUG");
  EXPECT_THAT(fe->calls("replay"), SizeIs(1));
  EXPECT_EQ(sent(), "");
}

TEST_F(CommandTest, ClearEmptiesTheScrollback) {
  Conversation* chan = open_window("#chan");
  // No connection is made in this test: printing and clearing work on the scrollback alone. The
  // trailing newline ends the line and adds no empty second one, as the count of 1 shows.
  print_msg(0, chan, "one line\n");
  ASSERT_EQ(lines(chan).size(), 1u);
  type(chan, "/clear");
  EXPECT_THAT(lines(chan), IsEmpty());
}

// ---- local commands -------------------------------------------------------------------

TEST_F(CommandTest, RejoinTakesOnInAnyCaseAndAnythingElseAsOff) {
  connect();
  // The steps build on each other. The bare "/rejoin" comes while the setting is 1, so it would
  // show if a missing word were taken as off, as "yes" is in the step after it.
  struct {
    const char* typed;
    int rejoin;
    const char* shown;
  } steps[] = {
      {"/REJOIN oN", 1, "/rejoin on :Automatic rejoin on kick is enabled"},
      {"/rejoin", 1, "Use syntax  /rejoin on|off"},
      {"/REJOIN yes", 0, "/rejoin off :Automatic rejoin on kick is disabled"},
      {"/Rejoin ON", 1, "/rejoin on :Automatic rejoin on kick is enabled"},
      {"/REJOIN off", 0, "/rejoin off :Automatic rejoin on kick is disabled"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    type(general(), step.typed);
    EXPECT_EQ(settings().kick_rejoin.load(), step.rejoin);
    EXPECT_EQ(last_line(general()), step.shown);
  }
  EXPECT_EQ(sent(), "");
}

TEST_F(CommandTest, SwedishToggles) {
  type(general(), "/SWEDISH");
  EXPECT_EQ(settings().swedish.load(), 1);
  type(general(), "/swedish");
  EXPECT_EQ(settings().swedish.load(), 0);
  EXPECT_THAT(lines(general()), ElementsAre("Enabling Swedish support", "Disabling Swedish support"));
}

TEST_F(CommandTest, FloodSetsTheLimitsGivenAndSpeaksOnlyWithAllThree) {
  // The numbers are the count, the interval in seconds and the pause in seconds, in that order;
  // the sentence below repeats them as 3, 10 and 60.
  type(general(), "/FLOOD 3 10 60");
  EXPECT_EQ(shown_text(general()),
            "CTCP FLOOD control is set. If 3 CTCPs are received in less than 10 secs, then "
            "filter CTCPs for 60 secs");
  const std::size_t shown = lines(general()).size();
  type(general(), "/flood 5 20");
  EXPECT_EQ(settings().ctcp_flood_count.load(), 5);
  EXPECT_EQ(settings().ctcp_flood_interval.load(), 20);
  // Two numbers set the first two limits only, so the pause keeps the 60 of the first command. The
  // bare /FLOOD after it changes nothing, and the unchanged line count shows that both ran
  // silently.
  EXPECT_EQ(settings().ctcp_flood_pause.load(), 60);
  type(general(), "/FLOOD");
  EXPECT_EQ(settings().ctcp_flood_count.load(), 5);
  EXPECT_EQ(lines(general()).size(), shown);
}

TEST_F(CommandTest, IgnoreAddsAndSaysSoAndAloneLists) {
  type(general(), "/IGNORE bob 60");
  type(general(), "/ignore carol");
  type(general(), "/IGNORE");
  // The first two lines confirm the entries, the last two are the list. The clock has not moved in
  // between, so bob still has his full 60 seconds. Carol, given no time, stays until she is taken
  // off.
  EXPECT_THAT(lines(general()),
              ElementsAre("Ignoring bob for 60 seconds", "Ignoring carol until /unignore",
                          "Ignoring bob for 60 more seconds", "Ignoring carol until /unignore"));
  EXPECT_EQ(check_ignore(session().ignore_list, "BOB"), 1);
  EXPECT_EQ(check_ignore(session().ignore_list, "Carol"), 1);
}

// ---- not connected ----------------------------------------------------------------------

TEST_F(CommandTest, WithoutAServerNothingIsSentAndTheUserIsTold) {
  Conversation* chan = open_window("#chan");
  type(chan, "hello");
  type(general(), "/WHOIS bob");
  // One box for each attempt, for plain text and for a command alike. The same words also go to
  // the window typed in, and "hello" is not echoed, since it would look as if it had been said.
  EXPECT_THAT(shown_message_boxes(),
              ElementsAre("Connect to a server first", "Connect to a server first"));
  EXPECT_THAT(lines(chan), ElementsAre("Connect to a server first"));
  EXPECT_THAT(lines(general()), ElementsAre("Connect to a server first"));
}

// A line that finds no connection is told, unechoed, in the window it was
// typed in; the program's own line leaves a word in the general window.
// Once the network has had a connection, typing while it is down asks for
// nothing in a box either.
TEST_F(CommandTest, ALineWithoutAConnectionIsToldWhereItWasTyped) {
  connect();
  Conversation* chan = open_window("#chan");
  ::shutdown(server_, SHUT_RDWR);
  type(chan, "anyone?");
  // The message repeats the text, so the words the person typed are not lost with the connection.
  EXPECT_THAT(lines(chan), ElementsAre("Not sent (not connected): anyone?"));
  EXPECT_THAT(lines(general()), IsEmpty());
  send_by_program(*general(), "/WHO me");
  // The program's line takes effect only once the queued work is run; without this call the
  // general window would still be empty at the next check.
  run_queued();
  EXPECT_THAT(lines(general()), ElementsAre("Connection to IRC server lost"));

  disconnect_from_server(session());
  // This flag makes the difference from WithoutAServerNothingIsSentAndTheUserIsTold: with it set,
  // the same attempts give a line in the window instead of a box. A command is quoted there
  // without its slash, as "WHOIS bob".
  session().had_connection.store(true);
  type(chan, "still there?");
  type(chan, "/WHOIS bob");
  EXPECT_THAT(lines(chan), ElementsAre("Not sent (not connected): anyone?",
                                       "Not sent (not connected): still there?",
                                       "Not sent (not connected): WHOIS bob"));
  EXPECT_THAT(shown_message_boxes(), IsEmpty());
}

// A command the server refuses with a plain error reply (naming no channel)
// is answered in the window it was typed in, not in the general window.
TEST_F(CommandTest, AnErrorReplyToATypedCommandShowsWhereItWasTyped) {
  const struct {
    const char* typed;
    const char* reply;
    const char* shown;
  } rows[] = {
      {"/invite ghost", ":srv 401 me ghost :No such nick", "<srv> ghost No such nick"},
      {"/hop bob", ":srv 472 me h :is not a recognised channel mode.",
       "<srv> h is not a recognised channel mode."},
      {"/msg ghost hi", ":srv 401 me ghost :No such nick", "<srv> ghost No such nick"},
      {"/FROB x", ":srv 421 me FROB :Unknown command", "<srv> FROB Unknown command"},
  };
  connect();
  Conversation* chan = open_window("#chan");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    type(chan, r.typed);
    // These replies are parsed without the "\r" that other tests put at the end, and the expected
    // texts have no trailing space, unlike "<bob> before " in the kick test.
    parse(r.reply);
    EXPECT_EQ(last_line(chan), r.shown);
  }
  // Checked after all rows, so it would catch a reply shown in both windows, which the last_line
  // check in the loop can't see.
  EXPECT_THAT(lines(general()), IsEmpty());
  // Nobody asked for a welcome: it stays in the general window.
  parse(":srv 001 me :Welcome");
  EXPECT_EQ(last_line(general()), "<srv> Welcome");
}

// ---- DCC chat windows -------------------------------------------------------------------

// rec's window has a connected DCC chat on fd (the chat takes a copy of the
// descriptor: the fixture closes its own).
void chat_on(Conversation* rec, int fd) {
  // The record's pointer keeps the chat alive after this function returns, as the local one ends
  // here. The chat is started before the record gets it, so a line typed in the window finds it
  // running.
  auto chat = std::make_shared<DccChatLink>(::dup(fd));
  chat->start();
  rec->dcc_chat.set(chat);
}

TEST_F(CommandTest, DccChatWindowTalksOverItsOwnSocketEvenWithoutAServer) {
  int program_end;
  // socket_pair returns the partner's end and hands the program's end back through its argument.
  // No connect() is called, so a line sent the server's way would show a message box, and the test
  // checks that there is none.
  const int partner = socket_pair(program_end);
  Conversation* bob = open_window("bob");
  chat_on(bob, program_end);
  type(bob, "/me waves");
  type(bob, "hello bob");
  // Over DCC the text goes bare, with CR LF but without PRIVMSG or a target; only the action keeps
  // its \x01 marks. The echo in the window is the same as for a chat through the server.
  EXPECT_EQ(read_all(partner), "\x01" "ACTION waves\x01\r\nhello bob\r\n");
  EXPECT_THAT(lines(bob), ElementsAre("* me waves", "<me> hello bob"));
  EXPECT_THAT(shown_message_boxes(), IsEmpty());
}

TEST_F(CommandTest, LostDccChatFallsBackToTheServer) {
  connect();
  int program_end;
  const int partner = socket_pair(program_end);
  Conversation* bob = open_window("bob");
  chat_on(bob, program_end);
  ::shutdown(partner, SHUT_RDWR);
  type(bob, "are you there");
  // The first line after the loss is used up in finding it out: it brings the box, takes the dead
  // chat off the record and is neither echoed nor sent.
  EXPECT_THAT(shown_message_boxes(), ElementsAre("DCC connection is lost"));
  EXPECT_FALSE(bob->dcc_chat.has());
  EXPECT_THAT(lines(bob), IsEmpty());
  type(bob, "are you there");
  // sent() was not called since the connection was made, so this also shows that the first line
  // did not reach the server behind the person's back.
  EXPECT_EQ(sent(), "PRIVMSG bob :are you there\r\n");
}

// ---- history ------------------------------------------------------------------------------

TEST_F(CommandTest, HistoryKeepsTheMarkedCommandsWithTheirSlash) {
  connect();
  Conversation* chan = open_window("#chan");
  for (const char* typed : {"/VER bob", "/PING bob", "/NICK other", "/JOIN #x",
                            "/PART", "/ME waves", "/QUERY bob", "/MSG bob hi", "/CTCP bob TIME",
                            "/FLOOD 1 2 3", "/WHOIS bob", "plain words"})
    type(chan, typed);
  sent();
  std::vector<std::string> kept;
  // history_back gives the newest line first and an empty string once the oldest has been passed,
  // which ends the loop. Of the twelve lines typed seven come back; /NICK, /PART, /QUERY, /FLOOD
  // and /WHOIS are not kept.
  for (std::string h = history_back(); !h.empty(); h = history_back()) kept.push_back(h);
  EXPECT_THAT(kept, ElementsAre("plain words", "/CTCP bob TIME", "/MSG bob hi", "/ME waves",
                                "/JOIN #x", "/PING bob", "/VER bob"));
  // Sending a recalled line repeats the command.
  type(chan, kept[2]);
  // kept[2] is "/MSG bob hi", after "plain words" and "/CTCP bob TIME". The earlier sent() dropped
  // the bytes of the first round, so this PRIVMSG comes from the recalled line alone.
  EXPECT_EQ(sent(), "PRIVMSG bob :hi\r\n");
}

TEST_F(CommandTest, LinesTheProgramSendsByItselfNeverEnterTheHistory) {
  connect();
  // The final checks count on a history that holds nothing but the one line typed below.
  init_cmd_buf();
  open_window("#chan");
  type(general(), "/JOIN #typed");
  write_settings("notify=ann\n");
  // With no notify query on record and the session marked as unregistered, the lines below run
  // through a whole registration. The refused nickname leads to a retry as "me^", so the server's
  // lines after it address that name.
  session().last_ison_time.store(0);
  session().registered.store(0);
  parse("PING :srv\r");                               // PONG
  parse(":srv 433 * me :Nickname is already in use\r");  // the nickname retry
  parse(":srv 001 me^ :Welcome\r");
  parse(":srv 376 me :End of MOTD\r");                  // rejoin, WHO and WHOIS
  parse(":srv NOTICE me^ :registered\r");               // the notify query
  parse(":bob!u@h PRIVMSG me :\x01PING 5\x01\r");        // the CTCP answer
  rejoin_channels(session(), 0);                                  // as after a kick
  // The bytes of all these steps are collected at once and searched for each line, because the
  // test is about what enters the history and not about the order on the wire. The checks on the
  // output prove that the client did send by itself; otherwise an untouched history would mean
  // nothing.
  const std::string out = sent();
  for (const char* line : {"PONG :srv\r\n", "ISON ann\r\n", "NICK me^\r\n", "JOIN #chan\r\n",
                           "WHO me^\r\n", "WHOIS me^\r\n", "NOTICE bob :"})
    EXPECT_THAT(out, HasSubstr(line));
  EXPECT_EQ(history_back(), "/JOIN #typed");
  // An empty answer right after the typed line means that it was the only entry.
  EXPECT_EQ(history_back(), "");
}

// ---- preferred channels -----------------------------------------------------------------

TEST_F(CommandTest, PreferredChannelsStopAtTheFirstShortWord) {
  connect();
  write_settings("preferred_channels=#os2 ab #zolvo\n");
  fe->set_channel_list_open(true);
  list_preferred_channels(session());
  // The Channel List starts with these names.
  EXPECT_THAT(call_texts("preferred"), ElementsAre("#os2", "ab", "#zolvo"));
  // The Channel List gets all three names, but the LIST request ends at "ab": "#zolvo" is left out
  // although it would be long enough, because it comes after the short word.
  EXPECT_EQ(sent(), "LIST #os2\r\n");
}

}  // namespace
