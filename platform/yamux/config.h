// The settings of a yamux session; the defaults are the agent's.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace jovix::platform::yamux {

struct Config {
  // Streams opened by the peer and not yet accepted; more are reset.
  size_t AcceptBacklog = 256;
  bool EnableKeepAlive = true;
  std::chrono::milliseconds KeepAliveInterval = std::chrono::seconds(30);
  // Bound on writing one frame to the connection, and on a ping's answer.
  std::chrono::milliseconds ConnectionWriteTimeout = std::chrono::seconds(10);
  // How much unread data one stream may hold.
  uint32_t MaxStreamWindowSize = 256 * 1024;
  // After our FIN, how long the peer has to send its own before the stream
  // is reset; 0 waits forever.
  std::chrono::milliseconds StreamCloseTimeout = std::chrono::minutes(5);
};

}  // namespace jovix::platform::yamux
