// UTF-8 decoding and encoding with strict rules: overlong forms, surrogates and
// runes above U+10FFFF are invalid, and an invalid sequence counts as one byte,
// so callers can replace or escape each bad byte on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace jovix::platform::text {

inline constexpr char32_t kRuneError = 0xFFFD;

struct DecodedRune {
  char32_t rune;  // kRuneError for an invalid sequence
  size_t size;    // bytes used, 1 for an invalid sequence, 0 only for empty input
};

// Decodes the first rune of s.
DecodedRune DecodeRune(std::string_view s);
// Appends r in UTF-8 (kRuneError for surrogates and out-of-range values).
void AppendRune(std::string& out, char32_t r);
bool ValidUTF8(std::string_view s);
// Number of runes, each invalid byte counting as one.
size_t RuneCount(std::string_view s);
// s with every invalid byte replaced by U+FFFD.
std::string ToValidUTF8(std::string_view s);

// Whether r is a letter, mark, number, punctuation, symbol or the ASCII space.
bool IsPrint(char32_t r);

}  // namespace jovix::platform::text
