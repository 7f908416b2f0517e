// The JSON token scanner that re-layout and syntax colouring walk: each token
// with its role (object key versus text), the grammar checked as it goes.
#pragma once

#include <string_view>

#include "platform/errors/errors.h"
#include "platform/json/parse.h"

namespace jovix::slog::internal {

using JSONToken = platform::json::Token;

// Calls emit for every token of exactly one JSON value (blank space between
// tokens is skipped). Fails on malformed input or anything after the value.
inline platform::errors::Error ScanJSON(std::string_view json,
                                        const platform::json::TokenSink& emit) {
  return platform::json::Scan(json, emit);
}

}  // namespace jovix::slog::internal
