// The one-record comma-separated form of string-slice flags: fields split
// at commas, double-quoted fields with "" for a quote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace jovix::platform::cli::internal {

Result<std::vector<std::string>> ReadCSVRecord(std::string_view line);
std::string WriteCSVRecord(const std::vector<std::string>& fields);

}  // namespace jovix::platform::cli::internal
