// Arbitrary text as a URL, a query and escaped segments: a parsed URL prints
// to text that parses and prints the same, resolves against a base to a URL
// that parses again, and every escaping reverses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/url/url.h"
#include "tests/fuzz/fuzz_check.h"

using namespace jovix::platform;
using jovix::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (auto u = url::Parse(in); u.ok()) {
    std::string text = u->String();
    auto again = url::Parse(text);
    if (!again.ok()) Fail("printed URL does not parse", text);
    if (again->String() != text) Fail("printed URL changes on another trip", text);
    if (again->Hostname() != u->Hostname() || again->Port() != u->Port())
      Fail("printed URL moves its host", text);
    (void)u->Redacted();
    (void)u->RequestURI();
    static const url::URL base = *url::Parse("https://user:secret@example.com:8443/a/b/c?q=1#top");
    url::URL resolved = base.ResolveReference(*u);
    std::string r = resolved.String();
    if (!url::Parse(r).ok()) Fail("resolved URL does not parse", r);
    url::URL appended = *u;
    appended.AppendPath("/api/v0/users");
    if (!url::Parse(appended.String()).ok())
      Fail("URL with an appended path does not parse", appended.String());
  }

  auto path = url::PathUnescape(url::PathEscape(in));
  if (!path.ok() || *path != in) Fail("path escaping does not reverse", in);
  auto query = url::QueryUnescape(url::QueryEscape(in));
  if (!query.ok() || *query != in) Fail("query escaping does not reverse", in);
  if (auto seg = url::PathSegment(in); seg.ok()) {
    if (seg->find('/') != std::string::npos || *seg == "." || *seg == "..")
      Fail("path segment is not one", *seg);
  }

  url::Values values;
  (void)url::ParseQuery(in, values);
  std::string encoded = values.Encode();
  url::Values back;
  if (!url::ParseQuery(encoded, back).ok()) Fail("encoded query does not parse", encoded);
  if (back.Encode() != encoded) Fail("encoded query changes on another trip", encoded);
  return 0;
}
