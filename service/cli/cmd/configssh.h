// The config-ssh command: writes a generated block of OpenSSH Host entries,
// one per workspace that allows SSH, into the user's ssh configuration (or
// removes it again), and the private key file the entries name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cli/command.h"
#include "service/cli/cmd/factory.h"
#include "service/cli/jovixutil/providers.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> configSSHCmd(const FactoryMaker& mk = defaultFactory);

struct ConfigSSHOptions {
  std::string filepath;  // a leading "~" stands for the home folder
  std::vector<std::string> options;
  bool remove = false;
};
Error runConfigSSH(const Context& ctx, const ConfigSSHOptions& o, const Factory& f,
                   const IOStreams& io);

// The lines that open and close the generated block.
inline constexpr std::string_view kStartMarker = "# ------------START-JOVIX-ENTERPRISE-----------";
inline constexpr std::string_view kEndMarker = "# ------------END-JOVIX-ENTERPRISE------------";

// The text without the generated block, and whether one was found.
std::pair<std::string, bool> removeOldConfig(const std::string& text);

// The whole generated block: markers, banner and one entry per workspace
// (sorted by name) whose provider allows SSH.
std::string makeNewConfigs(const std::string& bin,
                           const std::vector<jovixutil::WorkspaceWithWorkspaceProvider>& workspaces,
                           const std::string& keyPath, const std::vector<std::string>& options);

// One Host entry.
std::string makeSSHConfig(const std::string& bin, const std::string& workspaceName,
                          const std::string& keyPath, const std::vector<std::string>& options);

}  // namespace jovix::cmd
