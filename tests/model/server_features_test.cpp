/*
 * Feeds token lists to ServerFeatures::apply and checks the fields and answers they leave behind.
 * Each apply call stands for one server line, and state carries over between calls, so a later
 * line can change or withdraw what an earlier one set. Withdrawing a token such as PREFIX or
 * CHANTYPES brings its default back, while an empty value replaces the default with nothing. The
 * last test feeds oversized and endless input and measures the result against the limits
 * ServerFeatures declares.
 */
#include "model/server_features.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using model::ServerFeatures;

// Each inner list is one apply call, made in order, so a row can put a removal on the same line as
// its token or on a later one.
ServerFeatures after(std::vector<std::vector<std::string>> lines) {
  ServerFeatures f;
  for (const auto& tokens : lines) f.apply(tokens);
  return f;
}

// Which letters take an argument, as "+x-x" pairs: "b" -> "11", "l" -> "10".
std::string arguments(const ServerFeatures& f, const std::string& letters) {
  std::string out;
  for (char c : letters) {
    out += f.mode_takes_argument(c, true) ? '1' : '0';
    out += f.mode_takes_argument(c, false) ? '1' : '0';
    out += ' ';
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(ServerFeatures, DefaultsAreTheRfcs) {
  const ServerFeatures f;
  EXPECT_EQ(f.casemapping, model::CaseMapping::rfc1459);
  for (const char* name : {"#a", "&a"}) EXPECT_TRUE(f.is_channel(name)) << name;
  for (const char* name : {"+a", "!a", "a#", ""}) EXPECT_FALSE(f.is_channel(name)) << name;
  EXPECT_EQ(f.prefix_rank('@'), 0);
  EXPECT_EQ(f.prefix_rank('+'), 1);
  EXPECT_EQ(f.prefix_rank('%'), -1);
  //                      o  v  b  k  l  i  m  Z (unknown)
  EXPECT_EQ(arguments(f, "ovbklimZ"), "11 11 11 11 10 00 00 00");
}

TEST(ServerFeatures, ReadsPrefixes) {
  struct Row {
    const char* what;
    std::vector<std::string> tokens;
    std::string modes, symbols;
  };
  // Pairs are matched by position: (ohv)@% gives o-@ and h-%, and v is dropped for want of a
  // symbol. In (oov)@@+ the second o-@ pair is a repeat, which leaves ov and @+. A malformed value
  // keeps the default, unlike an empty one, which clears it.
  const Row rows[] = {
      {"five ranks", {"PREFIX=(qaohv)~&@%+"}, "qaohv", "~&@%+"},
      {"empty: none", {"PREFIX="}, "", ""},
      {"no value: none", {"PREFIX"}, "", ""},
      {"no parenthesis: ignored", {"PREFIX=ov@+"}, "ov", "@+"},
      {"unclosed: ignored", {"PREFIX=(ov@+"}, "ov", "@+"},
      {"more modes than symbols", {"PREFIX=(ohv)@%"}, "oh", "@%"},
      {"repeats skipped", {"PREFIX=(oov)@@+"}, "ov", "@+"},
      {"removed: default again", {"PREFIX=(qo)~@", "-PREFIX"}, "ov", "@+"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const ServerFeatures f = after({r.tokens});
    EXPECT_EQ(f.prefix_modes, r.modes);
    EXPECT_EQ(f.prefix_symbols, r.symbols);
  }
  const ServerFeatures f = after({{"PREFIX=(qaohv)~&@%+"}});
  EXPECT_EQ(f.prefix_rank('~'), 0);
  EXPECT_EQ(f.prefix_rank('+'), 4);
  EXPECT_EQ(f.mode_for_prefix('%'), 'h');
  EXPECT_EQ(f.prefix_for_mode('q'), '~');
  EXPECT_EQ(f.mode_for_prefix('!'), '\0');
  EXPECT_EQ(f.prefix_for_mode('b'), '\0');
  // Modes named in PREFIX take an argument both ways, with no CHANMODES token needed.
  EXPECT_EQ(arguments(f, "qh"), "11 11");
}

TEST(ServerFeatures, KeepsAtMostSixtyFourPrefixes) {
  std::string modes, symbols;
  for (char c = 'A'; c <= 'Z'; ++c) modes += c;
  for (char c = 'a'; c <= 'z'; ++c) modes += c;
  for (char c = '0'; c <= '9'; ++c) modes += c;
  // These symbols run from 0x80 to 0xBD and none recurs below, so the repeat rule drops no pair
  // and only the limit can. They are negative where char is signed, and prefix_rank must still
  // find them.
  for (std::size_t i = 0; i < modes.size(); ++i) symbols += char(0x80 + i);  // 62 pairs
  modes += "!#$%&*";
  symbols += "\xf0\xf1\xf2\xf3\xf4\xf5";  // 68 pairs in all
  const ServerFeatures f = after({{"PREFIX=(" + modes + ")" + symbols}});
  EXPECT_EQ(f.prefix_modes, modes.substr(0, 64));
  EXPECT_EQ(f.prefix_symbols, symbols.substr(0, 64));
  EXPECT_EQ(f.prefix_rank(symbols[63]), 63);
  EXPECT_EQ(f.prefix_rank(symbols[64]), -1);
}

TEST(ServerFeatures, ChannelModeTypesDecideArguments) {
  struct Row {
    const char* what;
    std::vector<std::vector<std::string>> lines;
    std::string letters, expected;
  };
  // Letters of the first two groups take an argument both ways, those of the third only when set,
  // those of the fourth never; x, in the fifth, counts as unknown. A token replaces all the
  // default groups: after CHANMODES=b,k the letter l goes from 10 to 00.
  const Row rows[] = {
      {"A B C D and a fifth group",
       {{"CHANMODES=beI,kL,lj,imnpstCT,xyz"}},
       "beIkLljmCx",
       "11 11 11 11 11 10 10 00 00 00"},
      {"missing groups are empty", {{"CHANMODES=b,k"}}, "bklm", "11 11 00 00"},
      {"removed: default again", {{"CHANMODES=,,,k"}, {"-CHANMODES"}}, "bklm", "11 11 10 00"},
      {"prefix modes outrank the lists", {{"PREFIX=(ov)@+", "CHANMODES=,,,o"}}, "o", "11"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(arguments(after(r.lines), r.letters), r.expected);
  }
}

TEST(ServerFeatures, ReadsValuesAndRemovals) {
  ServerFeatures f = after({{"CASEMAPPING=ascii", "CHANTYPES=#", "NICKLEN=30", "AWAYLEN=200", "TOPICLEN=390",
                             "CHANNELLEN=64", "NETWORK=Example\\x20Net", "MONITOR=100",
                             "TARGMAX=PRIVMSG:4,NOTICE:4,JOIN:,whois:1", "WHOX", "EXCEPTS=e"}});
  EXPECT_EQ(f.casemapping, model::CaseMapping::ascii);
  EXPECT_TRUE(f.is_channel("#a"));
  EXPECT_FALSE(f.is_channel("&a"));
  EXPECT_EQ(f.nicklen, 30u);
  EXPECT_EQ(f.awaylen, 200u);
  EXPECT_EQ(f.topiclen, 390u);
  EXPECT_EQ(f.channellen, 64u);
  EXPECT_EQ(f.network, "Example Net");
  EXPECT_TRUE(f.monitor);
  EXPECT_EQ(f.monitor_limit, 100u);
  // Command names are stored in capitals, so whois becomes WHOIS, and JOIN: without a number is
  // kept as 0.
  EXPECT_EQ(f.targmax, (std::map<std::string, std::size_t>{{"JOIN", 0}, {"NOTICE", 4}, {"PRIVMSG", 4}, {"WHOIS", 1}}));
  EXPECT_EQ(f.other, (std::map<std::string, std::string>{{"EXCEPTS", "e"}, {"WHOX", ""}}));

  f.apply({"-CASEMAPPING", "-CHANTYPES", "-NICKLEN", "-NETWORK", "-MONITOR", "-TARGMAX", "-WHOX", "-UNHEARD"});
  EXPECT_EQ(f.casemapping, model::CaseMapping::rfc1459);
  EXPECT_TRUE(f.is_channel("&a"));
  EXPECT_EQ(f.nicklen, 0u);
  EXPECT_EQ(f.network, "");
  EXPECT_FALSE(f.monitor);
  EXPECT_TRUE(f.targmax.empty());
  EXPECT_EQ(f.other, (std::map<std::string, std::string>{{"EXCEPTS", "e"}}));
  EXPECT_EQ(f.awaylen, 200u);  // what was not removed stays

  // With an empty CHANTYPES no name is a channel, whereas -CHANTYPES above brought & back.
  f.apply({"CHANTYPES="});
  EXPECT_FALSE(f.is_channel("#a"));
  f.apply({"MONITOR"});
  EXPECT_TRUE(f.monitor);
  EXPECT_EQ(f.monitor_limit, 0u);
}

TEST(ServerFeatures, HostileValuesStayBounded) {
  const std::string huge(100000, 'x');
  ServerFeatures f = after({{"NETWORK=" + huge, "CHANTYPES=" + huge, "CHANMODES=" + huge + "," + huge,
                             "NICKLEN=99999999999999999999999999", "X" + huge}});
  EXPECT_EQ(f.network.size(), ServerFeatures::max_value);
  EXPECT_LE(f.chantypes.size(), ServerFeatures::max_value);
  EXPECT_LE(f.list_modes.size() + f.always_argument_modes.size(), ServerFeatures::max_value);
  EXPECT_GE(f.nicklen, 1000000u);  // saturated, not wrapped round to a small number
  EXPECT_TRUE(f.other.empty());    // a name that long is no token

  // An escaped value is cut after decoding.
  std::string escaped;
  // These 300 escapes are 1200 characters that decode to 300; cutting before decoding would leave
  // about a quarter of the expected length.
  for (int i = 0; i < 300; ++i) escaped += "\\x41";
  f.apply({"NETWORK=" + escaped});
  EXPECT_EQ(f.network, std::string(ServerFeatures::max_value, 'A'));

  // Endless distinct tokens and TARGMAX entries (66 one-letter commands
  // fit one value), over many lines.
  std::string targmax = "TARGMAX=";
  for (char c = '!'; c <= '~'; ++c)
    if (c != ',' && c != ':' && !(c >= 'a' && c <= 'z')) targmax += std::string(1, c) + ",";
  for (int line = 0; line < 100; ++line) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 100; ++i) tokens.push_back("T" + std::to_string(line) + "_" + std::to_string(i) + "=" + huge);
    tokens[0] = targmax;
    f.apply(tokens);
  }
  EXPECT_EQ(f.targmax.size(), ServerFeatures::max_entries);
  EXPECT_EQ(f.other.size(), ServerFeatures::max_other);
  for (const auto& [name, value] : f.other) ASSERT_LE(value.size(), ServerFeatures::max_value);

  // One line reads only its first tokens.
  std::vector<std::string> many(1000, "WHOX");
  // nicklen still holds the saturated value from above, so 5 could come only from reading the
  // 1000th token.
  many.back() = "NICKLEN=5";
  f.apply(many);
  EXPECT_NE(f.nicklen, 5u);
}

}  // namespace
