// The JSON text primitives the field encoder builds on: texts with the
// dialect's escapes, float numbers, and validation of JSON made elsewhere.
// Kept narrow so the encoder never does its own escaping.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace jovix::slog::internal {

// Appends s as a JSON string (<, > and & as \u003c..., invalid UTF-8 replaced).
void AppendJSONString(std::string& out, std::string_view s);
// Appends the JSON number form; fails (appending nothing) on NaN or infinity.
platform::errors::Error AppendJSONFloat(std::string& out, double v);
platform::errors::Error AppendJSONFloat(std::string& out, float v);
// Validates raw JSON and appends it compacted, with texts escaped as above.
platform::errors::Error AppendCompactJSON(std::string& out, std::string_view raw);

}  // namespace jovix::slog::internal
