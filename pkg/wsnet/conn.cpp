/*
 * Turns a message channel into a byte stream. Read hands out one message piece by piece; Write
 * sends one message per call and may wait on the shared Flow until the drain callback or Close
 * wakes it. Reads and writes lock separately, and Close takes neither lock, so it can release a
 * blocked writer.
 */
#include "pkg/wsnet/conn.h"

#include <fmt/format.h>

#include <cstring>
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
  std::lock_guard lk(readMutex_);
  if (buf.empty()) return size_t{0};
  // Loops past empty messages until there are bytes to give.
  while (pendingOff_ >= pending_.size()) {
    auto m = dc_->Read(platform::context::Background());
    if (!m.ok()) {
      if (errors::Is(m.error(), webrtc::ErrChannelClosed)) return size_t{0};
      return m.error();
    }
    // An empty message carries nothing; 0 would read as the end.
    pending_ = std::move(m->data);
    pendingOff_ = 0;
  }
  size_t n = std::min(buf.size(), pending_.size() - pendingOff_);
  std::memcpy(buf.data(), pending_.data() + pendingOff_, n);
  pendingOff_ += n;
  if (pendingOff_ >= pending_.size()) {
    pending_.clear();
    pendingOff_ = 0;
  }
  return n;
}

Result<size_t> dataChannelConn::Write(std::string_view data) {
  std::lock_guard lk(writeMutex_);
  if (data.size() > maxMessageLength) {
    return errors::New(fmt::format("outbound packet larger than maximum message size: {}", maxMessageLength));
  }
  // With 1015808 bytes buffered, a 32768-byte write reaches 1048576 and waits.
  if (dc_->BufferedAmount() + data.size() >= maxBufferedAmount) {
    // One wait only: after a wake-up (or the close) the write goes ahead.
    std::unique_lock g(flow_->m);
    flow_->cv.wait(g, [&] { return flow_->sendMore || flow_->closed; });
    flow_->sendMore = false;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(1));
  Error err = dc_->Send(data);
  if (err) return err;
  return data.size();
}

Error dataChannelConn::Close() {
  {
    std::unique_lock closed(flow_->closedMutex);
    if (!flow_->closed) {
      // Setting closed under m keeps a writer from missing the wake-up between its test and its
      // sleep.
      std::lock_guard g(flow_->m);
      flow_->closed = true;
    }
  }
  flow_->cv.notify_all();
  dc_->Close();
  return {};
}

}  // namespace jovix::wsnet
