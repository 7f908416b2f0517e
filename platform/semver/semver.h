// Semantic versions: the lenient reading ("v1.2" is 1.2.0), the normal text
// and SemVer 2.0.0 precedence, where build metadata never counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace jovix::platform::semver {

struct Version {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers
  std::vector<std::string> metadata;    // build metadata identifiers

  // The identifiers joined by ".", or "" when there are none.
  std::string Prerelease() const;
  std::string Metadata() const;
  // major.minor.patch[-prerelease][+metadata], without a leading "v".
  std::string String() const;
};

// An optional "v", the major number, optionally ".minor" and ".patch"
// (missing numbers are 0), optionally "-prerelease" and "+metadata", each a
// dot-separated list of non-empty identifiers of [0-9A-Za-z-]; a numeric
// pre-release identifier has no leading zeros.
Result<Version> Parse(std::string_view text);

// -1, 0 or 1 by SemVer precedence.
int Compare(const Version& a, const Version& b);

}  // namespace jovix::platform::semver
