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
#include "platform/json/record.h"

namespace jovix::platform::webrtc {

enum class CredentialType { kPassword = 0, kOAuth = 1 };

// One ICE server record. Records are carried unchanged through signalling,
// so the credential is kept as the JSON value it came as (any kind); only a
// text credential of the password type reaches the library.
struct IceServer {
  json::List<std::string> urls;
  std::string username;
  json::RawMessage credential;  // empty when absent
  CredentialType credential_type = CredentialType::kPassword;

  // A record with a text credential.
  static IceServer Password(std::vector<std::string> urls, std::string username,
                            std::string_view password);
  // The credential when it is a JSON text.
  std::optional<std::string> CredentialText() const;

  bool operator==(const IceServer&) const = default;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("URLs", "urls", &IceServer::urls),
        json::Field("Username", "username", &IceServer::username).OmitEmpty(),
        json::Field("Credential", "credential", &IceServer::credential).OmitEmpty(),
        json::Field("CredentialType", "credentialType", &IceServer::credential_type).OmitEmpty());
  }
};

}  // namespace jovix::platform::webrtc

namespace jovix::platform::json {

// Written as its number (0 password, 1 OAuth); read from the number or from
// the names "password" and "oauth".
template <>
struct Codec<webrtc::CredentialType> {
  static std::string_view Name() { return "ICECredentialType"; }
  static void Write(Writer& w, webrtc::CredentialType t) { w.Int(static_cast<int>(t)); }
  static bool Empty(webrtc::CredentialType t) { return t == webrtc::CredentialType::kPassword; }
  static Error Read(const Value& v, webrtc::CredentialType& t, DecodeContext& ctx);
};

}  // namespace jovix::platform::json

namespace jovix::platform::webrtc {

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
