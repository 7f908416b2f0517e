/*
 * Keeps an instant as Unix seconds plus nanoseconds, with a zone offset and name that affect how
 * it is shown but not which instant it is. Calendar fields are computed from day counts when
 * needed, and parsing goes the other way through the same day arithmetic. The nanosecond part is
 * held in 0 to 999999999, also before 1970, which is why floor division is used throughout. A zone
 * name sits inside the object or in a heap string, and zone_on_heap_ tells which form is live. The
 * copy, move and set operations must keep that flag and the storage in step.
 */
#include "platform/time/time.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

namespace jovix::platform::time {
namespace {

constexpr int64_t kNanos = 1000000000;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the year's end.
  y -= m <= 2;
  // The 399 makes the division round down for negative years: -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0: 1 March gives 0 and 1 January gives 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For the
  // latter era is 4 and doe 135080, so 584388 + 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far in the era, so that dividing by 365 gives the right year
  // even on its last day.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so 10 and 11 are January and February, which belong to the next
  // calendar year below.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

// The month must be 1 to 12, as it indexes the table unchecked; callers test it first.
int DaysIn(int month, int64_t year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 29;
  return kDays[month - 1];
}

// Division rounding down where C++ rounds toward zero: -1 by 86400 is -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The local zone's offset and abbreviation at an instant.
bool LocalZone(int64_t sec, int& offset, std::string& zone) {
  time_t t = static_cast<time_t>(sec);
  struct tm tm;
  if (localtime_r(&t, &tm) == nullptr) return false;
  offset = static_cast<int>(tm.tm_gmtoff);
  zone = tm.tm_zone ? tm.tm_zone : "";
  return true;
}

void AppendFraction(std::string& out, int nsec) {
  if (nsec == 0) return;
  char buf[16];
  // Nine digits with leading zeros keep the place values: 500000000 becomes ".5" and 5000 becomes
  // ".000005" once the trailing zeros are gone.
  std::snprintf(buf, sizeof buf, ".%09d", nsec);
  std::string f = buf;
  while (f.back() == '0') f.pop_back();
  out += f;
}

std::string DateTime(const Civil& c, char sep) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d%c%02d:%02d:%02d", static_cast<long long>(c.year),
                c.month, c.day, sep, c.hour, c.minute, c.second);
  return buf;
}

// Reads exactly n digits and checks the value against lo and hi; out is written on success alone.
bool Digits(std::string_view s, size_t pos, size_t n, int lo, int hi, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

static_assert(sizeof(Time) == 24);

Time::Time(const Time& o) : sec_(o.sec_), nsec_(o.nsec_), offset_(o.offset_) { CopyZone(o); }

Time::Time(Time&& o) noexcept : sec_(o.sec_), nsec_(o.nsec_), offset_(o.offset_) {
  if (o.zone_on_heap_) {
    std::construct_at(&zone_.heap, std::move(o.zone_.heap));
    zone_on_heap_ = 1;
    // Destroys the emptied pointer and clears the flag, so the moved-from time has an empty zone
    // instead of a null heap string that Zone() would dereference.
    o.FreeZone();
  } else {
    std::memcpy(zone_.in_place, o.zone_.in_place, kZoneInPlace);
  }
}

Time& Time::operator=(const Time& o) {
  // Without this check FreeZone would wipe the name before CopyZone reads it.
  if (this == &o) return *this;
  sec_ = o.sec_;
  nsec_ = o.nsec_;
  offset_ = o.offset_;
  FreeZone();
  CopyZone(o);
  return *this;
}

Time& Time::operator=(Time&& o) noexcept {
  if (this == &o) return *this;
  sec_ = o.sec_;
  nsec_ = o.nsec_;
  offset_ = o.offset_;
  FreeZone();
  if (o.zone_on_heap_) {
    std::construct_at(&zone_.heap, std::move(o.zone_.heap));
    zone_on_heap_ = 1;
    o.FreeZone();
  } else {
    std::memcpy(zone_.in_place, o.zone_.in_place, kZoneInPlace);
  }
  return *this;
}

void Time::CopyZone(const Time& o) {
  if (o.zone_on_heap_) {
    // The heap string has one owner, so a copy needs a string of its own.
    std::construct_at(&zone_.heap, std::make_unique<std::string>(*o.zone_.heap));
    zone_on_heap_ = 1;
  } else {
    std::memcpy(zone_.in_place, o.zone_.in_place, kZoneInPlace);
  }
}

// Leaves an empty zone in place.
void Time::FreeZone() {
  if (zone_on_heap_) {
    std::destroy_at(&zone_.heap);
    zone_on_heap_ = 0;
  }
  // The zero fill marks where a shorter name ends, since Zone() measures it with strnlen.
  std::memset(zone_.in_place, 0, kZoneInPlace);
}

void Time::SetZone(std::string_view zone) {
  // The old name goes first, so zone must not be a view of this object's own name. In() is fine
  // with that, as it sets the zone on a copy.
  FreeZone();
  // A name that fills the space needs no terminator, because strnlen is bounded. One with a zero
  // byte inside goes to the heap, or it would be read back cut short.
  if (zone.size() <= kZoneInPlace && zone.find('\0') == std::string_view::npos) {
    std::memcpy(zone_.in_place, zone.data(), zone.size());
    return;
  }
  std::construct_at(&zone_.heap, std::make_unique<std::string>(zone));
  zone_on_heap_ = 1;
}

std::string_view Time::Zone() const {
  if (zone_on_heap_) return *zone_.heap;
  return std::string_view(zone_.in_place, ::strnlen(zone_.in_place, kZoneInPlace));
}

Time Time::Unix(int64_t sec, int64_t nsec) {
  Time t;
  // Carries whole seconds out of nsec, in either direction: Unix(0, -1) becomes second -1 with
  // 999999999 nanoseconds.
  sec += FloorDiv(nsec, kNanos);
  nsec -= FloorDiv(nsec, kNanos) * kNanos;
  t.sec_ = sec;
  t.nsec_ = static_cast<uint32_t>(nsec);
  return t;
}

Time Time::Now() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return Unix(0, ns).Local();
}

