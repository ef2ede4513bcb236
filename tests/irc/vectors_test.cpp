// The public parser test vectors (tests/data/ircdocs-parser-tests, CC0) run
// against the message layer: line splitting, source splitting and masks.
#include <gtest/gtest.h>

#include "irc/mask.h"
#include "irc/message.h"
#include "support/simple_yaml.h"

namespace {

yaml::Node vectors(const std::string& file) {
  const yaml::Node doc = yaml::load(std::string(ZOLVO_VECTORS_DIR) + "/" + file);
  const yaml::Node& tests = doc["tests"];
  // A reader that lost the cases would make every loop below pass.
  EXPECT_EQ(tests.kind, yaml::Node::sequence) << file;
  EXPECT_FALSE(tests.items.empty()) << file;
  return tests;
}

TEST(Vectors, MessageSplitting) {
  for (const yaml::Node& test : vectors("msg-split.yaml").items) {
    const std::string& input = test["input"].text;
    SCOPED_TRACE(input);
    const yaml::Node& atoms = test["atoms"];
    const irc::Message m = irc::parse(input);
    std::map<std::string, std::string> tags;
    for (const auto& [key, value] : atoms["tags"].fields) tags[key] = value.text;
    const std::map<std::string, std::string> got(m.tags.begin(), m.tags.end());
    EXPECT_EQ(got, tags);
    EXPECT_EQ(m.source, atoms["source"].text);
    EXPECT_EQ(m.command, atoms["verb"].text);
    EXPECT_EQ(m.params, atoms["params"].strings());
  }
}

TEST(Vectors, SourceSplitting) {
  for (const yaml::Node& test : vectors("userhost-split.yaml").items) {
    const std::string& source = test["source"].text;
    SCOPED_TRACE(source);
    const yaml::Node& atoms = test["atoms"];
    const irc::UserHost parts = irc::split_user_host(source);
    EXPECT_EQ(parts.nick, atoms["nick"].text);
    EXPECT_EQ(parts.user, atoms["user"].text);
    EXPECT_EQ(parts.host, atoms["host"].text);
  }
}

TEST(Vectors, MaskMatching) {
  for (const yaml::Node& test : vectors("mask-match.yaml").items) {
    const std::string& mask = test["mask"].text;
    for (model::CaseMapping cm : {model::CaseMapping::ascii, model::CaseMapping::rfc1459}) {
      for (const std::string& text : test["matches"].strings())
        EXPECT_TRUE(irc::mask_match(mask, text, cm)) << mask << " should match " << text;
      for (const std::string& text : test["fails"].strings())
        EXPECT_FALSE(irc::mask_match(mask, text, cm)) << mask << " should not match " << text;
    }
  }
}

// What the vectors leave out: case under each mapping, stars at the ends
// and in runs, "?" as exactly one character, and the empty cases.
TEST(MaskMatch, CasesTheVectorsLeaveOut) {
  using model::CaseMapping;
  struct {
    const char* mask;
    const char* text;
    CaseMapping cm;
    bool match;
  } cases[] = {
      {"Bob!*@*", "bob!u@h", CaseMapping::ascii, true},
      {"bob[x]!*@*", "BOB{X}!u@h", CaseMapping::rfc1459, true},
      {"bob[x]!*@*", "BOB{X}!u@h", CaseMapping::ascii, false},
      {"a~b", "a^b", CaseMapping::rfc1459, true},
      {"a~b", "a^b", CaseMapping::rfc1459_strict, false},
      {"*", "", CaseMapping::rfc1459, true},
      {"", "", CaseMapping::rfc1459, true},
      {"", "x", CaseMapping::rfc1459, false},
      {"?", "", CaseMapping::rfc1459, false},
      {"a**b", "ab", CaseMapping::rfc1459, true},
      {"*a*b", "xaxxab", CaseMapping::rfc1459, true},
      {"*a*b", "xaxxa", CaseMapping::rfc1459, false},
      {"*.example.net", "irc.example.net", CaseMapping::rfc1459, true},
      {"*.example.net", "example.net", CaseMapping::rfc1459, false},
      {"n?ck", "nick", CaseMapping::rfc1459, true},
      {"n?ck", "nck", CaseMapping::rfc1459, false},
      {"*!*@h", "bob!u@h.x", CaseMapping::rfc1459, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(irc::mask_match(c.mask, c.text, c.cm), c.match)
        << c.mask << " against " << c.text << " (mapping " << int(c.cm) << ")";
}

// Many stars against a long text that fails at its end: a matcher that
// tries every split of every star would not finish.
TEST(MaskMatch, StarsDoNotBacktrackWithoutEnd) {
  const std::string text(4000, 'a');
  EXPECT_FALSE(irc::mask_match("*a*a*a*a*a*a*a*a*a*a*b", text));
  EXPECT_TRUE(irc::mask_match("*a*a*a*a*a*a*a*a*a*a*", text));
}

}  // namespace
