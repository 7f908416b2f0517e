// workspaces ping: measures the peer-to-peer link to one of the user's
// workspaces, once a second, after telling how the link was made.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/cli/command.h"
#include "platform/errors/errors.h"
#include "platform/webrtc/config.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> pingWorkspaceCommand(
    const FactoryMaker& mk = defaultFactory);

struct WorkspacesPingOptions {
  std::string workspace;
  std::vector<std::string> schemes;
  int64_t count = 0;  // 0: until interrupted
};
// With a count, the program ends after the last reply.
Error runWorkspacesPing(const Context& ctx, const WorkspacesPingOptions& o, const Factory& f,
                        const IOStreams& io);

// The servers all of whose URLs have one of the schemes ("stun", "stuns",
// "turn", "turns"); a server without URLs is kept. A URL that does not parse
// is "parse url %q: %w".
Result<std::vector<platform::webrtc::IceServer>> selectICEServers(
    const std::vector<platform::webrtc::IceServer>& servers, const std::set<std::string>& schemes);

}  // namespace jovix::cmd
