/*
 * Holds the build's version text, names the build target through preprocessor branches, and checks
 * an API version against major.minor by text prefix.
 */
#include "service/cli/version/version.h"

#include <string>
#include <vector>

#ifndef JOVIX_VERSION
#error "JOVIX_VERSION must be defined by the build"
#endif

namespace jovix::version {

const std::string_view Version = JOVIX_VERSION;

const char* TargetOS() {
#if defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(_WIN32)
  return "windows";
#else
  return "unknown";
#endif
}

const char* TargetArch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "386";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

namespace {
std::string_view DropV(std::string_view s) {
  if (!s.empty() && s.front() == 'v') s.remove_prefix(1);
  return s;
}
}  // namespace

// "v1.25.4" splits into "v1", "25" and "4", so want is "1.25". Both "1.25.3" and "1.250.0" fit,
// since text is compared, not numbers.
bool VersionsMatchFor(std::string_view version, std::string_view apiVersion) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t dot = version.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(version.substr(start));
      break;
    }
    parts.push_back(version.substr(start, dot - start));
    start = dot + 1;
  }
  if (parts.size() < 3) return false;
  // Must stay a named string, as want is a view into it.
  std::string majorMinor = std::string(parts[0]) + "." + std::string(parts[1]);
  std::string_view want = DropV(majorMinor);
  std::string_view api = DropV(apiVersion);
  // substr clips to the length of api, so a shorter "1.2" simply compares unequal.
  return api.substr(0, want.size()) == want;
}

bool VersionsMatch(std::string_view apiVersion) { return VersionsMatchFor(Version, apiVersion); }

}  // namespace jovix::version
