// The sync command: copies one local file into a workspace, or keeps a
// workspace folder a one-way copy of a local folder, restarting the engine
// whenever it reports being overloaded.
#pragma once

#include <memory>
#include <string>

#include "platform/cli/command.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> syncCmd(const FactoryMaker& mk = defaultFactory);

struct SyncOptions {
  std::string local;
  std::string remote;  // <workspace name>:<remote directory>
  bool init = false;
};
Error runSync(const Context& ctx, const SyncOptions& o, const Factory& f, const IOStreams& io);

// The protocol-version text of the local rsync; ends the process with
// status 1 when it cannot be had.
std::string rsyncVersion();

}  // namespace jovix::cmd
