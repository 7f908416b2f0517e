// The tunnel command: forwards a port inside a running workspace to a local
// TCP or UDP port or to standard input and output, over a peer connection
// brokered by the deployment. A stopped workspace gets an error, or, on its
// SSH port, a one-shot SSH answer that shows that error to the ssh client.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/command.h"
#include "platform/errors/errors.h"
#include "platform/webrtc/config.h"
#include "service/cli/cmd/factory.h"
#include "service/cli/cmd/tunnel_conn.h"

namespace jovix::legacy {
class Client;
}

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> tunnelCmd(const FactoryMaker& mk = defaultFactory);

// The ports as typed; localPort may be "stdio".
struct TunnelOptions {
  std::string workspace;
  std::string remotePort;
  std::string localPort;
  bool udp = false;
  bool verbose = false;  // the root's --verbose: debug logging
};
// The tunnel runs under a context of its own, not the command's.
Error runTunnel(const Context& commandCtx, const TunnelOptions& o, const Factory& f,
                const IOStreams& io);

// A port argument: a decimal unsigned 16-bit number.
Result<uint16_t> parsePortArg(std::string_view s);

// The deployment's ICE servers; with JOVIX_FORCE_STUN set (non-empty) only
// those with a "stun:" URL, each whole.
Result<std::vector<platform::webrtc::IceServer>> getICEServers(const Context& ctx,
                                                               const legacy::Client& client);
std::vector<platform::webrtc::IceServer> stunOnly(
    const std::vector<platform::webrtc::IceServer>& servers);

// A one-shot SSH server over conn: any client is let in, its first channel
// gets message, then the connection is closed.
Error discardSSHConnection(stdioConn& conn, const std::string& privateKey,
                           const std::string& message);

}  // namespace jovix::cmd
