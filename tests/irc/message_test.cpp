// irc::parse: the words of a server line as real servers write them.
#include "irc/message.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  std::string line;
  std::string source, command;
  std::vector<std::string> params;
  std::string nick = {};
};

class Parse : public ::testing::TestWithParam<Case> {};

TEST_P(Parse, SplitsTheLine) {
  const Case& c = GetParam();
  const irc::Message m = irc::parse(c.line);
  EXPECT_EQ(m.source, c.source);
  EXPECT_EQ(m.command, c.command);
  EXPECT_EQ(m.params, c.params);
  EXPECT_EQ(m.nick(), c.nick);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Parse,
    ::testing::Values(
        Case{"UserSource", ":bob!u@h PRIVMSG #c :hi there\r\n", "bob!u@h", "PRIVMSG",
             {"#c", "hi there"}, "bob"},
        Case{"TrailingWithoutColon", ":bob!u@h PRIVMSG #c hi", "bob!u@h", "PRIVMSG", {"#c", "hi"},
             "bob"},
        Case{"ColonKeptInsideTrailing", ":bob!u@h PRIVMSG #c ::-) a:b", "bob!u@h", "PRIVMSG",
             {"#c", ":-) a:b"}, "bob"},
        Case{"EmptyTrailing", "TOPIC #c :", "", "TOPIC", {"#c", ""}},
        // A user source may lack its user part; a bare word is a server.
        Case{"UserSourceWithoutUser", ":bob@h.example PRIVMSG #c :hi", "bob@h.example", "PRIVMSG",
             {"#c", "hi"}, "bob"},
        Case{"NoSource", "PING :irc.example.net", "", "PING", {"irc.example.net"}},
        Case{"RunsOfBlanks", ":s   001   me   :Welcome  ", "s", "001", {"me", "Welcome  "}},
        // A "!" in a server line's text makes nobody a nickname: only the
        // first word is the source.
        Case{"BangInTheTextOfAServerLine", ":irc.x 372 me :- Welcome!", "irc.x", "372",
             {"me", "- Welcome!"}},
        Case{"BangInANotice", ":localhost NOTICE me :Hello!", "localhost", "NOTICE",
             {"me", "Hello!"}},
        Case{"FifteenthTakesTheRest", "X 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "", "X",
             {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14",
              "15 16"}},
        Case{"SourceOnly", ":irc.example.net", "irc.example.net", "", {}},
        Case{"BlankAfterTheColon", ": PRIVMSG #c :x", "", "PRIVMSG", {"#c", "x"}},
        Case{"Empty", "", "", "", {}},
        Case{"TagsOnly", "@a=b", "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseTags, DecodesEscapesAndKeepsKeysWithoutValues) {
  const irc::Message m = irc::parse(
      "@time=2026-12-16T11:05:42.123Z;+draft/reply=abc;flag;msg=a\\sb\\:c\\\\d\\r\\n\\x;"
      "end=tail\\ :nick!u@h PRIVMSG #c :x");
  EXPECT_EQ(m.tag("time"), "2026-12-16T11:05:42.123Z");
  EXPECT_EQ(m.tag("+draft/reply"), "abc");
  EXPECT_TRUE(m.tags.count("flag"));
  EXPECT_EQ(m.tag("flag"), "");
  EXPECT_EQ(m.tag("msg"), "a b;c\\d\r\nx");
  EXPECT_EQ(m.tag("end"), "tail");
  EXPECT_EQ(m.tag("absent"), "");
  EXPECT_EQ(m.command, "PRIVMSG");
  EXPECT_EQ(m.nick(), "nick");
  EXPECT_EQ(m.user_host(), "u@h");
}

}  // namespace
