#include "platform/webrtc/internal/sctp_flow.h"

#include <algorithm>

#include "net/dcsctp/tx/outstanding_data.h"
#include "platform/webrtc/internal/sack_window.h"
#include "system_wrappers/include/clock.h"

namespace jovix::platform::webrtc::internal {

void ReceiveWindow::Taken(size_t n) {
  queued_ -= n;
  // A sender facing a closed window only probes now and then: tell it at
  // once when the reader has made room again.
  if (advertised_ >= limit_ / 4 || Open() < limit_ / 2) return;
  if (update_posted_.exchange(true)) return;
  network_->PostTask([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->SendUpdates();
  });
}

uint32_t ReceiveWindow::Open() const {
  size_t queued = queued_;
  uint32_t open = queued >= limit_ ? 0 : static_cast<uint32_t>(limit_ - queued);
  return std::max(open, kMinWindowBytes);
}

void ReceiveWindow::SendUpdates() {
  update_posted_ = false;
  for (FlowSocket* s : sockets_) s->SendWindowUpdate();
}

uint64_t ReceiveWindow::Unsent(int stream_id) const {
  uint64_t n = 0;
  for (const FlowSocket* s : sockets_)
    n += s->buffered_amount(dcsctp::StreamID(static_cast<uint16_t>(stream_id)));
  return n;
}

// Forwards to the transport's timeout and tells the socket which delayed-ack
// timers run. The library's delayed ack never lasts longer than
// delayed_ack_max_timeout, which lies below its least retransmission timeout.
class AckTimeout : public dcsctp::Timeout {
 public:
  AckTimeout(FlowSocket& socket, std::unique_ptr<dcsctp::Timeout> inner)
      : socket_(socket), inner_(std::move(inner)) {}
  ~AckTimeout() override { Forget(); }

  void Start(dcsctp::DurationMs duration, dcsctp::TimeoutID id) override {
    inner_->Start(duration, id);
    Forget();
    if (*duration <= *socket_.ack_delay_) socket_.ack_timers_.emplace_back(this, id);
  }
  void Stop() override {
    inner_->Stop();
    Forget();
  }
  // Takes the expiry off the transport's timer: the socket is told at once.
  void Expire() { Stop(); }

 private:
  void Forget() {
    std::erase_if(socket_.ack_timers_, [this](const auto& t) { return t.first == this; });
  }

  FlowSocket& socket_;
  std::unique_ptr<dcsctp::Timeout> inner_;
};

FlowSocket::FlowSocket(std::shared_ptr<ReceiveWindow> window, absl::string_view log_prefix,
                       dcsctp::DcSctpSocketCallbacks& outer,
                       std::unique_ptr<dcsctp::PacketObserver> observer,
                       const dcsctp::DcSctpOptions& options)
    : window_(std::move(window)), outer_(outer), ack_delay_(options.delayed_ack_max_timeout) {
  inner_ = dcsctp::DcSctpSocketFactory().Create(log_prefix, *this, std::move(observer), options);
  window_->Attach(this);
}

FlowSocket::~FlowSocket() {
  window_->Detach(this);
  inner_.reset();  // its last callbacks still find us whole
}

std::unique_ptr<dcsctp::Timeout> FlowSocket::CreateTimeout(
    ::webrtc::TaskQueueBase::DelayPrecision p) {
  return std::make_unique<AckTimeout>(*this, outer_.CreateTimeout(p));
}

std::unique_ptr<dcsctp::Timeout> FlowSocket::CreateTimeout() {
  return std::make_unique<AckTimeout>(*this, outer_.CreateTimeout());
}

void FlowSocket::HandleTimeout(dcsctp::TimeoutID id) {
  bool is_ack = std::erase_if(ack_timers_, [id](const auto& t) { return t.second == id; }) > 0;
  if (!is_ack && !ack_timers_.empty()) {
    auto [timeout, ack] = ack_timers_.front();
    timeout->Expire();
    inner_->HandleTimeout(ack);
  }
  inner_->HandleTimeout(id);
}

void FlowSocket::ReceivePacket(rtc::ArrayView<const uint8_t> data) {
  arrived_ += DataBytes(std::span<const uint8_t>(data.data(), data.size()));
  inner_->ReceivePacket(data);
}

uint32_t FlowSocket::NextWindow() {
  uint32_t w = window_->Open();
  if (last_window_) {
    uint32_t least =
        *last_window_ - static_cast<uint32_t>(std::min<size_t>(*last_window_, arrived_));
    w = std::max(w, least);
  }
  last_window_ = w;
  arrived_ = 0;
  window_->Advertised(w);
  return w;
}

dcsctp::SendPacketStatus FlowSocket::SendPacketWithStatus(rtc::ArrayView<const uint8_t> data) {
  std::span<const uint8_t> in(data.data(), data.size());
  if (!HasSack(in)) return outer_.SendPacketWithStatus(data);
  last_sack_ = LoneSack(in);
  std::vector<uint8_t> out(in.begin(), in.end());
  LimitSackWindow(out, NextWindow());
  return outer_.SendPacketWithStatus(out);
}

void FlowSocket::SendWindowUpdate() {
  if (!last_sack_ || inner_->state() != dcsctp::SocketState::kConnected) return;
  std::vector<uint8_t> out = *last_sack_;
  LimitSackWindow(out, NextWindow());
  (void)outer_.SendPacketWithStatus(out);
}

namespace {

class FlowSocketFactory : public dcsctp::DcSctpSocketFactory {
 public:
  explicit FlowSocketFactory(std::shared_ptr<ReceiveWindow> window) : window_(std::move(window)) {}
  std::unique_ptr<dcsctp::DcSctpSocketInterface> Create(
      absl::string_view log_prefix, dcsctp::DcSctpSocketCallbacks& callbacks,
      std::unique_ptr<dcsctp::PacketObserver> observer,
      const dcsctp::DcSctpOptions& options) override {
    return std::make_unique<FlowSocket>(window_, log_prefix, callbacks, std::move(observer),
                                        options);
  }

 private:
  std::shared_ptr<ReceiveWindow> window_;
};

}  // namespace

std::unique_ptr<cricket::SctpTransportInternal> FlowSctpFactory::CreateSctpTransport(
    rtc::PacketTransportInternal* t) {
  return std::make_unique<::webrtc::DcSctpTransport>(network_, t,
                                                     ::webrtc::Clock::GetRealTimeClock(),
                                                     std::make_unique<FlowSocketFactory>(window_));
}

}  // namespace jovix::platform::webrtc::internal

// The library is built with its internal checks on, and one of them walks
// every chunk in flight each time its SCTP sender queues a chunk or handles a
// SACK: with a few MiB in flight that took half of the network thread, the
// ceiling of a bulk transfer. The build links the library's object with this
// check made weak (CMakeLists.txt); this definition takes its place and skips
// the walk, as the library's release builds do.
bool dcsctp::OutstandingData::IsConsistent() const { return true; }
