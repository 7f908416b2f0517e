// The agent end of the peer-to-peer link: one WebSocket to the deployment's
// broker (reconnected when it drops) carrying a yamux session, whose every
// stream is the signalling of one client. Each client's offer is answered
// with a peer connection; its control channel echoes pings and every proxy
// channel is dialled inside the workspace and copied both ways.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "slog/logger.h"

namespace jovix::wsnet {

// The wait between reconnection attempts.
extern std::atomic<std::chrono::milliseconds> connectionRetryInterval;

class listener {
 public:
  struct State;
  explicit listener(std::shared_ptr<State> s) : s_(std::move(s)) {}
  // Closes (when not done yet) and joins every task of the listener.
  ~listener();
  listener(const listener&) = delete;
  listener& operator=(const listener&) = delete;

  // Closes every peer connection and the broker WebSocket; "already closed"
  // the second time.
  Error Close();
  // A listener has no address of its own.
  std::nullptr_t Addr() const { return nullptr; }

 private:
  std::shared_ptr<State> s_;
};

// Connects to the broker once; a failure (an HTTPError for a refused
// upgrade) is returned and nothing keeps running. Later failures are logged
// and retried every connectionRetryInterval until ctx ends.
Result<std::unique_ptr<listener>> Listen(const Context& ctx, std::string brokerURL,
                                         std::string turnProxyAuthToken, slog::Logger log);

}  // namespace jovix::wsnet
