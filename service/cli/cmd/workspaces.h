// The workspaces command group and its sub-commands, and the build-log
// display that several of them hand over to.
#pragma once

#include <memory>
#include <string_view>

#include "pkg/jovixsdk/legacy/client.h"
#include "platform/cli/command.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::cmd {

// A complete, independent tree on each call (fresh flag values).
std::unique_ptr<platform::cli::Command> workspacesCmd();
// The same tree under the deprecated name "envs", without aliases.
std::unique_ptr<platform::cli::Command> envsCmd();

std::unique_ptr<platform::cli::Command> lsWorkspacesCommand();
std::unique_ptr<platform::cli::Command> stopWorkspacesCmd();
std::unique_ptr<platform::cli::Command> rmWorkspacesCmd();
std::unique_ptr<platform::cli::Command> rebuildWorkspaceCommand();
std::unique_ptr<platform::cli::Command> watchBuildLogCommand();
std::unique_ptr<platform::cli::Command> createWorkspaceCmd();
std::unique_ptr<platform::cli::Command> editWorkspaceCmd();

// The yes/no question before a running workspace is rebuilt; a refusal is
// the fatal "failed to confirm prompt".
Error confirmRebuild(const legacy::Workspace& ws);

// Follows a workspace's build log until it ends: spinner lines with marks on
// a console, plain lines otherwise. A build that reported an error fails.
Error trailBuildLogs(const Context& ctx, const legacy::Client& client, std::string_view workspaceID);

}  // namespace jovix::cmd
