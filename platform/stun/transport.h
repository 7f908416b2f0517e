// The connections a STUN/TURN client talks over: UDP (one message per
// datagram, retransmitted by the client), TCP and TLS (messages delimited by
// the length in their header) and DTLS (one message per record).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::stun {

using Clock = std::chrono::steady_clock;

// What Receive reports when nothing arrived before its deadline.
extern const Error ErrReceiveTimeout;

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends one whole message.
  virtual Error Send(const Context& ctx, std::span<const uint8_t> msg) = 0;
  // The next whole message, waiting at most until `until`.
  virtual Result<std::vector<uint8_t>> Receive(const Context& ctx, Clock::time_point until) = 0;
  // True for TCP and TLS, where nothing is retransmitted.
  virtual bool Reliable() const = 0;
  // "udp", "tcp", "tls" or "dtls".
  virtual std::string Network() const = 0;
  // The server's address, "ip:port".
  virtual std::string Remote() const = 0;
};

struct TLSOptions {
  // Skip certificate and host checks (for self-signed test servers).
  bool InsecureSkipVerify = false;
};

// Opening a connection (resolution, connect and handshake) is bounded by this
// unless the context ends sooner.
inline constexpr std::chrono::seconds kDialTimeout{10};

// A UDP socket on IPv4 bound to any address; it sends to host:port and only
// takes datagrams that come from there.
Result<std::unique_ptr<Transport>> DialUDP(const Context& ctx, const std::string& host,
                                           uint16_t port);
Result<std::unique_ptr<Transport>> DialTCP(const Context& ctx, const std::string& host,
                                           uint16_t port);
// TLS over TCP; verifies the server's certificate and host name (SNI for
// names) against the system's trust store unless told to skip.
Result<std::unique_ptr<Transport>> DialTLS(const Context& ctx, const std::string& host,
                                           uint16_t port, TLSOptions opts = {});
Result<std::unique_ptr<Transport>> DialDTLS(const Context& ctx, const std::string& host,
                                            uint16_t port, TLSOptions opts = {});

}  // namespace jovix::platform::stun
