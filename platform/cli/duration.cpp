/*
 * Converts between text such as "1h2m3.5s" and signed nanosecond counts. Parsing strips the sign,
 * then loops over number-and-unit pairs, scales them to nanoseconds and adds them to an unsigned
 * total; the sign is applied last. Formatting is left to the text library.
 */
#include "platform/cli/duration.h"

#include <cstdint>

#include "platform/cli/internal/gotext.h"
#include "platform/text/duration.h"

namespace jovix::platform::cli {
namespace {

// The magnitude of the lowest int64_t. Totals may reach it, since -2^63 is a valid result though
// +2^63 is not.
constexpr uint64_t kLimit = uint64_t{1} << 63;

Error Invalid(std::string_view orig) {
  return errors::New("time: invalid duration " + internal::Quote(orig));
}

uint64_t UnitOf(std::string_view u) {
  if (u == "ns") return 1;
  if (u == "us" || u == "\xC2\xB5s" || u == "\xCE\xBCs") return 1000;
  if (u == "ms") return 1000000;
  if (u == "s") return 1000000000;
  if (u == "m") return 60ull * 1000000000;
  if (u == "h") return 3600ull * 1000000000;
  return 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Result<Duration> ParseDuration(std::string_view orig) {
  std::string_view s = orig;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0") return Duration{0};
  if (s.empty()) return Invalid(orig);
  uint64_t d = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || IsDigit(s[0]))) return Invalid(orig);
    // Integer part.
    uint64_t v = 0;
    size_t i = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      // Tested before multiplying so that v * 10 + 9 can't wrap around in 64 bits.
      if (v > (kLimit - 1) / 10) return Invalid(orig);
      v = v * 10 + static_cast<uint64_t>(s[i] - '0');
      if (v > kLimit) return Invalid(orig);
    }
    bool pre = i > 0;
    s.remove_prefix(i);
    // Fraction.
    uint64_t f = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      size_t j = 0;
      bool overflow = false;
      for (; j < s.size() && IsDigit(s[j]); ++j) {
        // Digits past the precision limit are still consumed but change neither f nor scale, so a
        // long fraction is cut short, not refused.
        if (overflow) continue;
        if (f > (kLimit - 1) / 10) {
          overflow = true;
          continue;
        }
        uint64_t y = f * 10 + static_cast<uint64_t>(s[j] - '0');
        if (y > kLimit) {
          overflow = true;
          continue;
        }
        f = y;
        scale *= 10;
      }
      post = j > 0;
      s.remove_prefix(j);
    }
    if (!pre && !post) return Invalid(orig);
    // The unit runs up to the next digit or dot, so "1h-2m" yields the unknown unit "h-".
    size_t u = 0;
    while (u < s.size() && s[u] != '.' && !IsDigit(s[u])) ++u;
    if (u == 0) return errors::New("time: missing unit in duration " + internal::Quote(orig));
    std::string_view unitText = s.substr(0, u);
    s.remove_prefix(u);
    uint64_t unit = UnitOf(unitText);
    if (unit == 0) {
      return errors::New("time: unknown unit " + internal::Quote(unitText) + " in duration " +
                         internal::Quote(orig));
    }
    if (v > kLimit / unit) return Invalid(orig);
    v *= unit;
    if (f > 0) {
      // For "1.5h", f is 5 and scale 10, which adds 5 * 360000000000 ns, half an hour.
      v += static_cast<uint64_t>(static_cast<double>(f) * (static_cast<double>(unit) / scale));
      if (v > kLimit) return Invalid(orig);
    }
    d += v;
    if (d > kLimit) return Invalid(orig);
  }
  // Negating while unsigned lets a total of 2^63 become the lowest int64_t.
  if (neg) return Duration{static_cast<int64_t>(0 - d)};
  if (d > kLimit - 1) return Invalid(orig);
  return Duration{static_cast<int64_t>(d)};
}

std::string FormatDuration(Duration d) { return text::DurationString(d.count()); }

}  // namespace jovix::platform::cli
