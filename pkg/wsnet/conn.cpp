#include "pkg/wsnet/conn.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

namespace jovix::wsnet {

namespace errors = platform::errors;
namespace webrtc = platform::webrtc;

dataChannelConn::dataChannelConn(std::shared_ptr<webrtc::DataChannel> dc, std::optional<Addr> addr)
    : addr_(std::move(addr)), dc_(std::move(dc)), flow_(std::make_shared<Flow>()) {
  std::unique_lock closed(flow_->closedMutex);
  dc_->SetBufferedAmountLowThreshold(bufferedAmountLowThreshold);
  // A weak reference lets a late callback find the state gone and return.
  std::weak_ptr<Flow> weak = flow_;
  dc_->OnBufferedAmountLow([weak] {
    auto flow = weak.lock();
    if (!flow) return;
    std::shared_lock lk(flow->closedMutex);
    if (flow->closed) return;
    {
      std::lock_guard g(flow->m);
      flow->sendMore = true;  // a wake-up already waiting makes this one moot
    }
    flow->cv.notify_all();
  });
}

dataChannelConn::~dataChannelConn() { dc_->OnBufferedAmountLow(nullptr); }

Result<size_t> dataChannelConn::Read(std::span<char> buf) {
  if (buf.empty()) return size_t{0};
  auto n = dc_->ReadSome(platform::context::Background(), buf);
  if (!n.ok() && errors::Is(n.error(), webrtc::ErrChannelClosed)) return size_t{0};
  return n;
}

Result<size_t> dataChannelConn::Write(std::string_view data) {
  std::lock_guard lk(writeMutex_);
  if (data.size() > maxMessageLength) {
    return errors::New(
        fmt::format("outbound packet larger than maximum message size: {}", maxMessageLength));
  }
  if (dc_->BufferedAmount() + data.size() >= maxBufferedAmount) {
    // One wait only: after a wake-up (or the close) the write goes ahead.
    std::unique_lock g(flow_->m);
    flow_->cv.wait(g, [&] { return flow_->sendMore || flow_->closed; });
    flow_->sendMore = false;
  }
  {
    // A close waits for what was written before it, not for more.
    std::lock_guard g(flow_->m);
    if (flow_->closed) return errors::Wrap(webrtc::ErrChannelClosed, "send");
  }
  // The short pause before each send; sleeping would round it up to tens of
  // microseconds.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1);
       std::chrono::steady_clock::now() < until;) {
  }
  Error err = dc_->Send(data);
  if (!err.ok()) return err;
  return data.size();
}

Error dataChannelConn::Close() {
  bool first = false;
  {
    std::unique_lock closed(flow_->closedMutex);
    if (!flow_->closed) {
      std::lock_guard g(flow_->m);
      flow_->closed = first = true;
    }
  }
  flow_->cv.notify_all();
  if (first) {
    // Closing resets the stream, which drops what is not yet on the wire.
    // A write under way is let finish first; later ones see the close.
    std::lock_guard w(writeMutex_);
    drain();
  }
  dc_->Close();
  return {};
}

void dataChannelConn::drain() {
  using Clock = std::chrono::steady_clock;
  uint64_t left = dc_->UnsentAmount();
  uint64_t mark = left;
  auto marked = Clock::now();
  while (left > 0 && dc_->State() == webrtc::ChannelState::kOpen) {
    std::this_thread::sleep_for(kDrainPoll);
    left = dc_->UnsentAmount();
    if (mark - std::min(mark, left) >= kDrainProgress) {
      mark = left;
      marked = Clock::now();
    } else if (Clock::now() - marked > kDrainStall) {
      return;
    }
  }
}

}  // namespace jovix::wsnet
