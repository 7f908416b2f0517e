// A JSON lexer that checks the grammar as it goes and reports each token with
// its role (object key versus text), for re-layout and syntax colouring.
#pragma once

#include <functional>
#include <string_view>

#include "platform/errors/errors.h"

namespace jovix::slog::internal {

enum class JSONToken {
  kPunct,    // { } [ ] : ,
  kKey,      // a text in key position, quotes included
  kString,   // any other text, quotes included
  kNumber,
  kLiteral,  // true, false, null
};

// Calls emit for every token of exactly one JSON value (blank space between
// tokens is skipped). Fails on malformed input or anything after the value.
platform::errors::Error ScanJSON(std::string_view json,
                                 const std::function<void(JSONToken, std::string_view)>& emit);

}  // namespace jovix::slog::internal