Time Time::FromCivil(int64_t year, int month, int day, int hour, int minute, int second,
                     int nanosecond, int offset_seconds, std::string_view zone) {
  int64_t days = DaysFromCivil(year, month, day);
  // The fields are local time, so the offset is subtracted: 01:00 on 1970-01-01 at offset 3600 is
  // second 0. Nothing is range-checked here; the parser does that before it calls.
  Time t = Unix(days * 86400 + hour * 3600 + minute * 60 + second - offset_seconds, nanosecond);
  t.offset_ = offset_seconds;
  t.SetZone(zone);
  return t;
}

Civil Time::Fields() const {
  int64_t local = sec_ + offset_;
  // Rounding down keeps rem in 0 to 86399 before 1970 as well, so the clock fields are not
  // negative.
  int64_t days = FloorDiv(local, 86400);
  int64_t rem = local - days * 86400;
  Civil c{};
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(rem / 3600);
  c.minute = static_cast<int>(rem % 3600 / 60);
  c.second = static_cast<int>(rem % 60);
  c.nanosecond = static_cast<int>(nsec_);
  // days % 7 can be as low as -6, and adding 11 makes it positive while turning day 0 into 4,
  // Thursday when Sunday is 0.
  c.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return c;
}

Time Time::UTC() const { return In(0, "UTC"); }

Time Time::Local() const {
  int offset = 0;
  std::string zone = "UTC";
  // When the system cannot convert the instant, it is shown in UTC.
  if (!LocalZone(sec_, offset, zone)) return UTC();
  return In(offset, zone);
}

Time Time::In(int offset_seconds, std::string_view zone) const {
  Time t = *this;
  t.offset_ = offset_seconds;
  t.SetZone(zone);
  return t;
}

Time Time::Add(int64_t nanoseconds) const {
  Time t = *this;
  int64_t sec = FloorDiv(nanoseconds, kNanos);
  // Both parts are below one second, so a single carry is enough. Adding -1 to a whole second
  // gives sec -1 and 999999999 nanoseconds.
  int64_t nsec = static_cast<int64_t>(nsec_) + (nanoseconds - sec * kNanos);
  if (nsec >= kNanos) {
    nsec -= kNanos;
    ++sec;
  }
  t.sec_ += sec;
  t.nsec_ = static_cast<uint32_t>(nsec);
  return t;
}

int64_t Time::Sub(const Time& o) const {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Nanoseconds between distant times need more than 64 bits, so the result is computed wide and
  // clamped at the int64_t limits, about 292 years either way.
  __int128 d = static_cast<__int128>(sec_ - o.sec_) * kNanos +
               (static_cast<int64_t>(nsec_) - static_cast<int64_t>(o.nsec_));
  if (d > kMax) return kMax;
  if (d < kMin) return kMin;
  return static_cast<int64_t>(d);
}

std::string Time::FormatRFC3339() const {
  Civil c = Fields();
  std::string out = DateTime(c, 'T');
  AppendFraction(out, static_cast<int>(nsec_));
  if (offset_ == 0) {
    out += 'Z';
  } else {
    // Working on the magnitude puts the sign in one place: -12600 is 210 minutes, written
    // "-03:30". Odd seconds of an offset are dropped.
    int mins = (offset_ < 0 ? -offset_ : offset_) / 60;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset_ < 0 ? '-' : '+', mins / 60, mins % 60);
    out += buf;
  }
  return out;
}

