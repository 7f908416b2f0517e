// The route from library callbacks to a peer connection's dispatcher. It
// outlives the dispatcher: once cut, posts are dropped.
#pragma once

#include <functional>
#include <mutex>

#include "platform/webrtc/internal/dispatcher.h"

namespace jovix::platform::webrtc::internal {

class EventSink {
 public:
  explicit EventSink(Dispatcher* d) : d_(d) {}
  void Post(std::function<void()> fn) {
    std::lock_guard lk(mu_);
    if (d_) d_->Post(std::move(fn));
  }
  void Cut() {
    std::lock_guard lk(mu_);
    d_ = nullptr;
  }

 private:
  std::mutex mu_;
  Dispatcher* d_;
};

}  // namespace jovix::platform::webrtc::internal
