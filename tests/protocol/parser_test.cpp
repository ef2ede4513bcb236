/*
 * Feeds raw IRC lines to the parser on a headless client and checks what comes out: the text
 * shown, the window it lands in, the calls recorded by the front end and the session's own
 * nickname. Two tables drive the cases where one line gives one shown text, first for display
 * lines and then for parse errors; the single tests after them cover settings, sequences of lines
 * and effects beyond text. A conversation's window decides where a line goes, so tests open the
 * windows they need before parsing. Expected texts are compared exactly, including a trailing
 * blank.
 */
#include "core/client.h"
#include "protocol/parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/clock.h"
#include "config/settings.h"
#include "protocol/connection.h"
#include "protocol/ignore.h"
#include "support/headless_fixture.h"
#include "support/parser_fixture.h"

namespace {

using ::testing::Contains;
using ::testing::Not;

// The tests rely on the session's own nickname being "me", and some write it as "ME" to check that
// letter case makes no difference.
class ParserTest : public ParserFixtureOn<HeadlessFixture> {
 protected:
  // The membership changes told to the windows since the last call: "add
  // nick", "remove nick" or "rename old new", each with the window it was
  // for (0: every channel of the network).
  std::vector<std::pair<WindowId, std::string>> membership() {
    std::vector<std::pair<WindowId, std::string>> got;
    // Two kinds of call count as membership changes, one for a single window and one for the whole
    // network; other recorded calls, such as titles, are passed over.
    for (const RecordingFrontEnd::Call& c : fe->calls())
      if (c.what == "nick" || c.what == "nick_everywhere") got.emplace_back(c.window, c.text);
    // Without this, a second call would return the earlier changes again: after "add bob", the
    // check for "remove carol" would find both.
    fe->clear_calls();
    return got;
  }
};

// ---- display lines and the window each goes to ---------------------------------

struct ShownCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // characters googletest accepts there.
  const char* name;
  // The raw line as handed to the parser, mostly with its "\r" still on the end.
  std::string line;
  std::string window;  // "" is the general window
  // The whole expected text. Ordinary messages end in a blank, while most events closed by "***"
  // do not.
  std::string shown;
};

// Takes the parameter interface rather than TestWithParam, because ParserTest already derives from
// the googletest base class and a second copy of it would make its members ambiguous.
class ParserShows : public ParserTest, public ::testing::WithParamInterface<ShownCase> {};

// Each case runs with "#chan" open, so a text that belongs in the general window has a second
// place where it could wrongly turn up.
TEST_P(ParserShows, LineInItsWindow) {
  const ShownCase& c = GetParam();
  Conversation* chan = open_window("#chan");
  parse(c.line);
  // Looked up after parsing and by name, so a case fails here if the window it names has no
  // conversation.
  Conversation* expected = c.window.empty() ? general() : session().conversations.find(c.window);
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(last_line(expected), c.shown);
  // Of the two windows the test knows, this takes the one that should not have the line, which
  // catches text shown in both.
  Conversation* other = expected == general() ? chan : general();
  EXPECT_THAT(lines(other), Not(Contains(c.shown)));
}

// Nicknames on either side of 31 characters. A sender's name is shown whole at both lengths,
// whereas the user's own nickname is cut to 31 when it changes.
const std::string nick31(31, 'a');
const std::string nick32(32, 'b');

