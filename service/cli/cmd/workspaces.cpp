/*
 * Assembles the workspaces group from its sub-command builders and derives the envs group by
 * building a second tree and changing only its top command.
 */
#include "service/cli/cmd/workspaces.h"

#include "service/cli/cmd/bootstrap.h"
#include "service/cli/cmd/workspaces_ping.h"
#include "service/cli/cmd/workspaces_template.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> workspacesCmd() {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "workspaces";
  c->Short = "Interact with Jovix workspaces";
  c->Long = "Perform operations on the Jovix workspaces owned by the active user.";
  c->Aliases = {"ws"};
  c->AddCommand(createWorkspaceCmd());
  c->AddCommand(editWorkspaceCmd());
  c->AddCommand(lsWorkspacesCommand());
  c->AddCommand(pingWorkspaceCommand());
  c->AddCommand(rebuildWorkspaceCommand());
  c->AddCommand(rmWorkspacesCmd());
  c->AddCommand(setPolicyTemplate());
  c->AddCommand(stopWorkspacesCmd());
  c->AddCommand(watchBuildLogCommand());
  // One builder supplies two separate children, chosen by its argument.
  c->AddCommand(workspaceFromConfigCmd(false));
  c->AddCommand(workspaceFromConfigCmd(true));
  c->AddCommand(bootstrapCmd());
  return c;
}

std::unique_ptr<platform::cli::Command> envsCmd() {
  auto c = workspacesCmd();
  c->Use = "envs";
  // The new tree arrives with the alias "ws"; left in place, both groups would answer to it under
  // a common parent.
  c->Aliases.clear();
  c->Deprecated = "use \"workspaces\" instead";
  return c;
}

}  // namespace jovix::cmd
