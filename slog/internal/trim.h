// Trimming of Unicode blank space (the White_Space runes) from both ends.
#pragma once

#include <string_view>

namespace jovix::slog::internal {

std::string_view TrimSpace(std::string_view s);

}  // namespace jovix::slog::internal
