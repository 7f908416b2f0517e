/*
 * Exercises Time and ParseRFC3339 from outside: texts are parsed, formatted again and compared
 * with exact strings, and instants are checked against known Unix seconds. The abbreviation given
 * to a numeric offset depends on the local zone of the process, so tests that expect a certain one
 * first install a TZ rule with ScopedTZ. Later tests aim at what lies behind the interface: zone
 * text kept in place or on the heap, and the shortcut for plain UTC text.
 */
#include "platform/time/time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <random>

namespace jovix::platform::time {
namespace {

// Sets a POSIX TZ rule for one test and restores the previous one.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz) {
    // getenv returns a pointer into the environment, which the setenv below may invalidate, so the
    // value is copied first.
    if (const char* old = getenv("TZ")) {
      old_ = old;
      had_ = true;
    }
    setenv("TZ", tz, 1);
    // tzset makes the C library reread TZ; without it, local conversions could go on with the
    // earlier rule.
    tzset();
  }
  // TZ and the C library's zone state belong to the whole process, so a rule left behind would
  // change the results of later tests.
  ~ScopedTZ() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(PlatformTimeTest, ZeroIsUnsetAndDistinctFromEpoch) {
  Time zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_FALSE(Time::Unix(0).IsZero());
  EXPECT_EQ(zero.FormatRFC3339(), "0001-01-01T00:00:00Z");
  EXPECT_EQ(zero.String(), "0001-01-01 00:00:00 +0000 UTC");
  EXPECT_EQ(Time::Unix(0).FormatRFC3339(), "1970-01-01T00:00:00Z");
  // IsZero looks at seconds and nanoseconds but not at the zone, so this parsed text counts as
  // unset just like a default Time.
  auto parsed = ParseRFC3339("0001-01-01T00:00:00Z");
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed->IsZero());
}

