// Durations in the familiar text form of command lines: "1h2m3.5s", "300ms",
// "-1.5h" (units ns, us, µs, ms, s, m, h). Used by duration flags.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace jovix::platform::cli {

using Duration = std::chrono::nanoseconds;

// Parses a signed sequence of decimal numbers with unit suffixes.
Result<Duration> ParseDuration(std::string_view s);
// The text form: "1h2m3.5s", "2m0s", "1.5s", "40ms", "0s".
std::string FormatDuration(Duration d);

}  // namespace jovix::platform::cli
