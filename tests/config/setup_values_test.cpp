// The values behind the setup and connection dialogs: the typed server
// text, list values, font texts.
#include <gtest/gtest.h>

#include "config/appearance.h"
#include "config/setup_values.h"

namespace {

TEST(SetupValuesTest, TypedServerSplitsIntoHostPortAndPassword) {
  struct Row {
    const char* name;
    const char* text;
    const char* host;
    const char* port;
    const char* password;
    // True only when port text was found, not when a colon was typed: a lone trailing colon gives
    // false, while "irc.example.net::secret" gives true with "secret" as the port, so the split
    // itself doesn't check for digits.
    bool has_port;
  };
  const Row rows[] = {
      {"host alone", "irc.example.net", "irc.example.net", "", "", false},
      {"host and port", "irc.example.net:7000", "irc.example.net", "7000", "", true},
      {"colon password", "irc.example.net:7000:secret", "irc.example.net", "7000", "secret", true},
      {"blank password", "irc.example.net:7000 secret", "irc.example.net", "7000", "secret", true},
      {"blanks after colon", "irc.example.net: 7000  secret", "irc.example.net", "7000", "secret",
       true},
      {"leading colons skipped", "::irc.example.net:7000", "irc.example.net", "7000", "", true},
      {"host with empty port", "irc.example.net:", "irc.example.net", "", "", false},
      // The first part after the host is always the port.
      {"password without port", "irc.example.net::secret", "irc.example.net", "secret", "", true},
      {"empty", "", "", "", "", false},
      {"bracketed IPv6", "[0000:0000:0000:0000:0000:0000:0000:0001]:+6697:pw",
       "0000:0000:0000:0000:0000:0000:0000:0001", "+6697", "pw", true},
      {"bracketed IPv6 alone", "[::1]", "::1", "", "", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const TypedServer t = split_typed_server(r.text);
    EXPECT_EQ(t.host, r.host);
    EXPECT_EQ(t.port, r.port);
    EXPECT_EQ(t.password, r.password);
    EXPECT_EQ(t.has_port, r.has_port);
  }
}

TEST(SetupValuesTest, ListValuesSplitAtBlanksAndJoinWithOneBlankEach) {
  // Runs of blanks count as one separator and a trailing run adds no empty item, so the text
  // join_list_value makes, with its blank after the last item, splits back into the same items.
  EXPECT_EQ(split_list_value("a  b   c "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(split_list_value(" ").empty());
  EXPECT_TRUE(split_list_value("").empty());
  EXPECT_EQ(join_list_value({"a", "b"}), "a b ");
  EXPECT_EQ(join_list_value({}), "");
  // Items are cut to 49 characters and the value to 512.
  EXPECT_EQ(join_list_value({std::string(60, 'x')}), std::string(49, 'x') + " ");
  // Twenty items of 40 characters plus a blank each would need 820. Twelve whole ones take 492, so
  // reaching exactly 512 means the thirteenth is cut partway rather than dropped.
  const std::vector<std::string> many(20, std::string(40, 'y'));
  EXPECT_EQ(join_list_value(many).size(), 512u);
}

TEST(SetupValuesTest, FontTextsUseWholePointsWithTheFactor65535) {
  FontRecord f;
  f.szFacename = "Courier";
  f.fxPointSize = points_to_fixed(12);
  // 12 * 65535 is 786420, just short of 12 * 65536 = 786432. A plain shift by 16 bits would
  // therefore read 11 points; fixed_to_points has to give 12 for this value and for the 16.16 one
  // below.
  EXPECT_EQ(f.fxPointSize, 12 * 65535);
  EXPECT_EQ(font_text(f), "12.Courier");
  EXPECT_EQ(font_setting_text(f), "12.Courier.");
  // A 16.16 value with a fraction counts its whole points only.
  f.fxPointSize = 12 * 65536 + 32768;
  EXPECT_EQ(fixed_to_points(f.fxPointSize), 12);

  FontRecord read;
  // The text starts with the point size and ends in a period, the form font_setting_text writes;
  // the closing period is not part of the face name.
  ASSERT_TRUE(parse_font_setting("14.DejaVu Sans Mono.", read));
  EXPECT_EQ(read.szFacename, "DejaVu Sans Mono");
  EXPECT_EQ(fixed_to_points(read.fxPointSize), 14);
  FontRecord bad;
  EXPECT_FALSE(parse_font_setting("Courier.", bad));
  // A text without a leading size is refused, and the record then holds ten points.
  EXPECT_EQ(bad.fxPointSize, 10 * 65535);
}

}  // namespace