TEST(PlatformTimeTest, ParseAndFormatRoundTrip) {
  ScopedTZ tz("UTC0");
  struct Case {
    const char* in;
    const char* rfc;
    const char* text;
  };
  // +02:00 and -05:30 do not match the UTC zone set above, so those times carry no abbreviation
  // and String prints the offset twice.
  const Case cases[] = {
      {"2021-03-04T05:06:07Z", "2021-03-04T05:06:07Z", "2021-03-04 05:06:07 +0000 UTC"},
      {"2021-03-04T05:06:07.120000Z", "2021-03-04T05:06:07.12Z",
       "2021-03-04 05:06:07.12 +0000 UTC"},
      {"2021-03-04T05:06:07.000000000Z", "2021-03-04T05:06:07Z", "2021-03-04 05:06:07 +0000 UTC"},
      {"2021-03-04T05:06:07.123456789+02:00", "2021-03-04T05:06:07.123456789+02:00",
       "2021-03-04 05:06:07.123456789 +0200 +0200"},
      {"2021-03-04T05:06:07.1234567891-05:30", "2021-03-04T05:06:07.123456789-05:30",
       "2021-03-04 05:06:07.123456789 -0530 -0530"},
      // Offset zero written numerically matches the local zone here.
      {"2020-02-29T23:59:59+00:00", "2020-02-29T23:59:59Z", "2020-02-29 23:59:59 +0000 UTC"},
      {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.5Z", "1969-12-31 23:59:59.5 +0000 UTC"},
  };
  for (const auto& c : cases) {
    auto t = ParseRFC3339(c.in);
    ASSERT_TRUE(t.ok()) << c.in << ": " << t.error().text();
    EXPECT_EQ(t->FormatRFC3339(), c.rfc) << c.in;
    EXPECT_EQ(t->String(), c.text) << c.in;
  }
  auto a = ParseRFC3339("2021-03-04T07:06:07+02:00");
  auto b = ParseRFC3339("2021-03-04T05:06:07Z");
  EXPECT_TRUE(a->Equal(*b));
  EXPECT_FALSE(*a == *b);  // offsets differ
  // 18690 days of 86400 seconds plus 5 h 6 min 7 s: 1614816000 + 18367.
  EXPECT_EQ(b->UnixSeconds(), 1614834367);
  // Seconds round down before the epoch: half a second earlier is -1 s plus 500000000 ns, which
  // keeps the nanoseconds non-negative.
  EXPECT_EQ(ParseRFC3339("1969-12-31T23:59:59.5Z")->UnixSeconds(), -1);
}

TEST(PlatformTimeTest, LocalZoneNamesMatchingOffsets) {
  // POSIX counts offsets westward, so CET-1 is one hour east of UTC. CEST runs from the last
  // Sunday of March to the last Sunday of October.
  ScopedTZ tz("CET-1CEST,M3.5.0,M10.5.0/3");
  auto winter = ParseRFC3339("2021-01-10T12:00:00+01:00");
  ASSERT_TRUE(winter.ok());
  EXPECT_EQ(winter->String(), "2021-01-10 12:00:00 +0100 CET");
  auto summer = ParseRFC3339("2021-07-10T12:00:00+01:00");  // CEST is +02:00 then
  EXPECT_EQ(summer->String(), "2021-07-10 12:00:00 +0100 +0100");
  // A numeric zero offset is not the same as "Z": local time is at +02:00 on this date, so no
  // abbreviation matches and "UTC" is not assumed.
  auto utc = ParseRFC3339("2021-07-10T12:00:00+00:00");
  EXPECT_EQ(utc->String(), "2021-07-10 12:00:00 +0000 +0000");
  EXPECT_EQ(ParseRFC3339("2021-07-10T12:00:00Z")->Local().String(),
            "2021-07-10 14:00:00 +0200 CEST");
  EXPECT_EQ(Time::Unix(0).Local().FormatRFC3339(), "1970-01-01T01:00:00+01:00");
}

TEST(PlatformTimeTest, RejectsMalformed) {
  const char* bad[] = {
      "",
      "2021-03-04",
      "2021-03-04T05:06:07",   // no zone
      "2021-03-04 05:06:07Z",  // blank separator
      "2021-03-04t05:06:07Z",
      "2021-13-04T05:06:07Z",
      "2021-02-29T05:06:07Z",  // not a leap year
      "2021-03-04T24:00:00Z",
      "2021-03-04T05:60:00Z",
      "2021-03-04T05:06:07.Z",  // empty fraction
      "2021-03-04T05:06:07+0200",
      "2021-03-04T05:06:07+24:00",
      "2021-03-04T05:06:07z",
      "2021-03-04T05:06:07ZZ",
      "+021-03-04T05:06:07Z",
  };
  for (const char* s : bad) {
    auto t = ParseRFC3339(s);
    EXPECT_FALSE(t.ok()) << s;
    if (!t.ok()) {
      // The same phrase is expected whichever part of the text was at fault.
      EXPECT_NE(t.error().text().find("as RFC 3339 time"), std::string::npos);
    }
  }
}

TEST(PlatformTimeTest, ArithmeticAndFields) {
  Time t = Time::Unix(1614834367, 999999999);
  // 999999999 + 2 ns carries into the seconds and leaves 1 ns.
  Time u = t.Add(2);
  EXPECT_EQ(u.UnixSeconds(), 1614834368);
  EXPECT_EQ(u.Nanosecond(), 1);
  EXPECT_EQ(u.Sub(t), 2);
  EXPECT_EQ(t.Sub(u), -2);
  EXPECT_TRUE(t.Before(u));
  EXPECT_EQ(t.Add(-1000000000).UnixSeconds(), 1614834366);
  // A negative nsec borrows a second: 0 s - 1 ns is stored as -1 s and 999999999 ns.
  EXPECT_EQ(Time::Unix(0, -1).FormatRFC3339(), "1969-12-31T23:59:59.999999999Z");
  // The two instants lie about 1.16e12 seconds apart, or 1.16e21 ns, far below the int64 minimum
  // of about -9.2e18.
  EXPECT_EQ(Time().Sub(Time::Unix(1LL << 40)), std::numeric_limits<int64_t>::min());
  // One hour west turns 05:06:07 into 04:06:07 on the same day.
  Civil c = Time::Unix(1614834367).In(-3600, "X").Fields();
  EXPECT_EQ(c.year, 2021);
  EXPECT_EQ(c.hour, 4);
  EXPECT_EQ(c.weekday, 4);  // a Thursday
  EXPECT_EQ(Time::FromCivil(2021, 3, 4, 5, 6, 7, 0, 0, "UTC"),
            *ParseRFC3339("2021-03-04T05:06:07Z"));
  Time now = Time::Now();
  EXPECT_GT(now.UnixSeconds(), 1700000000);
}

TEST(PlatformTimeTest, ZoneTextOfAnyLengthSurvivesCopiesMovesAndAssignments) {
  const Time base = Time::Unix(1614834367, 5);
  // The lengths straddle kZoneInPlace. Eight characters fill the in-place array and leave no room
  // for a closing NUL; nine no longer fit.
  for (std::string zone : {"", "X", "UTC", "ABCDEFGH", "ABCDEFGHI", "A VERY LONG ZONE NAME"}) {
    SCOPED_TRACE(zone);
    const std::string want =
        "2021-03-04 06:06:07.000000005 +0100 " + (zone.empty() ? "+0100" : zone);
    Time t = base.In(3600, zone);
    EXPECT_EQ(t.Zone(), zone);
    EXPECT_EQ(t.String(), want);
    Time copy = t;
    // The target starts with a heap text, so the assignment has to replace or release it even when
    // the new zone is short.
    Time assigned = Time::Unix(1).In(60, "A ZONE LONGER THAN EIGHT");
    assigned = t;
    Time moved = std::move(copy);
    Time move_assigned = Time::Unix(2);
    move_assigned = std::move(assigned);
    // The moved-from objects are left out because nothing is promised about their value; they
    // still have to be destroyed without trouble at the end of the round.
    for (const Time* got : {&t, &moved, &move_assigned}) {
      EXPECT_EQ(got->String(), want);
      EXPECT_EQ(*got, t);
    }
    // Instant and offset are equal, so the zone text alone must make the difference. For
    // "ABCDEFGH" this compares an in-place text with one on the heap.
    EXPECT_NE(t, base.In(3600, zone + "x"));
    t = t;  // self-assignment keeps the zone
    EXPECT_EQ(t.Zone(), zone);
  }
}

// The plain UTC form is read by a shortcut; with a zero fraction the same
// instant goes through the general parser, which must agree on every case.
TEST(PlatformTimeTest, PlainUTCFormAgreesWithTheGeneralParser) {
  struct Case {
    const char* in;
    bool ok;
    int64_t unix;
  };
  // Year 0 is accepted and, as a leap year, starts 366 days before kZeroSec.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", true, 0},
      {"0001-01-01T00:00:00Z", true, Time::kZeroSec},
      {"0000-01-01T00:00:00Z", true, -62167219200},
      {"9999-12-31T23:59:59Z", true, 253402300799},
      {"2000-02-29T23:59:59Z", true, 951868799},  // a leap century
      {"2024-02-29T12:00:00Z", true, 1709208000},
      {"1969-12-31T23:59:59Z", true, -1},
      {"2026-03-02T10:00:00Z", true, 1772445600},
      {"1900-02-29T00:00:00Z", false, 0},  // a century that is not a leap year
      {"2023-02-29T00:00:00Z", false, 0},
      {"2021-04-31T00:00:00Z", false, 0},
      {"2021-00-10T00:00:00Z", false, 0},
      {"2021-13-10T00:00:00Z", false, 0},
      {"2021-01-00T00:00:00Z", false, 0},
      {"2021-01-32T00:00:00Z", false, 0},
      {"2021-01-10T24:00:00Z", false, 0},
      {"2021-01-10T23:60:00Z", false, 0},
      {"2021-01-10T23:59:60Z", false, 0},
      {"2021-01-1OT00:00:00Z", false, 0},
      {"2021-01-10T0:000:00Z", false, 0},
      {"2021/01/10T00:00:00Z", false, 0},
      {"2021-01-10 00:00:00Z", false, 0},
      {"2021-01-10T00-00:00Z", false, 0},
      {"2021-01-10T00:00:00z", false, 0},
      {"-021-01-10T00:00:00Z", false, 0},
      {"2021-01-10T00:00:0 Z", false, 0},
  };
  for (const auto& c : cases) {
    std::string general(c.in);
    // The fraction goes in before the last character: "1970-01-01T00:00:00Z" becomes
    // "1970-01-01T00:00:00.0Z".
    general.insert(general.size() - 1, ".0");
    auto fast = ParseRFC3339(c.in);
    auto slow = ParseRFC3339(general);
    ASSERT_EQ(fast.ok(), c.ok) << c.in;
    ASSERT_EQ(slow.ok(), c.ok) << general;
    if (!c.ok) {
      EXPECT_EQ(fast.error().text(), "parsing time \"" + std::string(c.in) + "\" as RFC 3339 time");
      continue;
    }
    EXPECT_EQ(fast->UnixSeconds(), c.unix) << c.in;
    // operator== also compares offset and zone, so the two paths must agree on more than the
    // instant.
    EXPECT_TRUE(*fast == *slow) << c.in;
    EXPECT_EQ(fast->Zone(), "UTC") << c.in;
    EXPECT_EQ(fast->FormatRFC3339(), c.in);
  }
}

