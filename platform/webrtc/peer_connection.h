// A WebRTC peer connection carrying data channels only. Offer/answer and
// candidates travel as text through the caller's signalling; callbacks run on
// a thread of the connection's own (never on a library thread), one at a time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/webrtc/config.h"
#include "platform/webrtc/data_channel.h"
#include "platform/webrtc/factory.h"

namespace jovix::platform::webrtc {

enum class State { kNew, kConnecting, kConnected, kDisconnected, kFailed, kClosed };
const char* StateName(State s);

enum class IceState { kNew, kChecking, kConnected, kCompleted, kDisconnected, kFailed, kClosed };
enum class DtlsState { kNew, kConnecting, kConnected, kClosed, kFailed };
// The connection's state from its ICE and DTLS transport states.
State DeriveState(IceState ice, DtlsState dtls);

// Turns the DTLS client role of an answer into the server role, when the
// offer left the choice to the answerer in every section.
void TakeDtlsServerRole(std::string_view offer, std::string& answer);

// The JSON form {"type","sdp"} that signalling carries.
struct SessionDescription {
  std::string type;  // "offer" or "answer"
  std::string sdp;
  bool operator==(const SessionDescription&) const = default;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Type", "type", &SessionDescription::type),
                        json::Field("SDP", "sdp", &SessionDescription::sdp));
  }
};

class PeerConnection {
 public:
  static Result<std::unique_ptr<PeerConnection>> Create(std::shared_ptr<Factory> factory,
                                                        Config config);
  // Closes the connection and its channels. Must not run inside one of this
  // connection's own callbacks.
  ~PeerConnection();
  PeerConnection(const PeerConnection&) = delete;
  PeerConnection& operator=(const PeerConnection&) = delete;

  const Config& GetConfig() const;

  // Handlers; install them before the description that would trigger them.
  void OnLocalCandidate(std::function<void(const std::string& candidate)> fn);
  void OnStateChange(std::function<void(State)> fn);
  void OnDataChannel(std::function<void(std::shared_ptr<DataChannel>)> fn);

  Result<SessionDescription> CreateOffer(const Context& ctx);
  Result<SessionDescription> CreateAnswer(const Context& ctx);
  Error SetLocalDescription(const Context& ctx, const SessionDescription& desc);
  Error SetRemoteDescription(const Context& ctx, const SessionDescription& desc);
  std::optional<SessionDescription> LocalDescription() const;
  std::optional<SessionDescription> RemoteDescription() const;

  // Adds one remote candidate given as its text ("candidate:..."); held until
  // the remote description is set.
  Error AddRemoteCandidate(const std::string& candidate);

  // Blocks until the OnLocalCandidate handler has returned for a first
  // candidate, or gathering has ended without one, or ctx ends (false).
  bool WaitLocalCandidate(const Context& ctx);

  State GetState() const;
  // Blocks until the state is connected, or fails with the context's error or
  // an error naming the final state when it becomes failed or closed.
  Error WaitConnected(const Context& ctx);

  // The type of the selected pair's local candidate ("host", "srflx",
  // "prflx", "relay"); empty when no pair is selected yet.
  Result<std::string> SelectedLocalCandidateType(const Context& ctx);

  Result<std::shared_ptr<DataChannel>> CreateDataChannel(const std::string& label,
                                                         const ChannelOptions& opts);

  void Close();

  struct Impl;

 private:
  explicit PeerConnection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace jovix::platform::webrtc