std::string Time::String() const {
  Civil c = Fields();
  std::string out = DateTime(c, ' ');
  AppendFraction(out, static_cast<int>(nsec_));
  int mins = (offset_ < 0 ? -offset_ : offset_) / 60;
  char buf[16];
  std::snprintf(buf, sizeof buf, " %c%02d%02d ", offset_ < 0 ? '-' : '+', mins / 60, mins % 60);
  out += buf;
  if (std::string_view zone = Zone(); !zone.empty()) {
    out += zone;
  } else {
    // Without a name the numeric offset is written again in its place, as in "+0530 +0530"; buf +
    // 1 skips the leading blank.
    out.append(buf + 1, 5);
  }
  return out;
}

Result<Time> ParseRFC3339(std::string_view s) {
  Time t;
  if (Error err = ParseRFC3339(s, t); !err.ok()) return err;
  return t;
}

namespace {

// Two decimal digits at p, or -1.
int TwoDigits(const char* p) {
  // A character below '0' wraps to a large unsigned value, so one comparison with 10 rejects both
  // sides.
  unsigned a = static_cast<unsigned char>(p[0]) - '0';
  unsigned b = static_cast<unsigned char>(p[1]) - '0';
  return a < 10 && b < 10 ? static_cast<int>(a * 10 + b) : -1;
}

// The Unix seconds of "2006-01-02T15:04:05Z", the form records mostly carry;
// false for anything else, which the general parser then reads.
bool UTCSeconds(std::string_view s, int64_t& sec) {
  // The length is tested first, which makes the fixed positions read here and below valid.
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || s[19] != 'Z') {
    return false;
  }
  const char* p = s.data();
  int hi = TwoDigits(p), lo = TwoDigits(p + 2), month = TwoDigits(p + 5), day = TwoDigits(p + 8),
      hour = TwoDigits(p + 11), minute = TwoDigits(p + 14), second = TwoDigits(p + 17);
  if (hi < 0 || lo < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  int year = hi * 100 + lo;
  if (day > DaysIn(month, year)) return false;
  sec = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

}  // namespace

Error ParseRFC3339(std::string_view s, Time& out) {
  if (int64_t sec; UTCSeconds(s, sec)) {
    out.FreeZone();
    // FreeZone has just zeroed the space, so these three bytes need no terminator.
    std::memcpy(out.zone_.in_place, "UTC", 3);
    out.sec_ = sec;
    out.nsec_ = 0;
    out.offset_ = 0;
    return {};
  }
  auto fail = [&] {
    std::string q = "parsing time \"";
    q += s;
    q += "\" as RFC 3339 time";
    return errors::New(q);
  };
  int year, month, day, hour, minute, second;
  // The order matters: the length test covers the separators read by index, and the month is
  // checked before DaysIn uses it. A leap second of 60 is refused.
  if (s.size() < 19 || !Digits(s, 0, 4, 0, 9999, year) || s[4] != '-' ||
      !Digits(s, 5, 2, 1, 12, month) || s[7] != '-' || !Digits(s, 8, 2, 1, 31, day) ||
      day > DaysIn(month, year) || s[10] != 'T' || !Digits(s, 11, 2, 0, 23, hour) || s[13] != ':' ||
      !Digits(s, 14, 2, 0, 59, minute) || s[16] != ':' || !Digits(s, 17, 2, 0, 59, second)) {
    return fail();
  }
  std::string_view rest = s.substr(19);
  int nsec = 0;
  if (rest.size() >= 2 && rest[0] == '.' && rest[1] >= '0' && rest[1] <= '9') {
    size_t n = 1;
    int scale = 100000000;
    for (; n < rest.size() && rest[n] >= '0' && rest[n] <= '9'; ++n) {
      // The scale reaches 0 after nine digits, so further ones are read but dropped, not rounded.
      // For ".25" the sum is 200000000 + 50000000.
      if (scale > 0) {
        nsec += (rest[n] - '0') * scale;
        scale /= 10;
      }
    }
    rest = rest.substr(n);
  }
  if (rest == "Z") {
    out = Time::FromCivil(year, month, day, hour, minute, second, nsec, 0, "UTC");
    return {};
  }
  int oh, om;
  if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || !Digits(rest, 1, 2, 0, 23, oh) ||
      rest[3] != ':' || !Digits(rest, 4, 2, 0, 59, om)) {
    return fail();
  }
  // Seconds east of UTC: "+05:30" gives 19800 and "-05:30" gives -19800.
  int offset = (oh * 60 + om) * 60 * (rest[0] == '-' ? -1 : 1);
  Time t = Time::FromCivil(year, month, day, hour, minute, second, nsec, offset, "");
  int local_offset;
  std::string local_zone;
  // A numeric offset carries no name. When it equals the local zone's offset at that very instant,
  // the local name is taken; otherwise the name stays empty and String() repeats the offset.
  if (LocalZone(t.UnixSeconds(), local_offset, local_zone) && local_offset == offset) {
    t = t.In(offset, local_zone);
  }
  // Assigned once everything has parsed, so a failed call leaves out as it was.
  out = std::move(t);
  return {};
}

}  // namespace jovix::platform::time
