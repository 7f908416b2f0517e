// Argument rules of the program's commands that answer with a CLI message
// (usage line and tip) instead of the framework's bare text.
#pragma once

#include "platform/cli/command.h"

namespace jovix::xcli {

// Accepts exactly n positional arguments; otherwise the "error" CLI message
// "accepts %d arg(s), received %d" with the usage line and a help tip.
platform::cli::PositionalArgs ExactArgs(int n);

}  // namespace jovix::xcli
