// Arbitrary bytes through the JSON parser and the compacting writer: whatever
// parses must compact to text that parses again to the same compact form. The
// same bytes read as a stream in small pieces must give the same first value,
// or the same failure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/decoder.h"
#include "platform/json/parse.h"
#include "platform/json/writer.h"

using namespace jovix::platform::json;

namespace {

void CheckStream(std::string_view in) {
  auto whole = ParseFirst(in);
  size_t step = in.empty() ? 1 : 1 + static_cast<unsigned char>(in[0]) % 7;
  size_t pos = 0;
  Decoder d([&](char* buf, size_t cap) -> jovix::Result<size_t> {
    size_t n = std::min({step, cap, in.size() - pos});
    std::copy_n(in.data() + pos, n, buf);
    pos += n;
    return n;
  });
  auto streamed = d.NextValue();
  if (whole.ok() != streamed.ok()) __builtin_trap();
  if (!whole.ok()) {
    // Offsets of a stream count from the read that held the first non-blank.
    bool blank_first =
        !in.empty() && (in[0] == ' ' || in[0] == '\t' || in[0] == '\n' || in[0] == '\r');
    if (!blank_first && whole.error().text() != streamed.error().text()) __builtin_trap();
    return;
  }
  if (!(whole->value == *streamed)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  CheckStream(in);
  if (!Parse(in).ok()) return 0;
  auto once = Compact(in);
  if (!once.ok()) __builtin_trap();
  auto twice = Compact(*once);
  if (!twice.ok() || *twice != *once) __builtin_trap();
  (void)Indent(*once);
  return 0;
}
