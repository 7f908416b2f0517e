// The hidden command that completion scripts call back to get candidates.
#pragma once

#include <memory>

namespace jovix::platform::cli {
class Command;
}

namespace jovix::platform::cli::internal {

inline constexpr const char* kCompleteCommandName = "__complete";
std::unique_ptr<Command> NewCompleteCommand();

}  // namespace jovix::platform::cli::internal
