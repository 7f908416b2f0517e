// Arbitrary text as a duration flag's value, and the first eight bytes as a
// nanosecond count: a parsed duration prints to text that parses to the
// same count, and so does every count.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/cli/duration.h"
#include "platform/text/duration.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace cli = jovix::platform::cli;
using jovix::fuzz::Fail;

void Trip(cli::Duration d) {
  std::string text = cli::FormatDuration(d);
  if (text != jovix::platform::text::DurationString(d.count()))
    Fail("two forms of one duration", text);
  auto back = cli::ParseDuration(text);
  if (!back.ok()) Fail("printed duration does not parse", text);
  if (*back != d) Fail("printed duration parses to another count", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  if (auto d = cli::ParseDuration(in); d.ok()) Trip(*d);
  if (size >= sizeof(int64_t)) {
    int64_t n;
    std::memcpy(&n, data, sizeof n);
    Trip(cli::Duration(n));
  }
  return 0;
}
