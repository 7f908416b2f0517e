/*
 * Trims Unicode blanks from both ends of UTF-8 text in one forward pass, returning a view into the
 * caller's bytes.
 */
#include "slog/internal/trim.h"

#include "platform/text/utf8.h"

namespace jovix::slog::internal {
namespace {

// The cases read as a table.
// clang-format off
bool IsSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}
// clang-format on

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  size_t begin = 0, end = 0;
  bool any = false;
  for (size_t i = 0; i < s.size();) {
    auto d = platform::text::DecodeRune(s.substr(i));
    // A one-byte kRuneError marks a byte that failed to decode; it counts as text and is kept.
    bool blank = !(d.size == 1 && d.rune == platform::text::kRuneError) && IsSpace(d.rune);
    if (!blank) {
      if (!any) begin = i;
      any = true;
      // For " a b " begin is 1 and end stops at 4, keeping the inner blank.
      end = i + d.size;
    }
    i += d.size;
  }
  return any ? s.substr(begin, end - begin) : std::string_view();
}

}  // namespace jovix::slog::internal
