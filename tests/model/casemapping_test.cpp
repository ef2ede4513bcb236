/*
 * Pins down how names compare and fold under the three case mappings, and which mapping a server's
 * text selects. Comparison and folding are tested against each other, because lookups by folded
 * key are right only if both agree.
 */
#include "model/casemapping.h"

#include <gtest/gtest.h>

namespace {

using model::CaseMapping;

TEST(CaseMapping, ComparesNamesAsEachMappingFolds) {
  struct Row {
    const char* what;
    const char* a;
    const char* b;
    bool ascii, rfc1459, strict;
  };
  const Row rows[] = {
      {"letters", "NickName", "nickname", true, true, true},
      {"brackets", "#Chan[x]", "#chan{X}", false, true, true},
      {"backslash and bar", "a\\b", "A|B", false, true, true},
      {"tilde and caret", "a~", "A^", false, true, false},
      {"bytes above ASCII", "\xc3\x89", "\xc3\xa9", false, false, false},
      {"lengths differ", "ab", "abc", false, false, false},
      {"other punctuation", "a_b-c`", "A_B-C`", true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(model::same(CaseMapping::ascii, r.a, r.b), r.ascii);
    EXPECT_EQ(model::same(CaseMapping::rfc1459, r.a, r.b), r.rfc1459);
    EXPECT_EQ(model::same(CaseMapping::rfc1459_strict, r.a, r.b), r.strict);
    // Equal folded forms must mean the same as same().
    EXPECT_EQ(model::fold(CaseMapping::rfc1459, r.a) == model::fold(CaseMapping::rfc1459, r.b), r.rfc1459);
  }
}

TEST(CaseMapping, FoldsUpperToLowerOnly) {
  // Holds both halves of each pair, so a fold that also changed lower into upper would be seen.
  const std::string mixed = "[]\\~ABC{}|^xyz";
  EXPECT_EQ(model::fold(CaseMapping::ascii, mixed), "[]\\~abc{}|^xyz");
  EXPECT_EQ(model::fold(CaseMapping::rfc1459, mixed), "{}|^abc{}|^xyz");
  EXPECT_EQ(model::fold(CaseMapping::rfc1459_strict, mixed), "{}|~abc{}|^xyz");
}

TEST(CaseMapping, ReadsTheServersValue) {
  // Unknown and empty values fall back to rfc1459.
  const std::pair<const char*, CaseMapping> rows[] = {
      {"ascii", CaseMapping::ascii},
      {"rfc1459", CaseMapping::rfc1459},
      {"rfc1459-strict", CaseMapping::rfc1459_strict},
      {"rfc7613", CaseMapping::rfc1459},
      {"", CaseMapping::rfc1459},
  };
  for (const auto& [value, expected] : rows) {
    SCOPED_TRACE(value);
    EXPECT_EQ(model::parse_casemapping(value), expected);
  }
}

}  // namespace
