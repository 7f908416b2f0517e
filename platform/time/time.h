// Time: an instant with nanosecond precision that also keeps the UTC offset
// and zone abbreviation it was received or converted with, so that it can be
// written back in the same form. The zero Time is 0001-01-01 00:00:00 UTC
// (the "unset" time) and is distinct from the Unix epoch.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace jovix::platform::time {

// Calendar fields of a Time in its own offset.
struct Civil {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
  int hour;
  int minute;
  int second;
  int nanosecond;
  int weekday;  // 0 = Sunday
};

class Time {
 public:
  Time() = default;
  Time(const Time& o);
  Time(Time&& o) noexcept;
  Time& operator=(const Time& o);
  Time& operator=(Time&& o) noexcept;
  ~Time() {
    if (zone_on_heap_) std::destroy_at(&zone_.heap);
  }

  // The instant sec/nsec after the Unix epoch, shown in UTC.
  static Time Unix(int64_t sec, int64_t nsec = 0);
  // The current instant in the local zone.
  static Time Now();
  // The instant given by calendar fields read in the given offset.
  static Time FromCivil(int64_t year, int month, int day, int hour, int minute, int second,
                        int nanosecond, int offset_seconds, std::string_view zone);

  bool IsZero() const { return sec_ == kZeroSec && nsec_ == 0; }
  int64_t UnixSeconds() const { return sec_; }
  int Nanosecond() const { return static_cast<int>(nsec_); }
  // Offset east of UTC in seconds and the zone abbreviation ("" when none).
  int Offset() const { return offset_; }
  std::string_view Zone() const;
  Civil Fields() const;
  int64_t Year() const { return Fields().year; }

  // The same instant shown in UTC, in the local zone, or in a fixed offset.
  Time UTC() const;
  Time Local() const;
  Time In(int offset_seconds, std::string_view zone) const;

  Time Add(int64_t nanoseconds) const;
  // this - other in nanoseconds, saturating at the int64 range.
  int64_t Sub(const Time& other) const;

  // Same instant (offsets may differ).
  bool Equal(const Time& o) const { return sec_ == o.sec_ && nsec_ == o.nsec_; }
  std::strong_ordering Compare(const Time& o) const {
    if (auto c = sec_ <=> o.sec_; c != 0) return c;
    return Nanosecond() <=> o.Nanosecond();
  }
  bool Before(const Time& o) const { return Compare(o) < 0; }
  bool After(const Time& o) const { return Compare(o) > 0; }
  // Same instant, offset and zone.
  bool operator==(const Time& o) const {
    return Equal(o) && offset_ == o.offset_ && Zone() == o.Zone();
  }

  // "2006-01-02T15:04:05.999999999Z07:00": fraction without trailing zeros
  // (none when zero), "Z" for offset zero.
  std::string FormatRFC3339() const;
  // "2006-01-02 15:04:05.999999999 -0700 MST": the zone's abbreviation, or the
  // offset again when the zone has none.
  std::string String() const;

  static constexpr int64_t kZeroSec = -62135596800;  // 0001-01-01T00:00:00Z

 private:
  friend Error ParseRFC3339(std::string_view s, Time& out);

  // Records hold many times: the zone text lives in place when it is short
  // (every abbreviation the zone database has), on the heap otherwise.
  static constexpr size_t kZoneInPlace = 8;
  void SetZone(std::string_view zone);
  void FreeZone();
  void CopyZone(const Time& o);

  int64_t sec_ = kZeroSec;
  uint32_t nsec_ : 30 = 0;
  uint32_t zone_on_heap_ : 1 = 0;
  int32_t offset_ = 0;
  union ZoneText {
    char in_place[kZoneInPlace];  // NUL-padded
    std::unique_ptr<std::string> heap;
    ZoneText() : in_place{'U', 'T', 'C'} {}
    ~ZoneText() {}
  } zone_;
};

// Parses "2006-01-02T15:04:05[.fraction](Z|+hh:mm|-hh:mm)". Fraction digits
// beyond nine are ignored. A numeric offset that matches the local zone at that
// instant takes the local zone's abbreviation; "Z" gives "UTC".
Result<Time> ParseRFC3339(std::string_view s);
// The same into out, which a failure leaves as it was.
Error ParseRFC3339(std::string_view s, Time& out);

}  // namespace jovix::platform::time
