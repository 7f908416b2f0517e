// The client end of a peer connection to a workspace's agent: it opens the
// broker WebSocket, offers a peer connection, negotiates it over the broker,
// and then opens stream connections to addresses inside the workspace,
// pings the agent and reports the ICE path in use.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pkg/wsnet/conn.h"
#include "pkg/wsnet/signal.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/url/url.h"
#include "platform/webrtc/config.h"
#include "platform/webrtc/data_channel.h"
#include "platform/webrtc/peer_connection.h"
#include "platform/websocket/websocket.h"
#include "slog/slog.h"

namespace jovix::wsnet {

// Ping's failures when the control channel is gone: it had already closed
// ("connection closed"), or it ended while the ping waited ("EOF").
extern const Error ErrConnectionClosed;
extern const Error ErrEOF;

struct DialOptions {
  // Where the dialer logs; none writes nothing.
  std::optional<slog::Logger> Log;
  // The peer connection's servers, sent to the agent as "servers".
  std::vector<platform::webrtc::IceServer> ICEServers;
  // Sent by this side's TURN proxy dialer as "Session-Token".
  std::string TURNProxyAuthToken;
  // Sent to the agent as "turn_proxy_url".
  std::optional<platform::url::URL> TURNRemoteProxyURL;
  // The deployment that this side's TURN connections go through, if any.
  std::optional<platform::url::URL> TURNLocalProxyURL;

  // The log form: the token and the ICE credentials masked.
  Result<std::string> MarshalJSON() const;
};

// The type of the selected pair's local candidate ("host", "srflx",
// "prflx", "relay").
struct CandidatePair {
  std::string LocalType;
};

// A failed dial with the peer connection's ICE servers and state:
// "<err> (ice: [<urls>], rtc: <state>)".
class wrapError : public platform::errors::Payload {
 public:
  wrapError(Error err, std::vector<platform::webrtc::IceServer> iceServers,
            platform::webrtc::State rtc)
      : err_(std::move(err)), iceServers_(std::move(iceServers)), rtc_(rtc) {}
  std::string text() const override;
  Error cause() const override { return err_; }

 private:
  Error err_;
  std::vector<platform::webrtc::IceServer> iceServers_;
  platform::webrtc::State rtc_;
};

class Dialer {
 public:
  ~Dialer();
  Dialer(const Dialer&) = delete;
  Dialer& operator=(const Dialer&) = delete;

  // A stream to network:address as the agent dials it; "udp" gets an
  // unordered channel. The agent must answer within 5 s.
  Result<std::unique_ptr<dataChannelConn>> DialContext(const Context& ctx, std::string_view network,
                                                       std::string_view address);
  // One exchange on the control channel, 15 s at most; one at a time.
  Error Ping(const Context& ctx);
  // The selected candidate pair; none while none is selected.
  Result<std::optional<CandidatePair>> Candidates(const Context& ctx);
  // Closes every channel and the peer connection.
  Error Close();
  // Stream connections opened and not yet closed.
  int ActiveConnections();
  // Channels the dialer would close with the connection (the control channel
  // among them): only those still open, plus closed ones not yet let go.
  size_t TrackedChannels();

  struct Closers;

 private:
  friend Result<std::unique_ptr<Dialer>> Dial(const Context&, platform::websocket::NetConn,
                                              std::optional<DialOptions>);
  Dialer() = default;
  Error negotiate(const Context& ctx);

  slog::Logger log_;
  struct Signal;
  std::shared_ptr<Signal> conn_;
  std::shared_ptr<platform::webrtc::DataChannel> ctrl_;
  std::shared_ptr<platform::webrtc::PeerConnection> rtc_;
  std::shared_ptr<Closers> closers_;
  std::mutex pingMut_;
};

// Negotiates a peer connection over an open signalling stream. The stream
// is closed once the connection is up, or after 15 s.
Result<std::unique_ptr<Dialer>> Dial(const Context& ctx, platform::websocket::NetConn conn,
                                     std::optional<DialOptions> options = std::nullopt);

// Opens the broker WebSocket and runs Dial over it. A refused upgrade is the
// API client's HTTPError.
Result<std::unique_ptr<Dialer>> DialWebsocket(
    const Context& ctx, std::string_view brokerURL,
    std::optional<DialOptions> options = std::nullopt,
    std::optional<platform::websocket::DialOptions> wsOptions = std::nullopt);

}  // namespace jovix::wsnet
