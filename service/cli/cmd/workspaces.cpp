/*
 * Assembles the workspaces command from its sub-command builders, passing each the same factory
 * maker, and derives the envs command from a second tree.
 */
#include "service/cli/cmd/workspaces.h"

#include "service/cli/cmd/bootstrap.h"
#include "service/cli/cmd/workspaces_ping.h"
#include "service/cli/cmd/workspaces_template.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> workspacesCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "workspaces";
  c->Short = "Interact with Jovix workspaces";
  c->Long = "Perform operations on the Jovix workspaces owned by the active user.";
  c->Aliases = {"ws"};
  c->AddCommand(createWorkspaceCmd(mk));
  c->AddCommand(editWorkspaceCmd(mk));
  c->AddCommand(lsWorkspacesCommand(mk));
  c->AddCommand(pingWorkspaceCommand(mk));
  c->AddCommand(rebuildWorkspaceCommand(mk));
  c->AddCommand(rmWorkspacesCmd(mk));
  c->AddCommand(setPolicyTemplate(mk));
  c->AddCommand(stopWorkspacesCmd(mk));
  c->AddCommand(watchBuildLogCommand(mk));
  // One builder gives two separate commands, told apart by its first argument.
  c->AddCommand(workspaceFromConfigCmd(false, mk));
  c->AddCommand(workspaceFromConfigCmd(true, mk));
  c->AddCommand(bootstrapCmd(mk));
  return c;
}

std::unique_ptr<platform::cli::Command> envsCmd(const FactoryMaker& mk) {
  // This tree is newly built, so the changes below do not touch workspaces. Without clearing the
  // aliases, both groups would claim "ws".
  auto c = workspacesCmd(mk);
  c->Use = "envs";
  c->Aliases.clear();
  c->Deprecated = "use \"workspaces\" instead";
  return c;
}

}  // namespace jovix::cmd
