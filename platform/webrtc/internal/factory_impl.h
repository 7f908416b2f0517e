// The library objects behind a Factory: threads, network manager and the
// peer connection factory, created and destroyed in the order they need.
#pragma once

#include <memory>

#include "platform/webrtc/factory.h"
#include "platform/webrtc/internal/lib.h"
#include "platform/webrtc/internal/sctp_flow.h"

namespace jovix::platform::webrtc {

struct Factory::Impl {
  Impl() = default;
  ~Impl();
  Error Start();

  std::unique_ptr<rtc::Thread> network;
  std::unique_ptr<rtc::Thread> worker;
  std::unique_ptr<rtc::Thread> signaling;
  std::unique_ptr<rtc::BasicNetworkManager> network_manager;  // lives on `network`
  std::shared_ptr<internal::ReceiveWindow> window;
  rtc::scoped_refptr<::webrtc::PeerConnectionFactoryInterface> pcf;
};

}  // namespace jovix::platform::webrtc
