// Arbitrary bytes through the JSON parser and the compacting writer: whatever
// parses must compact to text that parses again to the same compact form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/json/parse.h"
#include "platform/json/writer.h"

using namespace jovix::platform::json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  (void)ParseFirst(in);
  if (!Parse(in).ok()) return 0;
  auto once = Compact(in);
  if (!once.ok()) __builtin_trap();
  auto twice = Compact(*once);
  if (!twice.ok() || *twice != *once) __builtin_trap();
  (void)Indent(*once);
  return 0;
}
