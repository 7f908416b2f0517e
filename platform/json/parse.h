// The JSON parser: builds a Value tree that remembers each value's source
// span, so raw fields can keep the exact received text. Strings are decoded
// with \u escapes (surrogate pairs joined, lone halves and invalid UTF-8 bytes
// replaced by U+FFFD). Nesting deeper than kMaxDepth is refused.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/json/value.h"

namespace jovix::platform::json {

inline constexpr int kMaxDepth = 1000;

// Parses exactly one JSON value; only whitespace may surround it.
Result<Value> Parse(std::string_view text);

// Parses the first JSON value of text and leaves what follows it unread.
// Whitespace-only input fails with EndOfInput(), a value cut short with
// UnexpectedEnd().
struct FirstValue {
  Value value;
  size_t consumed;  // bytes up to the end of the value
};
Result<FirstValue> ParseFirst(std::string_view text);

// Whether text is exactly one valid JSON value.
bool Valid(std::string_view text);

// The tokens of a JSON text as Scan reports them.
enum class Token {
  kPunct,    // { } [ ] : ,
  kKey,      // a text in key position, quotes included
  kString,   // any other text, quotes included
  kNumber,
  kLiteral,  // true, false, null
};
using TokenSink = std::function<void(Token, std::string_view)>;

// Checks text as Parse does and calls emit for each token of the value in
// order, with its exact source text (blank space between tokens skipped).
// Tokens before a fault are reported before the error returns.
Error Scan(std::string_view text, const TokenSink& emit);

// Sentinels of ParseFirst: "EOF" and "unexpected EOF".
const Error& EndOfInput();
const Error& UnexpectedEnd();

}  // namespace jovix::platform::json
