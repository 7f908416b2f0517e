#include "platform/webrtc/internal/dial_socket.h"

#include <cerrno>

#include "platform/webrtc/internal/turn_framing.h"
#include "rtc_base/async_socket.h"
#include "rtc_base/async_udp_socket.h"

namespace jovix::platform::webrtc::internal {

namespace {

// Above this many queued bytes Send refuses (EWOULDBLOCK) until the writer
// has caught up, so a stalled stream cannot grow memory.
constexpr size_t kMaxQueued = 1 << 20;

}  // namespace

// Dialling starts at once, so ctx_ must be set before reader_ runs. Signals from the loops are
// posted, so a creator on the network thread can attach its handlers first.
DialSocket::DialSocket(rtc::Thread* network, TcpDialer dialer, const rtc::SocketAddress& remote)
    : network_(network), dialer_(std::move(dialer)), remote_(remote) {
  std::tie(ctx_, cancel_) = context::WithCancel(context::Background());
  reader_ = std::jthread([this](std::stop_token st) { ReadLoop(st); });
  writer_ = std::jthread([this](std::stop_token st) { WriteLoop(st); });
}

DialSocket::~DialSocket() {
  // Cancel before taking mu_: if the dial delivers its stream after this block, ReadLoop sees the
  // cancelled context and closes the stream itself.
  cancel_();
  {
    std::lock_guard lk(mu_);
    if (stream_) stream_->Close();
  }
  reader_.request_stop();
  writer_.request_stop();
  cv_.notify_all();
  reader_.join();
  writer_.join();
}

rtc::SocketAddress DialSocket::GetLocalAddress() const {
  return rtc::SocketAddress("127.0.0.1", 0);
}

void DialSocket::OnNetwork(absl::AnyInvocable<void() &&> fn) {
  // Tasks still queued when the socket is destroyed are skipped, which relies on destruction
  // happening on the network thread.
  network_->PostTask(::webrtc::SafeTask(safety_.flag(), std::move(fn)));
}

void DialSocket::Fail(int err) {
  OnNetwork([this, err] {
    // Both loops may fail, but only the first report raises SignalClose; after Close none does.
    if (state_ == STATE_CLOSED) return;
    state_ = STATE_CLOSED;
    error_ = err;
    SignalClose(this, err);
  });
}

void DialSocket::ReadLoop(std::stop_token st) {
  auto dialed = dialer_(ctx_, remote_.ipaddr().ToString(), remote_.port());
  {
    std::lock_guard lk(mu_);
    if (dialed.ok()) stream_ = std::move(dialed).value();
    dialed_ = true;
    // Closed (or going) while the dial ran: the stream is not wanted.
    if (stream_ && (st.stop_requested() || ctx_.Done())) stream_->Close();
  }
  cv_.notify_all();
  if (!stream_) {
    Fail(ECONNREFUSED);
    return;
  }
  OnNetwork([this] {
    if (state_ != STATE_CONNECTING) return;
    state_ = STATE_CONNECTED;
    SignalConnect(this);
  });
  std::string buf;
  std::vector<char> chunk(64 * 1024);
  while (!st.stop_requested()) {
    auto n = stream_->Read(chunk);
    if (!n.ok() || *n == 0) {
      Fail(n.ok() ? 0 : ECONNRESET);
      return;
    }
    // A read can end inside a frame, so the remainder stays in buf for the next round.
    buf.append(chunk.data(), *n);
    std::vector<std::string> frames;
    if (!TakeTurnFrames(buf, frames)) {
      Fail(EPROTO);
      return;
    }
    for (auto& f : frames) {
      OnNetwork([this, f = std::move(f)] {
        if (state_ != STATE_CONNECTED) return;
        SignalReadPacket(this, f.data(), f.size(), remote_, rtc::TimeMicros());
      });
    }
  }
}

void DialSocket::WriteLoop(std::stop_token st) {
  std::unique_lock lk(mu_);
  cv_.wait(lk, st, [&] { return dialed_; });
  if (!stream_) return;
  while (true) {
    cv_.wait(lk, st, [&] { return !out_.empty(); });
    if (st.stop_requested()) return;
    std::string data = std::move(out_.front());
    out_.pop_front();
    lk.unlock();
    Error err = stream_->Write(data);
    lk.lock();
    out_bytes_ -= data.size();
    if (!err.ok()) {
      lk.unlock();
      Fail(ECONNRESET);
      return;
    }
    if (out_bytes_ < kMaxQueued / 2) {
      OnNetwork([this] {
        if (blocked_ && state_ == STATE_CONNECTED) {
          blocked_ = false;
          SignalReadyToSend(this);
        }
      });
    }
  }
}

int DialSocket::Send(const void* pv, size_t cb, const rtc::PacketOptions& options) {
  if (state_ != STATE_CONNECTED) {
    error_ = ENOTCONN;
    return -1;
  }
  std::string data = PadTurnFrame(std::string(static_cast<const char*>(pv), cb));
  {
    std::lock_guard lk(mu_);
    // The padded size counts: with 1048000 bytes queued, a 1000-byte frame would make 1049000,
    // above 1048576, and is refused.
    if (out_bytes_ + data.size() > kMaxQueued) {
      blocked_ = true;
      error_ = EWOULDBLOCK;
      return -1;
    }
    out_bytes_ += data.size();
    out_.push_back(std::move(data));
  }
  cv_.notify_all();
  rtc::SentPacket sent(options.packet_id, rtc::TimeMillis(), options.info_signaled_after_sent);
  SignalSentPacket(this, sent);
  // Reports the caller's length, without the padding. The packet is queued at this point, not
  // necessarily written.
  return static_cast<int>(cb);
}

int DialSocket::SendTo(const void* pv, size_t cb, const rtc::SocketAddress&,
                       const rtc::PacketOptions& options) {
  return Send(pv, cb, options);
}

int DialSocket::Close() {
  // Set directly, so a later Fail finds the socket closed and stays silent. The threads are joined
  // only in the destructor.
  state_ = STATE_CLOSED;
  cancel_();
  std::lock_guard lk(mu_);
  if (stream_) stream_->Close();
  return 0;
}

namespace {

// A bound UDP socket whose address is read once.
class BoundUdpSocket : public rtc::AsyncSocketAdapter {
 public:
  explicit BoundUdpSocket(rtc::Socket* s)
      : rtc::AsyncSocketAdapter(s), local_(s->GetLocalAddress()) {}
  rtc::SocketAddress GetLocalAddress() const override { return local_; }

