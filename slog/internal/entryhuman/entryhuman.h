// Fmt: the human-readable text of one log entry: time, level, names, caller,
// message and the fields as one line of JSON, then a multi-line message or
// field value on further lines. Coloured when the destination is a terminal
// or FORCE_COLOR is set.
#pragma once

#include <string>
#include <string_view>

#include "slog/internal/syncwriter/destination.h"
#include "slog/sink.h"

namespace jovix::entryhuman {

// The entry's text without a final line feed.
std::string Fmt(const syncwriter::Destination& w, const slog::SinkEntry& entry);
// The same with the colour decision made by the caller.
std::string Format(const slog::SinkEntry& entry, bool colour);

// Whether text for w is coloured: w is a terminal or FORCE_COLOR is non-empty.
bool ShouldColour(const syncwriter::Destination& w);

// The message form: "" for an empty text, the bare text when quoting would
// escape nothing, else the quoted text.
std::string Quote(std::string_view s);

// The JSON text on one line, a blank after every colon and separating comma,
// optionally with its tokens coloured; control characters that JSON leaves
// in texts (DEL, C1) are shown escaped. Invalid JSON is returned unchanged
// but for the same escapes.
std::string OneLineJSON(std::string_view json, bool colour);

}  // namespace jovix::entryhuman
