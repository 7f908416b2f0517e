// The workspaces command group and its sub-commands, and the build-log
// display that several of them hand over to.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/jovixsdk/legacy/client.h"
#include "platform/cli/command.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

// A complete, independent tree on each call (fresh flag values).
std::unique_ptr<platform::cli::Command> workspacesCmd(const FactoryMaker& mk = defaultFactory);
// The same tree under the deprecated name "envs", without aliases.
std::unique_ptr<platform::cli::Command> envsCmd(const FactoryMaker& mk = defaultFactory);

std::unique_ptr<platform::cli::Command> lsWorkspacesCommand(
    const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> stopWorkspacesCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> rmWorkspacesCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> rebuildWorkspaceCommand(
    const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> watchBuildLogCommand(
    const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> createWorkspaceCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> editWorkspaceCmd(const FactoryMaker& mk = defaultFactory);

struct WorkspacesLsOptions {
  bool all = false;
  std::string user;
  std::string output;
  std::string provider;
};
Error runWorkspacesLs(const Context& ctx, const WorkspacesLsOptions& o, const Factory& f,
                      const IOStreams& io);

// stop and rm (rm asks first unless forced).
struct WorkspaceNamesOptions {
  std::vector<std::string> names;
  std::string user;
  bool force = false;
};
Error runWorkspacesStop(const Context& ctx, const WorkspaceNamesOptions& o, const Factory& f,
                        const IOStreams& io);
Error runWorkspacesRm(const Context& ctx, const WorkspaceNamesOptions& o, const Factory& f,
                      const IOStreams& io);

// rebuild and watch-build.
struct WorkspaceNameOptions {
  std::string name;
  std::string user;
  bool follow = false;
  bool force = false;
};
Error runWorkspacesRebuild(const Context& ctx, const WorkspaceNameOptions& o, const Factory& f,
                           const IOStreams& io);
Error runWorkspacesWatchBuild(const Context& ctx, const WorkspaceNameOptions& o, const Factory& f,
                              const IOStreams& io);

struct WorkspacesCreateOptions {
  std::string name;
  std::string org;
  std::string tag;
  float cpu = 0;
  float memory = 0;
  int64_t disk = 0;
  int64_t gpus = 0;
  std::string image;
  std::string provider;
  bool follow = false;
  bool containerBasedVM = false;
  bool enableAutostart = false;
  std::string user;
  platform::cli::Duration autoOff{0};
};
Error runWorkspacesCreate(const Context& ctx, const WorkspacesCreateOptions& o, const Factory& f,
                          const IOStreams& io);

struct WorkspacesEditOptions {
  std::string name;
  std::string org;
  std::string image;
  std::string tag;
  float cpu = 0;
  float memory = 0;
  int64_t disk = 0;
  int64_t gpus = 0;
  bool follow = false;
  std::string user;
  bool force = false;
  std::optional<platform::cli::Duration> autoOff;  // only when given
};
Error runWorkspacesEdit(const Context& ctx, const WorkspacesEditOptions& o, const Factory& f,
                        const IOStreams& io);

// The yes/no question before a running workspace is rebuilt; a refusal is
// the fatal "failed to confirm prompt".
Error confirmRebuild(const legacy::Workspace& ws);

// Follows a workspace's build log until it ends: spinner lines with marks on
// a console, plain lines otherwise. A build that reported an error fails.
Error trailBuildLogs(const Context& ctx, const legacy::Client& client,
                     std::string_view workspaceID);

}  // namespace jovix::cmd