// The general window is expected when a line names no channel, when its channel has no window
// ("#other"), and for NICK and QUIT, which name none even though "#chan" is open. As an example of
// the text rules, "999 ::x:y" loses just the colon that starts the trailing text, leaving ":x:y ",
// and the "*" after 451 is dropped just as "me" is.
INSTANTIATE_TEST_SUITE_P(
    Commands, ParserShows,
    ::testing::Values(
        ShownCase{"PrivmsgToChannel", ":bob!u@h PRIVMSG #chan :hello there\r", "#chan",
                  "<bob> hello there "},
        ShownCase{"CommandWordInAnyCase", ":bob!u@h privmsg #CHAN :hi\r", "#chan", "<bob> hi "},

        ShownCase{"PrivmsgToChannelWithoutWindow", ":bob!u@h PRIVMSG #other :hi\r", "",
                  "<bob> hi "},
        ShownCase{"NoticeFromServer", ":irc.example.net NOTICE me :Looking up\r", "",
                  "**** Looking up "},
        ShownCase{"NoticeWithoutPrefix", "NOTICE AUTH :hello\r", "", "**** hello "},
        ShownCase{"NoticeToChannelShowsInItsChannel", ":bob!u@h NOTICE #chan :psst\r", "#chan",
                  "**bob** psst "},
        ShownCase{"Join", ":bob!u@h JOIN :#chan\r", "#chan", "*** bob is joining channel #chan ***"},
        ShownCase{"Part", ":bob!u@h PART #chan :bye\r", "#chan",
                  "*** bob is leaving channel #chan (bye) ***"},
        ShownCase{"PartWithoutReason", ":bob!u@h PART #chan\r", "#chan",
                  "*** bob is leaving channel #chan ***"},
        ShownCase{"ModeIsAnEvent", ":op!u@h MODE #chan +o bob\r", "#chan",
                  "*** op sets mode +o bob "},
        ShownCase{"ModeInLowerCase", ":op!u@h mode #chan -o bob\r", "#chan",
                  "*** op sets mode -o bob "},
        ShownCase{"ModeForAUser", ":me MODE me :+i\r", "", "*** me sets mode +i "},
        ShownCase{"ModeByTheServer", ":irc.x.net MODE #chan +nt\r", "#chan",
                  "*** irc.x.net sets mode +nt "},
        ShownCase{"Invite", ":bob!u@h INVITE me :#secret\r", "", "**bob** You are invited to #secret "},
        ShownCase{"KickOfSomeoneElse", ":op!u@h KICK #chan bob :flood\r", "#chan",
                  "*** bob was kicked from #chan by op (flood) ***"},
        ShownCase{"Topic", ":bob!u@h TOPIC #chan :new topic\r", "#chan",
                  "*** bob changed topic to new topic ***"},
        ShownCase{"Nick", ":bob!u@h NICK :robert\r", "", "*** bob changed nickname to robert ***"},
        ShownCase{"QuitShowsItsReason", ":bob!u@h QUIT :gone\r", "", "*** bob has left (gone) ***"},
        ShownCase{"OtherNumeric", ":irc.example.net 001 me :Welcome to IRC\r", "",
                  "<irc.example.net> Welcome to IRC "},
        ShownCase{"OtherCommandFromUser", ":bob!u@h WALLOPS x :hey\r", "", "<bob> x hey "},
        ShownCase{"OtherWithoutPrefix", "FOO me :bar\r", "", "bar "},
        ShownCase{"OtherWithOnlyATrailingText", "PONGED :done\r", "", "done "},
        ShownCase{"ServersLastWord", "ERROR :\"Leaving\"\r", "",
                  "The server is closing the connection: \"Leaving\""},
        ShownCase{"ServersLastWordWithAPrefix",
                  ":irc.x ERROR :Closing link: (me@h) [Server shutting down]\r", "",
                  "The server is closing the connection: Closing link: (me@h) [Server shutting down]"},
        ShownCase{"ServersLastWordEmpty", "ERROR\r", "", "The server is closing the connection"},
        ShownCase{"OtherKeepsColonsInsideTheText", ":irc.example.net 999 ::x:y\r", "",
                  "<irc.example.net> :x:y "},
        // Every parameter after the user's own nickname; nothing is cut at a
        // colon inside a word.
        ShownCase{"OtherIsupport", ":srv 005 me CHANLIMIT=#&+:50 NICKLEN=30 :are supported\r", "",
                  ""},
        ShownCase{"OtherMyInfo", ":srv 004 me srv ngircd-26 abBcC biIklmnoOPrRstvz\r", "",
                  "<srv> srv ngircd-26 abBcC biIklmnoOPrRstvz "},
        ShownCase{"ChannelCount", ":srv 254 me 3 :channels formed\r", "",
                  "*** 3 channels formed"},
        ShownCase{"OtherWhoisHost", ":srv 378 me bob :is connecting from *@h 10.0.0.1\r", "",
                  "<bob> is connecting from *@h 10.0.0.1"},
        ShownCase{"OtherBeforeRegistration", ":srv 451 * :Register first\r", "",
                  "<srv> Register first "},
        // Lines lacking the words their handler takes show them empty.
        ShownCase{"KickWithoutWords", ":op!u@h KICK\r", "", "***  was kicked from  by op ***"},
        ShownCase{"TopicWithoutWords", ":op!u@h TOPIC\r", "", "*** op changed topic to  ***"},
        ShownCase{"InviteWithoutColon", ":bob!u@h INVITE me #chan\r", "",
                  "**bob** You are invited to #chan "},
        ShownCase{"NickWithoutWord", ":bob!u@h NICK\r", "", "*** bob changed nickname to  ***"},
        ShownCase{"QuitWithoutReason", ":bob!u@h QUIT\r", "", "*** bob has left ***"},
        // Prefix splitting.
        ShownCase{"Nick31CharactersIsANick", ":" + nick31 + "!u@h PRIVMSG #chan :hi\r", "#chan",
                  "<" + nick31 + "> hi "},
        // Networks allow longer nicknames than 31 characters: still a nick.
        ShownCase{"Nick32CharactersIsStillANick", ":" + nick32 + "!u@h PRIVMSG #chan :hi\r",
                  "#chan", "<" + nick32 + "> hi "},
        ShownCase{"BangAfterHashIsNoNick", ":irc.example.net 999 me #a!b :text\r", "",
                  "<irc.example.net> #a!b text "}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers both routes: a channel target goes to the channel's window, a message to "me" goes to the
// sender's. Both show the same "* bob" form, without the "<bob>" or "*bob*" of plain messages.
TEST_F(ParserTest, ActionShowsInItsOwnFormInChannelAndPrivateWindows) {
  Conversation* chan = open_window("#chan");
  Conversation* bob = open_window("bob");
  // The literal is split after "\x01" because a hex escape takes every hex digit that follows, and
  // the "A" and "C" of "ACTION" would be read as part of it.
  parse(":bob!u@h PRIVMSG #chan :\x01" "ACTION waves\x01\r");
  parse(":bob!u@h PRIVMSG me :\x01" "ACTION nods\x01\r");
  EXPECT_EQ(last_line(chan), "* bob waves");
  EXPECT_EQ(last_line(bob), "* bob nods");
}

// The order matters: the full KICK comes first so that its words would show up in the second line
// if the parser kept them. The bare KICK has no channel either, so it goes to the general window.
TEST_F(ParserTest, MissingWordsNeverShowAnEarlierLine) {
  Conversation* chan = open_window("#chan");
  parse(":op!u@h KICK #chan bob :flood\r");
  parse(":op!u@h KICK\r");
  EXPECT_EQ(last_line(general()), "***  was kicked from  by op ***");
  // The full kick is still the last line here, so the bare one was not sent to the earlier line's
  // channel.
  EXPECT_EQ(last_line(chan), "*** bob was kicked from #chan by op (flood) ***");
}

// ---- parse errors -------------------------------------------------------------------

struct ErrorCase {
  // Used as the test's name, under the same limits as in ShownCase.
  const char* name;
  std::string line;
  // The full error text, whose number tells which check turned the line down.
  std::string shown;
};

// A fixture of its own, since a parameterized fixture has one parameter type and these cases need
// no window name.
class ParseErrors : public ParserTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ParseErrors, ReportedInTheGeneralWindow) {
  parse(GetParam().line);
  EXPECT_EQ(last_line(general()), GetParam().shown);
}

// Error 1 repeats the whole line after a blank, with "\r" turned into a blank: "\r" alone gives
// two blanks after the number, and three blanks give four. Most other errors show just the first
// word, cut before the "!", so ":bob!u@h JOIN" reports ":bob". A leading tag section is skipped
// first, which is why the tagged PRIVMSG gives the same error 8 as the untagged one.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseErrors,
    ::testing::Values(
        ErrorCase{"OnlyACarriageReturn", "\r", "PARSE ERROR1  "},
        ErrorCase{"OnlyBlanks", "   ", "PARSE ERROR1    "},
        ErrorCase{"OnlyATagSection", "@time=x;id=1\r", "PARSE ERROR1 @time=x;id=1 "},
        ErrorCase{"TagSectionThenPrivmsgWithoutText", "@id=1 :bob!u@h PRIVMSG #chan\r",
                  "PARSE ERROR8 :bob"},
        ErrorCase{"NothingBeforeTheBang", ":!u@h PRIVMSG #c :x\r", "PARSE ERROR2 :"},
        ErrorCase{"NothingAfterTheBang", ":bob!\r", "PARSE ERROR3 :bob"},
        ErrorCase{"UserPrefixWithoutCommand", ":bob!u@h\r", "PARSE ERROR4 :bob"},
        ErrorCase{"NothingAfterTheColon", ":\r", "PARSE ERROR5 : "},
        ErrorCase{"ServerPrefixWithoutCommand", ":irc.example.net\r",
                  "PARSE ERROR6 :irc.example.net"},
        ErrorCase{"PrivmsgWithoutTarget", ":bob!u@h PRIVMSG\r", "PARSE ERROR7 :bob"},
        ErrorCase{"PrivmsgWithoutText", ":bob!u@h PRIVMSG #chan\r", "PARSE ERROR8 :bob"},
        ErrorCase{"NoticeWithoutTarget", "NOTICE\r", "PARSE ERROR9 NOTICE"},
        ErrorCase{"NoticeWithoutText", ":irc.example.net NOTICE me",
                  "PARSE ERROR10 :irc.example.net"},
        ErrorCase{"JoinWithoutChannel", ":bob!u@h JOIN\r", "PARSE ERROR13 :bob"},
        ErrorCase{"PartWithoutChannel", "PART\r", "PARSE ERROR15 PART"},
        ErrorCase{"PingWithoutToken", "PING\r", "PARSE ERROR16 PING"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the first word is the source: a "!" in the text of a server's line
// makes nobody a nickname, and the line is shown.
TEST_F(ParserTest, ServerLinesWithABangAreShown) {
  // In the last row the "!" is in the word after the numeric; that word is left out of the shown
  // text, so just "x " remains.
  const struct { const char* line; const char* shown; } rows[] = {
      {":irc.x 372 me :- Welcome!\r", "<irc.x> - Welcome! "},
      {":localhost NOTICE me :Hello!\r", "**** Hello! "},
      {":irc.example.net 001 me! x\r", "<irc.example.net> x "},
  };
  for (const auto& r : rows) {
    // The rows share one test, so this puts the failing row's line into the message.
    SCOPED_TRACE(r.line);
    parse(r.line);
    EXPECT_EQ(last_line(general()), r.shown);
  }
}

TEST_F(ParserTest, EmptyLineIsIgnored) {
  // Counts lines instead of comparing the last one, so that an added blank or repeated line would
  // be noticed too. A lone "\r", by contrast, is reported as error 1.
  const std::size_t before = lines(general()).size();
  parse("");
  EXPECT_EQ(lines(general()).size(), before);
}

// ---- private messages -------------------------------------------------------------------

TEST_F(ParserTest, PrivateMessageGoesToTheSendersOpenWindowEvenWithTopWindowOn) {
  Conversation* bob = open_window("bob");
  open_window("#chan");
  // Both settings that could send the message elsewhere are on, so the test shows that an open
  // window for the sender goes before either.
  settings().private_to_top.store(1);
  settings().autolaunch_private_window.store(1);
  parse(":bob!u@h PRIVMSG ME :psst\r");
  EXPECT_EQ(last_line(bob), "*bob* psst ");
}

TEST_F(ParserTest, PrivateMessageWithoutWindowOpensOneWhenAutolaunchIsOn) {
  settings().autolaunch_private_window.store(1);
  parse(":bob!u@h PRIVMSG me :psst\r");
  Conversation* bob = session().conversations.find("bob");
  ASSERT_NE(bob, nullptr);
  // A conversation can be found by name without having a window; an id of 0 means it has none, so
  // both are checked.
  ASSERT_NE(bob->window.load(), 0u);
  EXPECT_EQ(last_line(bob), "*bob* psst ");
  EXPECT_THAT(lines(general()), Not(Contains("*bob* psst ")));
}

// With neither setting turned on here, the message is shown in the general window and no
// conversation for the sender is left behind.
TEST_F(ParserTest, PrivateMessageWithoutWindowGoesToTheGeneralWindow) {
  parse(":bob!u@h PRIVMSG me :one\r");
  EXPECT_EQ(last_line(general()), "*bob* one ");
  EXPECT_EQ(session().conversations.find("bob"), nullptr);
}

TEST_F(ParserTest, TopWindowIsTheFocusedChatWindow) {
  Conversation* chan = open_window("#chan");
  // Focus has to be set by hand, as there is no real window system to do it.
  fe->set_focused(chan->window.load());
  check_the_focused_window_is_the_top_window(chan);
}

// ---- further effects ---------------------------------------------------------------------

TEST_F(ParserTest, BeingKickedKeepsTheChannelWindowWithTheKickShown) {
  Conversation* chan = open_window("#chan");
  parse(":op!u@h KICK #chan ME :bye\r");
  // A nonzero id means the window is still there after the kick.
  EXPECT_NE(chan->window.load(), 0u);
  // The list must match in full, so the kick is the window's single line. It says "You" where a
  // kick of someone else gives the nickname.
  EXPECT_THAT(lines(chan), ::testing::ElementsAre("You were kicked from #chan by op (bye)"));
}

// The bold codes must be gone from both places the topic reaches. The title keeps the trailing
// blank, the shown line does not.
TEST_F(ParserTest, TopicSetsTheChannelTitleWithoutCodes) {
  Conversation* chan = open_window("#chan");
  parse(":bob!u@h TOPIC #chan :\x02news\x02 today\r");
  EXPECT_EQ(last_line(chan), "*** bob changed topic to news today ***");
  // The window's title gets the topic after its name.
  EXPECT_THAT(call_texts("title"), ::testing::ElementsAre("news today "));
}

TEST_F(ParserTest, NickChangeFollowsOwnNicknameOnly) {
  parse(":bob!u@h NICK :robert\r");
  EXPECT_EQ(session().nick.get(), "me");
  // "ME" has to be recognised as the user's own name. The new nickname of 40 characters is stored
  // cut to its first 31.
  parse(":ME!u@h NICK :" + std::string(40, 'n') + "\r");
  EXPECT_EQ(session().nick.get(), std::string(31, 'n'));
}

// What the "Who is here" lists follow: a join or part in the channel's own
// window, a rename or quit in every channel of the network.
TEST_F(ParserTest, MembershipLinesKeepWhoIsHereListsCurrent) {
  using Change = std::pair<WindowId, std::string>;
  Conversation* chan = open_window("#chan");
  // A second channel window shows that a rename or quit is told once with id 0, not once for each
  // window.
  open_window("#other");
  const WindowId c = chan->window.load();
  // Drops whatever opening the two windows recorded, so that the first check sees the join alone.
  fe->clear_calls();

  parse(":bob!u@h JOIN :#chan\r");
  EXPECT_THAT(membership(), ::testing::ElementsAre(Change{c, "add bob"}));
  parse(":carol!u@h PART #chan :bye\r");
  EXPECT_THAT(membership(), ::testing::ElementsAre(Change{c, "remove carol"}));
  parse(":dave!u@h NICK :erin\r");
  EXPECT_THAT(membership(), ::testing::ElementsAre(Change{0, "rename dave erin"}));
  parse(":erin!u@h QUIT :gone\r");
  EXPECT_THAT(membership(), ::testing::ElementsAre(Change{0, "remove erin"}));
  // A server-prefixed QUIT names nobody and removes nobody.
  parse(":irc.example.net QUIT :split\r");
  EXPECT_THAT(membership(), ::testing::IsEmpty());
}

// Covers a message, a quit, a join and a rename, since each takes its own path to the windows or
// the member lists and all must be held back.
TEST_F(ParserTest, IgnoredNicknameChangesNothing) {
  Conversation* chan = open_window("#chan");
  // Stored as "Carol" but met below as "carol" and "CAROL", so the match must not depend on letter
  // case.
  add_ignore(session().ignore_list, "Carol", 60);
  // The general window is compared by its line count, as QUIT and NICK would otherwise add a line
  // there.
  const std::size_t general_before = lines(general()).size();
  fe->clear_calls();
  for (const char* line : {":carol!u@h PRIVMSG #chan :hi\r", ":CAROL!u@h QUIT :bye\r",
                           ":carol!u@h JOIN :#chan\r", ":carol!u@h NICK :x\r"})
    parse(line);
  EXPECT_THAT(lines(chan), ::testing::IsEmpty());
  EXPECT_EQ(lines(general()).size(), general_before);
  EXPECT_THAT(membership(), ::testing::IsEmpty());
}

}  // namespace
