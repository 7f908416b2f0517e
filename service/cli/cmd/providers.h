// The hidden providers command group: lists the deployment's workspace
// providers and removes, cordons, uncordons and renames them by name.
#pragma once

#include <memory>

#include "platform/cli/command.h"
#include "platform/errors/errors.h"

namespace jovix::cmd {

// A complete, independent tree on each call (fresh flag values).
std::unique_ptr<platform::cli::Command> providersCmd();

std::unique_ptr<platform::cli::Command> listProviderCmd();
std::unique_ptr<platform::cli::Command> deleteProviderCmd();
// markErr receives the outcome of declaring --reason required.
std::unique_ptr<platform::cli::Command> cordonProviderCmd(Error* markErr);
std::unique_ptr<platform::cli::Command> unCordonProviderCmd();
std::unique_ptr<platform::cli::Command> renameProviderCmd();

}  // namespace jovix::cmd
