// Small text helpers the framework's messages need on top of the shared
// text forms: a byte as a character quote ('x') and a lower-case first letter.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/quote.h"

namespace jovix::platform::cli::internal {

using text::Quote;
// 'c' for a single byte, as a character quote.
std::string QuoteChar(char c);
// A lower-case first letter, as system error texts are shown here.
std::string LowerFirst(std::string s);

}  // namespace jovix::platform::cli::internal
