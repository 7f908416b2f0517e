// Small text helpers the framework's messages need: double-quoted text with
// Go-style escapes and the shortest 'g' form of a 32-bit float.
#pragma once

#include <string>
#include <string_view>

namespace jovix::platform::cli::internal {

// "text" with \", \\, \n, \t ... escaped and non-printable bytes as \xNN.
std::string Quote(std::string_view s);
// 'c' for a single byte, as a character quote.
std::string QuoteChar(char c);
// Shortest text that reads back to the same 32-bit float ("0.5", "1e+06").
std::string FormatFloat32(float f);
// A lower-case first letter, as system error texts are shown here.
std::string LowerFirst(std::string s);

}  // namespace jovix::platform::cli::internal
