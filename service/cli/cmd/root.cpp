#include "service/cli/cmd/root.h"

#include <unistd.h>

#include <vector>

#include "platform/term/term.h"
#include "service/cli/cmd/agent.h"
#include "service/cli/cmd/bootstrap.h"
#include "service/cli/cmd/configssh.h"
#include "service/cli/cmd/images.h"
#include "service/cli/cmd/login.h"
#include "service/cli/cmd/providers.h"
#include "service/cli/cmd/resources.h"
#include "service/cli/cmd/satellites.h"
#include "service/cli/cmd/session.h"
#include "service/cli/cmd/ssh.h"
#include "service/cli/cmd/sync.h"
#include "service/cli/cmd/tokens.h"
#include "service/cli/cmd/tunnel.h"
#include "service/cli/cmd/update.h"
#include "service/cli/cmd/urls.h"
#include "service/cli/cmd/users.h"
#include "service/cli/cmd/workspaces.h"
#include "service/cli/config/config.h"

namespace jovix::cmd {

const bool showInteractiveOutput = platform::term::IsTerminal(STDOUT_FILENO);
bool verbose = false;

namespace {

// The sub-commands in registration order. A new command adds its
// constructor call at its place in this list.
std::vector<std::unique_ptr<Command>> subCommands(Command& root, const FactoryMaker& mk) {
  std::vector<std::unique_ptr<Command>> cmds;
  cmds.push_back(bootstrapCmd(mk));
  cmds.push_back(agentCmd(mk));
  cmds.push_back(completionCmd());
  cmds.push_back(configSSHCmd(mk));
  cmds.push_back(envsCmd(mk));
  cmds.push_back(genDocsCmd(root));
  cmds.push_back(imgsCmd(mk));
  cmds.push_back(loginCmd(mk));
  cmds.push_back(logoutCmd(mk));
  cmds.push_back(providersCmd(mk));
  cmds.push_back(resourceCmd(mk));
  cmds.push_back(satellitesCmd(mk));
  cmds.push_back(sshCmd(mk));
  cmds.push_back(syncCmd(mk));
  cmds.push_back(tagsCmd(mk));
  cmds.push_back(tokensCmd(mk));
  cmds.push_back(tunnelCmd(mk));
  cmds.push_back(updateCmd(mk));
  cmds.push_back(urlCmd(mk));
  cmds.push_back(usersCmd(mk));
  cmds.push_back(workspacesCmd(mk));
  return cmds;
}

}  // namespace

std::unique_ptr<Command> Make(const FactoryMaker& mk) {
  auto root = std::make_unique<Command>();
  root->Use = "jovix";
  root->Short = "jovix provides a CLI for working with an existing Jovix installation";
  // The entry prints failures itself, once, as CLI messages.
  root->SilenceErrors = true;
  root->SilenceUsage = true;
  root->DisableAutoGenTag = true;

  for (auto& c : subCommands(*root, mk)) root->AddCommand(std::move(c));

  auto urlDefault = readConfigVariable(nullptr, "", "JOVIX_URL", &config::URL);
  platform::cli::FlagSet& flags = root->PersistentFlags();
  flags.Bool(&verbose, "verbose", "v", false, "show verbose output");
  flags.String(nullptr, "jovix-token", "", "", "API authentication token.");
  flags.String(nullptr, "jovix-url", "", urlDefault.ok() ? *urlDefault : "",
               "access url of the Jovix deployment.");
  return root;
}

}  // namespace jovix::cmd
