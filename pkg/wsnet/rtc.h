// What both ends of the peer-to-peer link share about their WebRTC peer
// connections: the settings with the single-server rule, the relay of local
// candidates into the signalling, the waits for an open connection or data
// channel, and the label of the ICE path in use.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/wsnet/turn_proxy.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/webrtc/config.h"
#include "platform/webrtc/data_channel.h"
#include "platform/webrtc/peer_connection.h"

namespace jovix::wsnet {

// Writes one whole signalling message; may be called from several threads.
using SignalWriter = std::function<Error(std::string_view message)>;

// The settings newPeerConnection uses: UDP over IPv4 and policy "all",
// except for a lone server with a lone ICE URL, where a credential and a TCP
// transport switch gathering to TCP, and a turn or turns scheme makes the
// connection relay only.
platform::webrtc::Config peerConnectionConfig(
    const std::vector<platform::webrtc::IceServer>& servers, const turnProxyDialer* proxy);

Result<std::shared_ptr<platform::webrtc::PeerConnection>> newPeerConnection(
    const std::vector<platform::webrtc::IceServer>& servers,
    const turnProxyDialer* proxy = nullptr);

// Installs the local-candidate handler: candidates wait in a queue until the
// returned flush writes them in order; later ones are written at once.
// Failed writes are dropped.
std::function<void()> proxyICECandidates(platform::webrtc::PeerConnection& pc, SignalWriter writer);

// Waits until the state is connected: bounded by ctx's deadline, else 15 s.
// Replaces the connection's state handler.
Error waitForConnectionOpen(const Context& ctx, platform::webrtc::PeerConnection& pc);
// Waits until the channel is open (15 s at most); "channel closed" when it
// is closing or closed.
Error waitForDataChannelOpen(const Context& ctx, platform::webrtc::DataChannel& dc);

// "turn" when the selected pair's local candidate is a relay, else "stun".
Result<std::string> iceProto(const Context& ctx, platform::webrtc::PeerConnection& pc);

// The signalling message that carries one local candidate.
std::string candidateMessage(std::string_view candidate);

}  // namespace jovix::wsnet
