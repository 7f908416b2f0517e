// The hidden bootstrap command, run inside a workspace: unpacks the
// workspace binaries archive and then starts and watches the workspace's
// daemons until one of them fails.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/xio/xio.h"
#include "platform/cli/command.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/sync/channel.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> bootstrapCmd(const FactoryMaker& mk = defaultFactory);

struct BootstrapOptions {
  std::string dir;
  bool assetsOnly = false;
  bool skipSSH = false;
  bool verbose = false;  // the root's --verbose: report the archive's progress
};
Error runBootstrap(const Context& ctx, const BootstrapOptions& o, const Factory& f,
                   const IOStreams& io);

// Runs program with args under ctx (killed when ctx ends) and collects its
// output and error stream together. A start failure, a non-zero exit or a
// kill is sent on errs as the error message "Launch <label>".
void launchDaemon(const Context& ctx, const std::string& label,
                  platform::sync::Channel<Error>& errs, const std::string& program,
                  const std::vector<std::string>& args);

// Prints the archive's progress every 2 s until ctx ends.
void reportProgress(const Context& ctx, const xio::CountReader& r,
                    xio::CountReader::Clock::time_point start, int64_t total);

// The progress line of one snapshot; total is -1 when unknown.
std::string progressLine(const xio::CountProgress& p, int64_t total);

}  // namespace jovix::cmd
