/*
 * Reads version text into numbers and identifier lists, writes it back in full form and orders two
 * versions. Parse cuts the text from the right, metadata first, then pre-release, then the dotted
 * numbers, and the checks on digits and identifiers live in small helpers. Compare uses the same
 * digit test to decide whether two identifiers are ordered as numbers or as text.
 */
#include "platform/semver/semver.h"

#include <charconv>

namespace jovix::platform::semver {

namespace {

bool isDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool isIdentChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// from_chars reports overflow, so 99999999999999999999 fails instead of wrapping.
bool parseNumber(std::string_view s, uint64_t& out) {
  if (!isDigits(s)) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool splitIdentifiers(std::string_view s, bool prerelease, std::vector<std::string>& out) {
  size_t start = 0;
  for (;;) {
    size_t dot = s.find('.', start);
    std::string_view id =
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches an empty list, a doubled dot and a dot at either end: "a..b" fails at its second
    // piece.
    if (id.empty()) return false;
    for (char c : id)
      if (!isIdentChar(c)) return false;
    // Applies to pre-releases alone: "01" is refused there but allowed in metadata, while a single
    // "0" is fine in both.
    if (prerelease && isDigits(id) && id.size() > 1 && id[0] == '0') return false;
    out.emplace_back(id);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::string join(const std::vector<std::string>& ids) {
  std::string s;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) s += '.';
    s += ids[i];
  }
  return s;
}

int cmpNum(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int cmpIdentifier(const std::string& a, const std::string& b) {
  bool an = isDigits(a), bn = isDigits(b);
  if (an && bn) {
    uint64_t x = 0, y = 0;
    // Identifiers too long for 64 bits still order by length first.
    if (!parseNumber(a, x) || !parseNumber(b, y)) {
      // Without leading zeros, more digits means a larger number, and at equal length text order
      // matches numeric order.
      if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
      int c = a.compare(b);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return cmpNum(x, y);
  }
  // A number ranks below a text identifier, so "alpha.1" comes before "alpha.beta".
  if (an) return -1;
  if (bn) return 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::string Version::Prerelease() const { return join(prerelease); }
std::string Version::Metadata() const { return join(metadata); }

std::string Version::String() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!prerelease.empty()) s += "-" + Prerelease();
  if (!metadata.empty()) s += "+" + Metadata();
  return s;
}

Result<Version> Parse(std::string_view text) {
  auto invalid = [&] {
    return errors::New("invalid semantic version \"" + std::string(text) + "\"");
  };
  std::string_view s = text;
  if (!s.empty() && s.front() == 'v') s.remove_prefix(1);
  Version v;
  // The plus is cut off before the dash is looked for, because metadata may contain dashes:
  // "1.2.3+007-x" has no pre-release.
  size_t plus = s.find('+');
  if (plus != std::string_view::npos) {
    if (!splitIdentifiers(s.substr(plus + 1), false, v.metadata)) return invalid();
    s = s.substr(0, plus);
  }
  // The first dash splits; later ones belong to the identifiers, so "1.2.3-x-y" yields "x-y".
  size_t dash = s.find('-');
  if (dash != std::string_view::npos) {
    if (!splitIdentifiers(s.substr(dash + 1), true, v.prerelease)) return invalid();
    s = s.substr(0, dash);
  }
  uint64_t* nums[] = {&v.major, &v.minor, &v.patch};
  size_t start = 0;
  for (int i = 0;; ++i) {
    // Reached when a third dot promises a fourth number. Ending sooner leaves the remaining fields
    // at 0.
    if (i == 3) return invalid();
    size_t dot = s.find('.', start);
    std::string_view part =
        s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!parseNumber(part, *nums[i])) return invalid();
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return v;
}

int Compare(const Version& a, const Version& b) {
  if (int c = cmpNum(a.major, b.major)) return c;
  if (int c = cmpNum(a.minor, b.minor)) return c;
  if (int c = cmpNum(a.patch, b.patch)) return c;
  // A pre-release ranks below the same version without one.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    if (a.prerelease.empty() && b.prerelease.empty()) return 0;
    return a.prerelease.empty() ? 1 : -1;
  }
  size_t n = std::min(a.prerelease.size(), b.prerelease.size());
  for (size_t i = 0; i < n; ++i)
    if (int c = cmpIdentifier(a.prerelease[i], b.prerelease[i])) return c;
  // When the shared identifiers are equal, the longer list wins: "alpha" ranks below "alpha.1".
  return cmpNum(a.prerelease.size(), b.prerelease.size());
}

}  // namespace jovix::platform::semver
