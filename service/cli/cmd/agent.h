// The hidden agent command group: `agent start` runs inside a workspace and
// serves the peer connections that workstations open through the broker.
#pragma once

#include <memory>
#include <string>

#include "platform/cli/command.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> agentCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> startCmd(const FactoryMaker& mk = defaultFactory);

struct AgentStartOptions {
  std::string token;  // empty: JOVIX_AGENT_TOKEN
  std::string logFile;
};
// Serves until the program is asked to stop; the URL is JOVIX_AGENT_URL or
// the factory's.
Error runAgentStart(const Context& ctx, const AgentStartOptions& o, const Factory& f,
                    const IOStreams& io);

}  // namespace jovix::cmd
