#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/transforms.h"

namespace {

TEST(StripMirc, RemovesFormattingCodes) {
  struct Row {
    const char* name;
    std::string in, out;
  } rows[] = {
      {"colour run of digits and commas stops at the blank", "\x03" "4,12 5 apples",
       " 5 apples"},
      {"colour takes a following number with it", "\x03" "12 people here", " people here"},
      {"colour run of any length", "\x03" "1,2,3,45,,6x", "x"},
      {"colour at the end", "end\x03", "end"},
      {"bold, reverse and plain go, underline stays",
       "\x02" "b\x02 \x16r\x0f p \x1fu\x1f", "b r p \x1fu\x1f"},
      {"CTCP marker and tab go", "\x01" "ACTION\twaves\x01", "ACTIONwaves"},
      {"line feed and carriage return become blanks", "a\r\nb", "a  b"},
      {"bytes from 128 up stay", "\xe5\x80\xff", "\xe5\x80\xff"},
      {"the text ends at a zero byte", std::string("ab\0\x02" "cd", 6), "ab"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text = row.in;
    strip_mirc(text);
    EXPECT_EQ(text, row.out);
  }
}

TEST(ConvertSwedish, RecodesOnlySmallLetters) {
  std::string text = "\xe5\xe4\xf6 \xc5\xc4\xd6 abc\xe9";
  convert_swedish(text);
  EXPECT_EQ(text, "\x86\x84\x94 \xc5\xc4\xd6 abc\xe9");

  // A received block is converted over its length, zero bytes included.
  char block[] = {'\0', '\xe5', '\xf6'};
  convert_swedish(block, 2);
  EXPECT_EQ(std::string(block, 3), std::string("\0\x86\xf6", 3));
}

TEST(FindAddress, PicksAddressesByDotsAndSeparators) {
  using V = std::vector<std::string>;
  const std::string long_word = "http://" + std::string(600, 'a') + ".example.com/";
  struct Row {
    const char* name;
    std::string text;
    V found;
  } rows[] = {
      {"scheme address inside a line", "see http://www.example.com for more",
       V{"http://www.example.com"}},
      {"host with slash at the end of a line", "visit www.example.com/",
       V{"www.example.com/"}},
      {"the same host with text after it", "visit www.example.com/ now", V{}},
      {"time inside a line", "at 12:30:45.5 today", V{"12:30:45.5"}},
      {"time at the end of a line", "at 12:30:45.5", V{}},
      {"server line ending in a blank", "<n> ftp://f.org/a http://h.net/ ",
       V{"ftp://f.org/a", "http://h.net/"}},
      {"two blanks make an empty word", "a  b", V{}},
      {"long word is cut", long_word + " x", V{long_word.substr(0, 515)}},
      {"empty", "", V{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(find_addresses(row.text), row.found);
  }
}

}  // namespace
