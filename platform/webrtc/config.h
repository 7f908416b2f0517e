// The settings a peer connection is built from: ICE servers, transport policy,
// which networks to gather on, ICE timing, and an optional dialer that carries
// every TCP connection to a TURN server over a byte stream of the caller's.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::webrtc {

enum class CredentialType { kPassword = 0, kOAuth = 1 };

// One ICE server record. Records are carried unchanged through signalling;
// an OAuth credential has no local use and is dropped when the connection is
// configured.
struct IceServer {
  std::vector<std::string> urls;
  std::string username;
  std::optional<std::string> credential;
  CredentialType credential_type = CredentialType::kPassword;

  bool operator==(const IceServer&) const = default;
};

enum class TransportPolicy { kAll, kRelay };

enum class NetworkMode {
  kUdp4,  // UDP over IPv4 only
  kTcp,   // TCP over IPv4 and IPv6, no UDP
};

// A bidirectional byte stream; Read returns 0 at the end of the stream.
// Close may be called from any thread and unblocks a pending Read or Write.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  virtual Result<size_t> Read(std::span<char> buf) = 0;
  virtual Error Write(std::span<const char> data) = 0;
  virtual void Close() = 0;
};

// Opens the stream that stands for a TCP connection to host:port (a TURN
// server). Called on a thread of this module's own; it may block until ctx
// ends. The stream must allow Read, Write and Close from different threads.
using TcpDialer = std::function<Result<std::unique_ptr<ByteStream>>(
    const Context& ctx, const std::string& host, uint16_t port)>;

struct Config {
  std::vector<IceServer> ice_servers;
  TransportPolicy policy = TransportPolicy::kAll;
  NetworkMode network = NetworkMode::kUdp4;
  std::chrono::milliseconds disconnected_timeout{5000};
  std::chrono::milliseconds failed_timeout{25000};
  std::chrono::milliseconds keepalive_interval{2000};
  TcpDialer tcp_dialer;  // empty: the library's own TCP sockets
};

}  // namespace jovix::platform::webrtc
