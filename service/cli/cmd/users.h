// The users command group: lists the deployment's user accounts.
#pragma once

#include <memory>
#include <string>

#include "platform/cli/command.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> usersCmd(const FactoryMaker& mk = defaultFactory);

struct UsersLsOptions {
  std::string output;
};
Error runUsersLs(const Context& ctx, const UsersLsOptions& o, const Factory& f,
                 const IOStreams& io);

}  // namespace jovix::cmd
