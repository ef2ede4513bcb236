/*
 * Checks how the time tag of an IRC line is read, both as raw text and as a point in time shown on
 * the local clock. The fixture pins the time zone around each test, because the expected hours
 * depend on it. One table pairs whole lines with the clock time they should give, or with none
 * when the tag is missing or malformed.
 */
#include "protocol/tags.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "windows/features.h"

namespace {

// Local time is whatever TZ says: fixed here, put back afterwards.
class TimeTags : public ::testing::Test {
 protected:
  // The old value is copied into a string because the pointer from getenv may not outlive the
  // setenv below.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (tz) old_tz_ = tz;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // Central Europe
    ::tzset();
  }
  void TearDown() override {
    if (had_tz_)
      ::setenv("TZ", old_tz_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  // Tells an unset TZ from an empty one, so that TearDown restores the right state.
  bool had_tz_ = false;
  std::string old_tz_;
};

// In winter the zone is one hour ahead of UTC, so 11:05 shows as 12:05; in summer it is two, so
// 23:30 shows as 01:30 the next day.
TEST_F(TimeTags, TimeTagBecomesLocalHoursAndMinutes) {
  const struct {
    const char* name;
    const char* line;
    const char* shown;  // nullptr: no time
  } rows[] = {
      {"Winter", "@time=2026-12-16T11:05:42.123Z :n!u@h PRIVMSG #c :hi", "12:05"},
      {"Summer", "@time=2026-07-01T23:30:00Z :n!u@h PRIVMSG #c :hi", "01:30"},
      {"AmongOtherTags", "@msgid=abc;time=2026-12-16T00:00:59.5Z;+draft/x=y :s 001 n :w", "01:00"},
      {"LastTag", "@a=b;time=2026-12-16T09:15:00.000Z PING :x", "10:15"},
      {"NoTags", ":n!u@h PRIVMSG #c :@time=2026-12-16T11:05:42Z", nullptr},
      {"OtherTagOnly", "@msgid=1 :n!u@h PRIVMSG #c :hi", nullptr},
      {"PrefixedKeyIsAnotherTag", "@+time=2026-12-16T11:05:42Z :n PRIVMSG #c :hi", nullptr},
      {"TimeInAValue", "@x=time=2026-12-16T11:05:42Z :n PRIVMSG #c :hi", nullptr},
      {"NoZone", "@time=2026-12-16T11:05:42 :n PRIVMSG #c :hi", nullptr},
      {"Garbage", "@time=yesterday :n PRIVMSG #c :hi", nullptr},
      {"EmptyValue", "@time= :n PRIVMSG #c :hi", nullptr},
      {"BadMonth", "@time=2026-13-16T11:05:42Z :n PRIVMSG #c :hi", nullptr},
      {"EmptyFraction", "@time=2026-12-16T11:05:42.Z :n PRIVMSG #c :hi", nullptr},
      {"TagsOnly", "@time=2026-12-16T11:05:42Z", "12:05"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // A marker value: a line without a usable time must leave it untouched.
    std::int64_t t = -1;
    const bool found = time_tag_seconds(r.line, t);
    EXPECT_EQ(found, r.shown != nullptr);
    if (r.shown)
      EXPECT_EQ(format_stamp("%H:%M", t), r.shown);
    else
      EXPECT_EQ(t, -1);
  }
}

// The value comes back unchecked, even "v"; a tag without a value and an empty line both give an
// empty result.
TEST_F(TimeTags, RawValueOfTheTimeTag) {
  EXPECT_EQ(time_tag("@time=2026-12-16T11:05:42.123Z :n PRIVMSG #c :x"),
            "2026-12-16T11:05:42.123Z");
  EXPECT_EQ(time_tag("@a;time=v;b=c PING"), "v");
  EXPECT_EQ(time_tag("@time PING"), "");
  EXPECT_EQ(time_tag(""), "");
}

}  // namespace