TEST(PlatformTimeTest, ParseIntoLeavesTheTargetOnFailureAndReplacesItsZone) {
  Time t = Time::Unix(5).In(3600, std::string(40, 'z'));  // a zone text on the heap
  EXPECT_FALSE(ParseRFC3339("2021-02-30T00:00:00Z", t).ok());
  EXPECT_EQ(t.UnixSeconds(), 5);
  EXPECT_EQ(t.Zone(), std::string(40, 'z'));
  ASSERT_TRUE(ParseRFC3339("2021-03-04T05:06:07Z", t).ok());
  // The ".0" sends the expected value through the general parser, so the reused target is compared
  // with a freshly built Time.
  EXPECT_TRUE(t == *ParseRFC3339("2021-03-04T05:06:07.0Z"));
  EXPECT_EQ(t.Offset(), 0);
  EXPECT_EQ(t.Zone(), "UTC");
  Time local = Time::Unix(5).In(7200, "EET");
  // This test sets no TZ rule, so the abbreviation depends on the machine. The check therefore
  // uses the RFC 3339 form, which shows the offset alone.
  ASSERT_TRUE(ParseRFC3339("2021-03-04T05:06:07.5+01:00", local).ok());
  EXPECT_EQ(local.FormatRFC3339(), "2021-03-04T05:06:07.5+01:00");
}

TEST(PlatformTimeTest, ParseSurvivesArbitraryInput) {
  // A fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  const std::string seed = "2021-03-04T05:06:07.123456789+02:00";
  for (int round = 0; round < 20000; ++round) {
    // The length runs from 0 to the whole text, since the modulus is size + 1.
    std::string s = seed.substr(0, rng() % (seed.size() + 1));
    if (!s.empty()) s[rng() % s.size()] = "0123456789-:T.Z+ x"[rng() % 18];
    auto t = ParseRFC3339(s);
    if (t.ok()) {
      auto back = ParseRFC3339(t->FormatRFC3339());
      ASSERT_TRUE(back.ok()) << s;
      // Equal is used instead of == because a numeric zero offset is written back as "Z" and may
      // then gain the abbreviation "UTC".
      EXPECT_TRUE(back->Equal(*t)) << s;
    }
  }
}

}  // namespace
}  // namespace jovix::platform::time
