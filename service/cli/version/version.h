// The program's version, fixed at build time ("v" + SemVer, optionally
// "+build"), and its comparison with the deployment's API version.
#pragma once

#include <string_view>

namespace jovix::version {

extern const std::string_view Version;

// The system and processor this program was built for, in the release
// names' words ("linux", "amd64"); "unknown" for others.
const char* TargetOS();
const char* TargetArch();

// Whether the deployment's API version fits Version: the API version, less
// one leading "v", begins with Version's major.minor (also less its "v").
// A Version with fewer than three dot-separated parts never fits.
bool VersionsMatch(std::string_view apiVersion);

// The same rule for a given program version.
bool VersionsMatchFor(std::string_view version, std::string_view apiVersion);

}  // namespace jovix::version
