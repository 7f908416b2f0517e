// Receive-side flow control for the library's SCTP transport. Every message
// is handed to a channel's queue at once; the bytes waiting there, across the
// factory's channels, close the window that our SACKs advertise, so a peer's
// sender stops (probing with one packet now and then) instead of our memory
// growing, and the network thread never has to wait for a reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "media/sctp/dcsctp_transport.h"
#include "net/dcsctp/public/dcsctp_socket_factory.h"
#include "platform/webrtc/internal/lib.h"

namespace jovix::platform::webrtc::internal {

// Bytes received and not yet read by the application. It also bounds what a
// sender keeps in flight: 2 MiB is 100 MB/s at a 20 ms round trip, and more
// only queued up in socket buffers (with 4 MiB a two-way echo at 20 ms stalled).
inline constexpr uint32_t kReceiveWindowBytes = 2 << 20;
// The window never closes below one full DATA chunk: this library's own
// sender, told 0 with nothing in flight, still sends a probe packet and then
// counts its window below zero, which wraps around as well.
inline constexpr uint32_t kMinWindowBytes = 1176;

class FlowSocket;
class AckTimeout;

class ReceiveWindow : public std::enable_shared_from_this<ReceiveWindow> {
 public:
  ReceiveWindow(rtc::Thread* network, uint32_t limit) : network_(network), limit_(limit) {}

  // A channel queued n received bytes.
  void Queued(size_t n) { queued_ += n; }
  // The application took n bytes; a window that had closed is announced
  // open again from the network thread.
  void Taken(size_t n);
  // The window to advertise now.
  uint32_t Open() const;

  // Network thread only.
  void Attach(FlowSocket* s) { sockets_.push_back(s); }
  void Detach(FlowSocket* s) { std::erase(sockets_, s); }
  void Advertised(uint32_t window) { advertised_ = window; }
  // What the transports still hold of a stream's outgoing messages.
  uint64_t Unsent(int stream_id) const;

 private:
  void SendUpdates();

  rtc::Thread* network_;
  const uint32_t limit_;
  std::atomic<size_t> queued_{0};
  std::atomic<uint32_t> advertised_{0xffffffff};
  std::atomic<bool> update_posted_{false};
  std::vector<FlowSocket*> sockets_;
};

// A dcsctp socket between the transport and the real one: it forwards every
// call and callback, and lowers the window of the SACKs it sends.
class FlowSocket : public dcsctp::DcSctpSocketInterface, public dcsctp::DcSctpSocketCallbacks {
 public:
  FlowSocket(std::shared_ptr<ReceiveWindow> window, absl::string_view log_prefix,
             dcsctp::DcSctpSocketCallbacks& outer, std::unique_ptr<dcsctp::PacketObserver> observer,
             const dcsctp::DcSctpOptions& options);
  ~FlowSocket() override;

  // Repeats the last SACK with the window open now.
  void SendWindowUpdate();
  // The window to advertise: what the queues leave open, but never closing
  // faster than data arrives. A sender may have the whole window before in
  // flight, and this library's sender counts a window below what it has in
  // flight as wrapped around to 4 GiB.
  uint32_t NextWindow();

  // dcsctp::DcSctpSocketInterface
  void ReceivePacket(rtc::ArrayView<const uint8_t> data) override;
  void HandleTimeout(dcsctp::TimeoutID id) override;
  void Connect() override { inner_->Connect(); }
  void RestoreFromState(const dcsctp::DcSctpSocketHandoverState& s) override {
    inner_->RestoreFromState(s);
  }
  void Shutdown() override { inner_->Shutdown(); }
  void Close() override { inner_->Close(); }
  dcsctp::SocketState state() const override { return inner_->state(); }
  const dcsctp::DcSctpOptions& options() const override { return inner_->options(); }
  void SetMaxMessageSize(size_t n) override { inner_->SetMaxMessageSize(n); }
  void SetStreamPriority(dcsctp::StreamID id, dcsctp::StreamPriority p) override {
    inner_->SetStreamPriority(id, p);
  }
  dcsctp::StreamPriority GetStreamPriority(dcsctp::StreamID id) const override {
    return inner_->GetStreamPriority(id);
  }
  dcsctp::SendStatus Send(dcsctp::DcSctpMessage m, const dcsctp::SendOptions& o) override {
    return inner_->Send(std::move(m), o);
  }
  dcsctp::ResetStreamsStatus ResetStreams(rtc::ArrayView<const dcsctp::StreamID> ids) override {
    return inner_->ResetStreams(ids);
  }
  size_t buffered_amount(dcsctp::StreamID id) const override { return inner_->buffered_amount(id); }
  size_t buffered_amount_low_threshold(dcsctp::StreamID id) const override {
    return inner_->buffered_amount_low_threshold(id);
  }
  void SetBufferedAmountLowThreshold(dcsctp::StreamID id, size_t n) override {
    inner_->SetBufferedAmountLowThreshold(id, n);
  }
  absl::optional<dcsctp::Metrics> GetMetrics() const override { return inner_->GetMetrics(); }
  dcsctp::HandoverReadinessStatus GetHandoverReadiness() const override {
    return inner_->GetHandoverReadiness();
  }
  absl::optional<dcsctp::DcSctpSocketHandoverState> GetHandoverStateAndClose() override {
    return inner_->GetHandoverStateAndClose();
  }