 private:
  const rtc::SocketAddress local_;
};

}  // namespace

rtc::AsyncPacketSocket* DialSocketFactory::CreateUdpSocket(const rtc::SocketAddress& local_address,
                                                           uint16_t min_port, uint16_t max_port) {
  std::unique_ptr<rtc::Socket> s(
      network_->socketserver()->CreateSocket(local_address.family(), SOCK_DGRAM));
  if (!s) return nullptr;
  int bound = -1;
  if (min_port == 0 && max_port == 0) {
    bound = s->Bind(local_address);
  } else {
    for (uint32_t port = min_port; bound < 0 && port <= max_port; ++port) {
      bound = s->Bind(rtc::SocketAddress(local_address.ipaddr(), static_cast<int>(port)));
    }
  }
  if (bound < 0) return nullptr;
  // The default buffer holds about a hundred datagrams: a burst of DATA or
  // SACKs while the network thread is busy overflowed it, and every drop
  // halves the peer's congestion window. The system's limit caps this.
  s->SetOption(rtc::Socket::OPT_RCVBUF, kUdpReceiveBuffer);
  auto adapter = std::make_unique<BoundUdpSocket>(s.release());               // owns the socket now
  return std::make_unique<rtc::AsyncUDPSocket>(adapter.release()).release();  // the caller's
}

rtc::AsyncPacketSocket* DialSocketFactory::CreateClientTcpSocket(
    const rtc::SocketAddress& local_address, const rtc::SocketAddress& remote_address,
    const rtc::ProxyInfo& proxy_info, const std::string& user_agent,
    const rtc::PacketSocketTcpOptions& tcp_options) {
  constexpr int kTls = rtc::PacketSocketFactory::OPT_TLS | rtc::PacketSocketFactory::OPT_TLS_FAKE |
                       rtc::PacketSocketFactory::OPT_TLS_INSECURE;
  // Only plain TURN/TCP is carried by the dialer; TCP candidates to the peer
  // and TLS connections keep the library's sockets.
  if (!dialer_ || !(tcp_options.opts & rtc::PacketSocketFactory::OPT_STUN) ||
      (tcp_options.opts & kTls)) {
    return rtc::BasicPacketSocketFactory::CreateClientTcpSocket(
        local_address, remote_address, proxy_info, user_agent, tcp_options);
  }
  return std::make_unique<DialSocket>(network_, dialer_, remote_address).release();
}

}  // namespace jovix::platform::webrtc::internal
