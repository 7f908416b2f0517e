/*
 * Walks UTF-8 text one rune at a time, with DecodeRune as the single place that judges whether
 * bytes are valid. The validity, counting and repair functions loop over it, dropping the reported
 * size from the front each time. That size is at least 1 for non-empty input, so the loops end.
 * IsPrint is separate and looks a rune up in the sorted range table.
 */
#include "platform/text/utf8.h"

#include <algorithm>

#include "platform/text/printable_table.h"

namespace jovix::platform::text {

DecodedRune DecodeRune(std::string_view s) {
  if (s.empty()) return {kRuneError, 0};
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c0 = b(0);
  if (c0 < 0x80) return {c0, 1};
  const DecodedRune bad{kRuneError, 1};
  size_t need;
  char32_t r;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 could start nothing but overlong forms, and 0x80 to 0xBF are continuation bytes,
  // so neither group is accepted as a lead.
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    need = 2;
    r = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    need = 3;
    r = c0 & 0x0F;
    if (c0 == 0xE0) lo = 0xA0;  // overlong
    if (c0 == 0xED) hi = 0x9F;  // surrogates
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    need = 4;
    r = c0 & 0x07;
    if (c0 == 0xF0) lo = 0x90;  // overlong
    if (c0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return bad;
  }
  // Must come before the reads of b(1) and later bytes, which have no bounds check.
  if (s.size() < need) return bad;
  if (b(1) < lo || b(1) > hi) return bad;
  for (size_t i = 1; i < need; ++i) {
    if (i > 1 && (b(i) < 0x80 || b(i) > 0xBF)) return bad;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    r = r << 6 | (b(i) & 0x3F);
  }
  return {r, need};
}

void AppendRune(std::string& out, char32_t r) {
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

bool ValidUTF8(std::string_view s) {
  while (!s.empty()) {
    auto d = DecodeRune(s);
    // The size is needed too: a real U+FFFD in the text decodes to the same rune but with size 3.
    if (d.rune == kRuneError && d.size == 1) return false;
    s.remove_prefix(d.size);
  }
  return true;
}

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  while (!s.empty()) {
    // ASCII, the usual text, a byte at a time without decoding.
    if (static_cast<unsigned char>(s[0]) < 0x80) {
      s.remove_prefix(1);
    } else {
      s.remove_prefix(DecodeRune(s).size);
    }
    ++n;
  }
  return n;
}

std::string ToValidUTF8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    auto d = DecodeRune(s);
    if (d.rune == kRuneError && d.size == 1) {
      AppendRune(out, kRuneError);
    } else {
      out.append(s.substr(0, d.size));
    }
    s.remove_prefix(d.size);
  }
  return out;
}

bool IsPrint(char32_t r) {
  const auto* begin = internal::kPrintable;
  const auto* end = begin + internal::kPrintableCount;
  // Finds the first range that starts after r, so the range before it is the sole one that can
  // hold r. This depends on the table being sorted by lo without overlaps.
  const auto* it = std::upper_bound(
      begin, end, r, [](char32_t v, const internal::RuneRange& rr) { return v < rr.lo; });
  return it != begin && r <= (it - 1)->hi;
}

}  // namespace jovix::platform::text
