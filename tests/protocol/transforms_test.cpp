/*
 * Table-driven checks of three text functions: two rewrite a string in place, the third returns
 * the addresses it finds in a line. Each test builds a local table of inputs and expected results
 * and walks it in order, with the row's name put on the trace so that a failure says which case
 * broke. The checks do not stop the loop, so one run reports every failing row. The tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/transforms.h"

namespace {

// A colour code takes up to two digits, then a comma and up to two more if a digit follows the
// comma: 0x03 and "1,02345" lose "1,02" and leave "345". The literals are split after a hex escape
// because the escape would otherwise take in following hex digits.
TEST(StripMirc, RemovesFormattingCodes) {
  struct Row {
    const char* name;
    // Strings rather than char pointers, so that a row can hold a zero byte: the one built with
    // length 6 carries a, b, zero, 0x02, c, d.
    std::string in, out;
  } rows[] = {
      {"colour with a background", "\x03" "4,12 5 apples", " 5 apples"},
      {"colour takes two digits at most", "\x03" "04100 users", "100 users"},
      {"a background takes two digits at most", "\x03" "1,02345", "345"},
      {"a comma without a digit is text", "\x03" "4,x", ",x"},
      {"only the first comma belongs to the code", "\x03" "1,2,3,45,,6x", ",3,45,,6x"},
      {"colour at the end", "end\x03", "end"},
      {"bold, reverse, italic, underline and plain go",
       "\x02" "b\x02 \x16r\x0f p \x1fu\x1f \x1di\x1d", "b r p u i"},
      {"CTCP marker goes, a tab becomes a blank", "\x01" "ACTION\twaves\x01", "ACTION waves"},
      {"line feed and carriage return become blanks", "a\r\nb", "a  b"},
      {"bytes from 128 up stay", "\xe5\x80\xff", "\xe5\x80\xff"},
      {"the text ends at a zero byte", std::string("ab\0\x02" "cd", 6), "ab"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The function edits its argument and the row is const, so it works on a copy.
    std::string text = row.in;
    strip_mirc(text);
    EXPECT_EQ(text, row.out);
  }
}

// Bytes that are not UTF-8 are converted one by one: 0xe5 becomes 0xc3 0xa5, and 0x93 becomes the
// three bytes of a curly quote.
TEST(ConvertSwedish, GivesTheLettersThemselvesAndLeavesUtf8Alone) {
  struct Row {
    const char* name;
    std::string in, out;
  } rows[] = {
      {"latin1 letters", "\xe5\xe4\xf6 \xc5\xc4\xd6 caf\xe9",
       "\xc3\xa5\xc3\xa4\xc3\xb6 \xc3\x85\xc3\x84\xc3\x96 caf\xc3\xa9"},
      {"utf8 stays", "r\xc3\xa4ksm\xc3\xb6rg\xc3\xa5s \xe2\x82\xac", "r\xc3\xa4ksm\xc3\xb6rg\xc3\xa5s \xe2\x82\xac"},
      {"windows-1252 quotes", "\x93hej\x94", "\xe2\x80\x9chej\xe2\x80\x9d"},
      {"ascii", "plain", "plain"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text = row.in;
    convert_swedish(text);
    EXPECT_EQ(text, row.out);
  }
}

TEST(FindAddress, PicksAddressesByDotsAndSeparators) {
  using V = std::vector<std::string>;
  // 620 characters long; the cut at 515 keeps the scheme and 508 of the a's, so the expected
  // address has lost its dots.
  const std::string long_word = "http://" + std::string(600, 'a') + ".example.com/";
  struct Row {
    const char* name;
    std::string text;
    // In order of appearance; an empty list means the text holds no address.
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
      {"angle brackets", "see <https://x.org/y> here", V{"https://x.org/y"}},
      {"brackets at the end of a line", "(https://www.x.org/y)", V{"https://www.x.org/y"}},
      {"sentence full stop", "read https://x.org/y. then", V{"https://x.org/y"}},
      {"quoted", "\"https://x.org/y\", he said", V{"https://x.org/y"}},
      {"a bracket of its own stays", "https://en.wiki.org/A_(b) is it",
       V{"https://en.wiki.org/A_(b)"}},
      {"long word is cut", long_word + " x", V{long_word.substr(0, 515)}},
      // With a scheme the host needs no dot.
      {"localhost inside a line", "see http://localhost/status now",
       V{"http://localhost/status"}},
      {"localhost at the end of a line", "at http://localhost:8080/a/b.", V{"http://localhost:8080/a/b"}},
      {"a host without a dot in brackets", "(https://intranet/x?y=1),", V{"https://intranet/x?y=1"}},
      {"bare scheme host at the end", "try irc://myserver", V{"irc://myserver"}},
      {"a scheme and nothing after it", "type http:// then", V{}},
      {"no scheme word before the mark", "odd ://localhost/x here", V{}},
      {"empty", "", V{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Compares whole lists, so an extra, missing or reordered address fails the row.
    EXPECT_EQ(find_addresses(row.text), row.found);
  }
}

}  // namespace
