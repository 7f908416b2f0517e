// MillisDuration: a signed nanosecond span carried in JSON as a bare integer
// count of milliseconds (written truncated toward zero; read strictly: an
// optional "-" and digits, no quotes, fraction, exponent or null).
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "platform/json/record.h"
#include "platform/text/duration.h"

namespace jovix::platform::json {

struct MillisDuration {
  int64_t nanoseconds = 0;

  // The duration text form ("1h2m3.5s", "40ms", "0s").
  std::string String() const { return text::DurationString(nanoseconds); }
  auto operator<=>(const MillisDuration&) const = default;
};

template <>
struct Codec<MillisDuration> {
  static std::string_view Name() { return "Duration"; }
  static void Write(Writer& w, const MillisDuration& d) { w.Int(d.nanoseconds / 1000000); }
  static bool Empty(const MillisDuration& d) { return d.nanoseconds == 0; }
  // Fails, naming the field, for any other form and for counts whose
  // nanoseconds leave the int64 range.
  static Error Read(const Scalar& v, MillisDuration& d, DecodeContext& ctx);
};

}  // namespace jovix::platform::json
