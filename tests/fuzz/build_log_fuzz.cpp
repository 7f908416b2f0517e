// Arbitrary bytes as a message of the build-log stream: an entry that
// decodes writes to JSON that decodes and writes the same, keeps its time on
// the trip, and shows its time in the local, whole-second form of the log
// display, which parses back as a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pkg/jovixsdk/legacy/build_log.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace json = jovix::platform::json;
namespace legacy = jovix::legacy;
using jovix::fuzz::Fail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  legacy::buildLogMsg brief;
  (void)json::Unmarshal(in, brief);

  legacy::BuildLog entry;
  if (!json::Unmarshal(in, entry).ok()) return 0;
  auto out = json::Marshal(entry);
  if (!out.ok()) Fail("decoded entry does not write", in);
  legacy::BuildLog again;
  if (!json::Unmarshal(*out, again).ok()) Fail("written entry does not decode", *out);
  if (!again.time.Equal(entry.time)) Fail("written entry changes its time", *out);
  auto out2 = json::Marshal(again);
  if (!out2.ok() || *out2 != *out) Fail("written entry changes on another trip", *out);

  auto shown =
      entry.time.Add(-static_cast<int64_t>(entry.time.Nanosecond())).Local().FormatRFC3339();
  if (!jovix::platform::time::ParseRFC3339(shown).ok()) Fail("shown time does not parse", shown);
  return 0;
}
