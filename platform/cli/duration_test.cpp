/*
 * Checks with tables of cases that ParseDuration reads each unit and form, that it refuses bad
 * text with exact messages, and that FormatDuration writes the expected text up to the limits of
 * the 64-bit nanosecond count.
 */
#include "platform/cli/duration.h"

#include <gtest/gtest.h>

namespace jovix::platform::cli {
namespace {

using namespace std::chrono_literals;

// A bare "0" needs no unit, and repeated units add up, so "1h1h" is 2h. The micro sign is taken in
// both of its UTF-8 spellings, U+00B5 and U+03BC.
TEST(Duration, ParsesEveryUnitAndForm) {
  struct Case {
    const char* text;
    Duration want;
  } cases[] = {
      {"0", 0ns},          {"0s", 0ns},       {"1h2m3.5s", 1h + 2min + 3500ms},
      {"300ms", 300ms},    {"-1.5h", -90min}, {"+5m", 5min},
      {"1.5s", 1500ms},    {".5s", 500ms},    {"5.s", 5s},
      {"10ns", 10ns},      {"7us", 7us},      {"7\xC2\xB5s", 7us},
      {"7\xCE\xBCs", 7us}, {"1h1h", 2h},      {"2562047h47m16.854775807s", Duration::max()},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.text);
    ASSERT_TRUE(d.ok()) << c.text << ": " << d.error().text();
    EXPECT_EQ(*d, c.want) << c.text;
  }
}

// "3000000h" is well formed but comes to about 1.08e19 ns, above the 64-bit limit of about
// 9.22e18. A sign counts at the front alone, so in "1h-2m" the dash is read as part of the unit.
TEST(Duration, RefusesWithTheFamiliarMessages) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"", "time: invalid duration \"\""},
      {"abc", "time: invalid duration \"abc\""},
      {"1", "time: missing unit in duration \"1\""},
      {"1x", "time: unknown unit \"x\" in duration \"1x\""},
      {"-", "time: invalid duration \"-\""},
      {".s", "time: invalid duration \".s\""},
      {"3000000h", "time: invalid duration \"3000000h\""},
      {"1h-2m", "time: unknown unit \"h-\" in duration \"1h-2m\""},
      {"1.2.3s", "time: missing unit in duration \"1.2.3s\""},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.text);
    ASSERT_FALSE(d.ok()) << c.text;
    EXPECT_EQ(d.error().text(), c.want);
  }
}

// Duration::min() has no positive counterpart in 64 bits, so the formatter cannot simply negate
// it.
TEST(Duration, FormatsLikeTheParserReads) {
  struct Case {
    Duration d;
    const char* want;
  } cases[] = {
      {0ns, "0s"},          {1h + 2min + 3500ms, "1h2m3.5s"},
      {2min, "2m0s"},       {1500ms, "1.5s"},
      {40ms, "40ms"},       {1500us, "1.5ms"},
      {7us, "7\xC2\xB5s"},  {12ns, "12ns"},
      {-90min, "-1h30m0s"}, {Duration::min(), "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.d), c.want);
}

}  // namespace
}  // namespace jovix::platform::cli
