// The state behind a DataChannel: the library channel, its observer with the
// bounded receive queue, and the refs that keep the library's threads alive.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/webrtc/data_channel.h"
#include "platform/webrtc/internal/event_sink.h"
#include "platform/webrtc/internal/factory_impl.h"
#include "platform/webrtc/internal/lib.h"

namespace jovix::platform::webrtc::internal {

// Bytes the receive queue may hold before the network thread is held back.
inline constexpr size_t kReceiveQueueBytes = 4 << 20;
// The library closes a channel whose send buffer passes 16 MiB; refuse
// earlier so the caller gets an error instead of a dead channel.
inline constexpr uint64_t kMaxBufferedSend = 15 << 20;

class ChannelCore : public ::webrtc::DataChannelObserver,
                    public std::enable_shared_from_this<ChannelCore> {
 public:
  ChannelCore(rtc::Thread* network, std::shared_ptr<EventSink> sink,
              ::webrtc::DataChannelInterface* dc)
      : network_(network), sink_(std::move(sink)), dc_(dc) {}

  void OnStateChange() override;
  void OnMessage(const ::webrtc::DataBuffer& buffer) override;
  void OnBufferedAmountChange(uint64_t sent) override;

  Result<Message> Read(const Context& ctx);
  Error WaitOpen(const Context& ctx);
  // Wakes readers and the held-back network thread for good.
  void Shutdown();
  // The connection under the channel has gone: report the close.
  void MarkClosed();

  std::mutex mu;
  std::condition_variable cv;
  std::deque<Message> queue;
  size_t queued_bytes = 0;
  bool holding = false;  // a task holds the network thread until the queue drains
  bool closed = false;   // the channel reached closed
  bool shut = false;     // our handle is gone
  bool opened = false;
  bool open_fired = false;  // on_open runs once
  uint64_t low_threshold = 0;
  std::function<void()> on_low, on_open, on_close;

  // Runs the handler on the connection's callback thread.
  void Emit(std::function<void()> ChannelCore::*which);

 private:

  rtc::Thread* network_;
  std::shared_ptr<EventSink> sink_;
  ::webrtc::DataChannelInterface* dc_;  // valid while registered
};

}  // namespace jovix::platform::webrtc::internal

namespace jovix::platform::webrtc {

struct DataChannel::Impl {
  ~Impl();
  std::shared_ptr<Factory::Impl> factory;
  rtc::scoped_refptr<::webrtc::DataChannelInterface> dc;
  std::shared_ptr<internal::ChannelCore> core;
};

// Wraps a library channel; registers the observer at once (call on the
// signalling thread for channels the peer opened, so no message is missed).
std::shared_ptr<DataChannel> WrapChannel(std::shared_ptr<Factory::Impl> factory,
                                         std::shared_ptr<internal::EventSink> sink,
                                         rtc::scoped_refptr<::webrtc::DataChannelInterface> dc,
                                         std::weak_ptr<internal::ChannelCore>* core_out);

}  // namespace jovix::platform::webrtc