  // dcsctp::DcSctpSocketCallbacks
  void SendPacket(rtc::ArrayView<const uint8_t> data) override { (void)SendPacketWithStatus(data); }
  dcsctp::SendPacketStatus SendPacketWithStatus(rtc::ArrayView<const uint8_t> data) override;
  std::unique_ptr<dcsctp::Timeout> CreateTimeout(
      ::webrtc::TaskQueueBase::DelayPrecision p) override;
  std::unique_ptr<dcsctp::Timeout> CreateTimeout() override;
  dcsctp::TimeMs TimeMillis() override { return outer_.TimeMillis(); }
  uint32_t GetRandomInt(uint32_t low, uint32_t high) override {
    return outer_.GetRandomInt(low, high);
  }
  void OnMessageReceived(dcsctp::DcSctpMessage m) override {
    outer_.OnMessageReceived(std::move(m));
  }
  void OnError(dcsctp::ErrorKind e, absl::string_view m) override { outer_.OnError(e, m); }
  void OnAborted(dcsctp::ErrorKind e, absl::string_view m) override { outer_.OnAborted(e, m); }
  void OnConnected() override { outer_.OnConnected(); }
  void OnClosed() override { outer_.OnClosed(); }
  void OnConnectionRestarted() override { outer_.OnConnectionRestarted(); }
  void OnStreamsResetFailed(rtc::ArrayView<const dcsctp::StreamID> ids,
                            absl::string_view reason) override {
    outer_.OnStreamsResetFailed(ids, reason);
  }
  void OnStreamsResetPerformed(rtc::ArrayView<const dcsctp::StreamID> ids) override {
    outer_.OnStreamsResetPerformed(ids);
  }
  void OnIncomingStreamsReset(rtc::ArrayView<const dcsctp::StreamID> ids) override {
    outer_.OnIncomingStreamsReset(ids);
  }
  void OnBufferedAmountLow(dcsctp::StreamID id) override { outer_.OnBufferedAmountLow(id); }
  void OnTotalBufferedAmountLow() override { outer_.OnTotalBufferedAmountLow(); }
  void OnLifecycleMessageFullySent(dcsctp::LifecycleId id) override {
    outer_.OnLifecycleMessageFullySent(id);
  }
  void OnLifecycleMessageExpired(dcsctp::LifecycleId id, bool maybe_delivered) override {
    outer_.OnLifecycleMessageExpired(id, maybe_delivered);
  }
  void OnLifecycleMessageDelivered(dcsctp::LifecycleId id) override {
    outer_.OnLifecycleMessageDelivered(id);
  }
  void OnLifecycleEnd(dcsctp::LifecycleId id) override { outer_.OnLifecycleEnd(id); }

 private:
  friend class AckTimeout;

  std::shared_ptr<ReceiveWindow> window_;
  dcsctp::DcSctpSocketCallbacks& outer_;
  // The delayed-ack timers now running. This library bundles a pending SACK
  // into the first packet it sends and then skips every retransmission that
  // no longer fits beside it: a lost full-size chunk waits for as long as
  // the peer keeps a SACK pending (a peer probing our closed window does so
  // all the time). A pending SACK therefore goes out alone before any other
  // timer, the retransmission timer above all, is handled.
  std::vector<std::pair<AckTimeout*, dcsctp::TimeoutID>> ack_timers_;
  const dcsctp::DurationMs ack_delay_;
  std::optional<std::vector<uint8_t>> last_sack_;  // gap-free, for window updates
  std::optional<uint32_t> last_window_;
  size_t arrived_ = 0;  // DATA payload received since last_window_ was sent
  std::unique_ptr<dcsctp::DcSctpSocketInterface> inner_;
};

// Makes the factory's SCTP transports, each on a FlowSocket.
class FlowSctpFactory : public ::webrtc::SctpTransportFactoryInterface {
 public:
  FlowSctpFactory(rtc::Thread* network, std::shared_ptr<ReceiveWindow> window)
      : network_(network), window_(std::move(window)) {}
  std::unique_ptr<cricket::SctpTransportInternal> CreateSctpTransport(
      rtc::PacketTransportInternal* t) override;

 private:
  rtc::Thread* network_;
  std::shared_ptr<ReceiveWindow> window_;
};

}  // namespace jovix::platform::webrtc::internal
