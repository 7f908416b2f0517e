/*
 * Checks parsing, normal text and ordering with tables of versions. Accepted inputs go through
 * Parse and String, so the expected text also shows which missing parts were filled in; refused
 * ones must quote the input unchanged in the error.
 */
#include "platform/semver/semver.h"

#include <gtest/gtest.h>

namespace jovix::platform::semver {
namespace {

TEST(SemverParseTest, Accepted) {
  struct Case {
    const char* in;
    const char* normal;
  };
  const Case cases[] = {
      {"1.2.3", "1.2.3"},
      {"v1.2.3", "1.2.3"},
      {"v1.2", "1.2.0"},
      {"1", "1.0.0"},
      {"0.8.0-rc.1", "0.8.0-rc.1"},
      {"1.2.3+cli.4", "1.2.3+cli.4"},
      {"v1.2.3-beta.2+build.007-x", "1.2.3-beta.2+build.007-x"},
      {"1.2-alpha", "1.2.0-alpha"},
      {"1.2.3-0", "1.2.3-0"},
      {"1.2.3-x-y.--", "1.2.3-x-y.--"},
  };
  for (const auto& c : cases) {
    auto v = Parse(c.in);
    ASSERT_TRUE(v.ok()) << c.in << ": " << v.error().text();
    EXPECT_EQ(v->String(), c.normal) << c.in;
  }
  // Multi-digit numbers with distinct values would reveal swapped fields or a lost digit.
  auto v = Parse("v10.20.30-rc.1+cli.5.g123");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->major, 10u);
  EXPECT_EQ(v->minor, 20u);
  EXPECT_EQ(v->patch, 30u);
  EXPECT_EQ(v->Prerelease(), "rc.1");
  EXPECT_EQ(v->Metadata(), "cli.5.g123");
}

TEST(SemverParseTest, Refused) {
  // "-1.2.3" fails because the dash at the front leaves no number before it, and "V1.2.3" because
  // the prefix is accepted in lower case alone.
  const char* cases[] = {
      "",          "v",         "x1.2.3", "1.2.3.4",    "1..3",
      "1.2.",      "1.2.3-",    "1.2.3+", "1.2.3-a..b", "1.2.3-01",
      "1.2.3-a_b", "1.2.3+a b", "-1.2.3", "1.x.3",      "99999999999999999999.0.0",
      "V1.2.3"};
  for (const char* in : cases) {
    auto v = Parse(in);
    EXPECT_FALSE(v.ok()) << in;
    if (!v.ok()) {
      EXPECT_EQ(v.error().text(), std::string("invalid semantic version \"") + in + "\"");
    }
  }
}

TEST(SemverCompareTest, Precedence) {
  // Each version ranks above the one before it.
  const char* ordered[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                           "1.0.1",        "1.1.0",         "1.10.0",           "2.0.0"};
  const size_t n = std::size(ordered);
  // All 144 ordered pairs of the 12 versions are compared, which covers equality and both
  // directions. "beta.2" before "beta.11" and 1.1.0 before 1.10.0 would fail under plain text
  // order.
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      auto a = Parse(ordered[i]);
      auto b = Parse(ordered[j]);
      ASSERT_TRUE(a.ok() && b.ok());
      int want = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(Compare(*a, *b), want) << ordered[i] << " vs " << ordered[j];
    }
  }
}

TEST(SemverCompareTest, MetadataIgnored) {
  // The two also differ in the leading "v", which Parse drops.
  auto a = Parse("1.2.3+cli.1");
  auto b = Parse("v1.2.3+abc");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(Compare(*a, *b), 0);
}

}  // namespace
}  // namespace jovix::platform::semver
