// The ssh command: opens an interactive OpenSSH session in a running
// workspace, the connection carried by this program's own tunnel command.
#pragma once

#include <memory>

#include "platform/cli/command.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> sshCmd();

}  // namespace jovix::cmd
