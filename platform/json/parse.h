// The JSON tree parser: builds a Value tree that remembers each value's source
// span, for documents of no fixed shape (records are decoded straight from the
// Reader instead). Strings are decoded with \u escapes (surrogate pairs
// joined, lone halves and invalid UTF-8 bytes replaced by U+FFFD). Nesting
// deeper than kMaxDepth is refused.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/json/reader.h"
#include "platform/json/value.h"

namespace jovix::platform::json {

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

// Checks text as Parse does and calls emit for each token of the value in
// order, with its exact source text (blank space between tokens skipped).
// Tokens before a fault are reported before the error returns.
Error Scan(std::string_view text, const TokenSink& emit);

// Takes the reader's next value as a tree; spans count from origin, an
// offset of the reader's top-level value.
Error ReadTree(Reader& r, Value& out, size_t origin = 0);

}  // namespace jovix::platform::json
