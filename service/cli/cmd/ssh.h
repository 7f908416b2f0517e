// The ssh command: opens an interactive OpenSSH session in a running
// workspace, the connection carried by this program's own tunnel command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/cli/command.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> sshCmd(const FactoryMaker& mk = defaultFactory);

// The words after "ssh", flags included: the workspace, then the remote
// command. A first word "--help" or "-h" prints helpText and ends the program.
struct SSHOptions {
  std::vector<std::string> args;
  std::string helpText;
};
// OpenSSH's failure status ends the program with that status.
Error runSSH(const Context& ctx, const SSHOptions& o, const Factory& f, const IOStreams& io);

}  // namespace jovix::cmd
