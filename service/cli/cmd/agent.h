// The hidden agent command group: `agent start` runs inside a workspace and
// serves the peer connections that workstations open through the broker.
#pragma once

#include <memory>

#include "platform/cli/command.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> agentCmd();
std::unique_ptr<platform::cli::Command> startCmd();

}  // namespace jovix::cmd
