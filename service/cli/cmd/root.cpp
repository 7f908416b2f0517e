/*
 * Builds the command tree and defines the package-wide values that commands read. Make() creates
 * the root, moves the sub-commands into it and then adds the persistent flags; running the tree is
 * left to the caller. Parsing --verbose writes straight into the global, so command code reads
 * that variable and needs no flag lookup.
 */
#include "service/cli/cmd/root.h"

#include <unistd.h>

#include <vector>

#include "platform/term/term.h"
#include "service/cli/cmd/agent.h"
#include "service/cli/cmd/configssh.h"
#include "service/cli/cmd/bootstrap.h"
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
std::vector<std::unique_ptr<Command>> subCommands(Command& root) {
  // This order is also the order of root.Commands(), and the tests address some entries by
  // position.
  std::vector<std::unique_ptr<Command>> cmds;
  cmds.push_back(bootstrapCmd());
  cmds.push_back(agentCmd());
  cmds.push_back(completionCmd());
  cmds.push_back(configSSHCmd());
  cmds.push_back(envsCmd());
  // The root is passed by reference; it lives on the heap, so its address stays the same when
  // Make() hands the pointer to its caller.
  cmds.push_back(genDocsCmd(root));
  cmds.push_back(imgsCmd());
  cmds.push_back(loginCmd());
  cmds.push_back(logoutCmd());
  cmds.push_back(providersCmd());
  cmds.push_back(resourceCmd());
  cmds.push_back(satellitesCmd());
  cmds.push_back(sshCmd());
  cmds.push_back(syncCmd());
  cmds.push_back(tagsCmd());
  cmds.push_back(tokensCmd());
  cmds.push_back(tunnelCmd());
  cmds.push_back(updateCmd());
  cmds.push_back(urlCmd());
  cmds.push_back(usersCmd());
  cmds.push_back(workspacesCmd());
  return cmds;
}

}  // namespace

std::unique_ptr<Command> Make() {
  auto root = std::make_unique<Command>();
  root->Use = "jovix";
  root->Short = "jovix provides a CLI for working with an existing Jovix installation";
  // The entry prints failures itself, once, as CLI messages.
  root->SilenceErrors = true;
  root->SilenceUsage = true;
  root->DisableAutoGenTag = true;

  for (auto& c : subCommands(*root)) root->AddCommand(std::move(c));

  // When no URL can be read, the flag's default becomes the empty string and the tree is still
  // built.
  auto urlDefault = readConfigVariable(nullptr, "", "JOVIX_URL", &config::URL);
  platform::cli::FlagSet& flags = root->PersistentFlags();
  flags.Bool(&verbose, "verbose", "v", false, "show verbose output");
  // These two flags are bound to no variable here, unlike verbose above.
  flags.String(nullptr, "jovix-token", "", "", "API authentication token.");
  flags.String(nullptr, "jovix-url", "", urlDefault ? *urlDefault : "",
               "access url of the Jovix deployment.");
  return root;
}

}  // namespace jovix::cmd
