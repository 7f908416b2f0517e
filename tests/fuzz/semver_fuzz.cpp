// Arbitrary text as two versions (split at the first line feed), as a
// deployment reports them and a user names them for the update: a parsed
// version prints to text that parses to the same version; precedence is a
// consistent order; the release tag made from a version parses to the same
// numbers, pre-release and hotfix and, escaped as one path segment of the
// release lookup, unescapes to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/semver/semver.h"
#include "platform/url/url.h"
#include "service/cli/cmd/update.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace semver = jovix::platform::semver;
namespace cmd = jovix::cmd;
using jovix::fuzz::Fail;

bool Same(const semver::Version& a, const semver::Version& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch &&
         a.prerelease == b.prerelease && a.metadata == b.metadata;
}

void Check(const semver::Version& v) {
  std::string text = v.String();
  auto back = semver::Parse(text);
  if (!back.ok()) Fail("printed version does not parse", text);
  if (!Same(*back, v)) Fail("printed version parses to another", text);
  if (semver::Compare(v, v) != 0 || cmd::compareVersions(v, v) != 0)
    Fail("version differs from itself", text);

  std::string tag = cmd::releaseTag(v);
  auto fromTag = semver::Parse(tag);
  if (!fromTag.ok()) Fail("release tag does not parse", tag);
  if (fromTag->major != v.major || fromTag->minor != v.minor || fromTag->patch != v.patch ||
      fromTag->prerelease != v.prerelease || cmd::hotfixNumber(*fromTag) != cmd::hotfixNumber(v) ||
      cmd::hotfixVersion(*fromTag) != cmd::hotfixVersion(v)) {
    Fail("release tag names another release", tag);
  }
  if (cmd::compareVersions(*fromTag, v) != 0)
    Fail("release tag orders apart from its version", tag);
  std::string segment = jovix::platform::url::PathEscape("v" + tag);
  if (segment.find('/') != std::string::npos) Fail("tag is more than one path segment", segment);
  auto unescaped = jovix::platform::url::PathUnescape(segment);
  if (!unescaped.ok() || *unescaped != "v" + tag)
    Fail("escaped tag does not unescape to itself", segment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  auto a = semver::Parse(in.substr(0, nl));
  if (a.ok()) Check(*a);
  if (nl == std::string_view::npos) return 0;
  auto b = semver::Parse(in.substr(nl + 1));
  if (!b.ok()) return 0;
  Check(*b);
  if (!a.ok()) return 0;
  if (semver::Compare(*a, *b) != -semver::Compare(*b, *a))
    Fail("precedence is not antisymmetric", in);
  int c = cmd::compareVersions(*a, *b);
  if (c != -cmd::compareVersions(*b, *a)) Fail("update order is not antisymmetric", in);
  if (int p = semver::Compare(*a, *b); p != 0 && c != p)
    Fail("update order disagrees with precedence", in);
  return 0;
}
