/*
 * Converts a strictly read millisecond count to nanoseconds, leaving d unchanged on failure.
 */
#include "platform/json/millis.h"

#include <limits>

namespace jovix::platform::json {

Error Codec<MillisDuration>::Read(const Scalar& v, MillisDuration& d, DecodeContext& ctx) {
  auto ms = StrictInteger(v);
  if (!ms) return TypeError(v, Name(), ctx);
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000000;
  // Checked before multiplying, as signed overflow is undefined; 9223372036854 is the largest
  // count.
  if (*ms > kLimit || *ms < -kLimit) {
    return FieldError(errors::New("duration of " + std::string(v.text) + " ms out of range"), ctx);
  }
  d.nanoseconds = *ms * 1000000;
  return {};
}

}  // namespace jovix::platform::json
