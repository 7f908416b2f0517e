// The generated table of printable rune ranges (see gen_printable.py).
#pragma once

#include <cstdint>

namespace jovix::platform::text::internal {

struct RuneRange {
  uint32_t lo;
  uint32_t hi;
};

extern const RuneRange kPrintable[];
extern const unsigned long kPrintableCount;

}  // namespace jovix::platform::text::internal
