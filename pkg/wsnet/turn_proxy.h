// TURN through the deployment: a dialer that carries each TCP connection the
// WebRTC stack opens to a TURN server over a WebSocket to the deployment's
// TURN relay, and the pseudo ICE server that stands for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/url/url.h"
#include "platform/webrtc/config.h"

namespace jovix::wsnet {

// User name and credential of the pseudo TURN server; servers with this user
// name are never checked by the agent.
inline constexpr std::string_view kTURNProxyMarker = "~proxyturnmarker~";

// turn:127.0.0.1:3478?transport=tcp with the marker as user and credential.
// Nothing listens there: the proxy dialer sends every TCP dial to the relay.
platform::webrtc::IceServer TURNProxyICECandidate();

class turnProxyDialer {
 public:
  turnProxyDialer(platform::url::URL baseURL, std::string token)
      : baseURL_(std::move(baseURL)), token_(std::move(token)) {}

  // Opens the relay WebSocket, whatever address was asked for; bounded by
  // 15 s and by ctx.
  Result<std::unique_ptr<platform::webrtc::ByteStream>> Dial(const Context& ctx,
                                                             const std::string& host,
                                                             uint16_t port) const;
  // Dial as the peer connection's TCP dialer.
  platform::webrtc::TcpDialer AsTcpDialer() const;

  const platform::url::URL& baseURL() const { return baseURL_; }
  // {"baseURL": "...", "token": "********"} for log fields.
  Result<std::string> MarshalJSON() const;

 private:
  platform::url::URL baseURL_;
  std::string token_;
};

}  // namespace jovix::wsnet
