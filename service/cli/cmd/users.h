// The users command group: lists the deployment's user accounts.
#pragma once

#include <memory>
#include <string>

#include "platform/cli/command.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> usersCmd();

}  // namespace jovix::cmd
