/*
 * Chooses the unit by whole-number division and rounds the scaled value afterwards.
 */
#include "platform/text/bytes.h"

#include <cmath>
#include <cstdio>

namespace jovix::platform::text {

std::string Bytes(uint64_t n) {
  if (n < 10) return std::to_string(n) + " B";
  static constexpr const char* kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  int e = 0;
  uint64_t unit = 1;
  while (e < 6 && n / unit >= 1000) {
    unit *= 1000;
    ++e;
  }
  // For 9950 this is floor(99.5 + 0.5) / 10 = 10.0, which then prints without a decimal as "10
  // kB".
  double val = std::floor(static_cast<double>(n) / static_cast<double>(unit) * 10 + 0.5) / 10;
  char buf[48];
  std::snprintf(buf, sizeof buf, val < 10 ? "%.1f %s" : "%.0f %s", val, kUnits[e]);
  return buf;
}

}  // namespace jovix::platform::text
