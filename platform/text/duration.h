// The duration text form of a signed nanosecond count: "1h2m3.5s", "2m0s",
// "1.5s", "40ms", "1.5µs", "7ns", "0s"; negative spans start with "-".
#pragma once

#include <cstdint>
#include <string>

namespace jovix::platform::text {

std::string DurationString(int64_t nanoseconds);

}  // namespace jovix::platform::text
