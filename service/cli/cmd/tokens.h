// The tokens command group: lists, creates, removes and regenerates the API
// tokens of the caller's own account. New token texts go to stdout only.
#pragma once

#include <memory>

#include "platform/cli/command.h"

namespace jovix::cmd {

// A complete, independent tree on each call (fresh flag values).
std::unique_ptr<platform::cli::Command> tokensCmd();

std::unique_ptr<platform::cli::Command> lsTokensCmd();
std::unique_ptr<platform::cli::Command> createTokensCmd();
std::unique_ptr<platform::cli::Command> rmTokenCmd();
std::unique_ptr<platform::cli::Command> regenTokenCmd();

}  // namespace jovix::cmd
