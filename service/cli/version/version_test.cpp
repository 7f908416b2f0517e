#include "service/cli/version/version.h"

#include <gtest/gtest.h>

namespace jovix::version {
namespace {

struct MatchCase {
  const char* version;
  const char* api;
  bool want;
};

TEST(VersionsMatch, Table) {
  const MatchCase cases[] = {
      {"v1.25.4", "1.25.3", true},
      {"v1.25.4", "v1.25.0", true},
      {"v1.25.4", "1.250.0", true},  // a plain text prefix
      {"v1.25.4", "1.25", true},
      {"v1.25.4", "1.2", false},
      {"v1.25.4", "1.26.0", false},
      {"v1.25.4", "unknown", false},
      {"v1.25.4", "", false},
      {"v1.25.4", "vv1.25.0", false},  // only one "v" is dropped
      {"1.25.4", "v1.25.1", true},
      {"v1.25.4+build.7.8", "1.25.9", true},
      {"v1.25.4-rc.1+g1a2b.3", "1.25.0", true},
      {"v1.25", "1.25.0", false},  // fewer than three parts never matches
      {"v1", "1.0.0", false},
      {"", "", false},
      {"v0.1.0", "0.1.7", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VersionsMatchFor(c.version, c.api), c.want) << c.version << " vs " << c.api;
  }
}

TEST(Version, ComesFromTheBuild) {
  ASSERT_FALSE(Version.empty());
  EXPECT_EQ(Version.front(), 'v');
  // The program always fits its own version when it has three parts.
  EXPECT_TRUE(VersionsMatch(Version));
}

}  // namespace
}  // namespace jovix::version
