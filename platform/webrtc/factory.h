// A WebRTC engine: the library's network, worker and signalling threads and
// its peer connection factory. Peer connections and data channels keep it
// alive; it stops its threads when the last one goes. Received data waiting
// to be read is bounded per factory, so give each peer connection its own:
// one slow reader then holds back only its own connection.
#pragma once

#include <memory>

#include "platform/errors/errors.h"

namespace jovix::platform::webrtc {

class Factory {
 public:
  static Result<std::shared_ptr<Factory>> Create();
  // Sets up, once per process, the libraries every connection shares (some
  // 10 to 20 ms), so that a later first connection does not wait for them.
  static void Prepare();
  ~Factory();
  Factory(const Factory&) = delete;
  Factory& operator=(const Factory&) = delete;

  struct Impl;
  const std::shared_ptr<Impl>& impl() const { return impl_; }

 private:
  explicit Factory(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

}  // namespace jovix::platform::webrtc
