// Human byte sizes in decimal units: "7 B", "1.5 kB", "12 MB", "999 GB".
#pragma once

#include <cstdint>
#include <string>

namespace jovix::platform::text {

// Below 10 bytes the count and " B"; otherwise the value in the largest unit
// (kB, MB, ... EB, powers of 1000) not above it, rounded half up to one
// decimal, written with one decimal below 10 and as a whole number from 10 up.
std::string Bytes(uint64_t n);

}  // namespace jovix::platform::text
