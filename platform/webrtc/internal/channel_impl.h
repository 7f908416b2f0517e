// The state behind a DataChannel: the library channel, its observer with the
// receive queue, and the refs that keep the library's threads alive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/webrtc/data_channel.h"
#include "platform/webrtc/internal/event_sink.h"
#include "platform/webrtc/internal/factory_impl.h"
#include "platform/webrtc/internal/lib.h"

namespace jovix::platform::webrtc::internal {

// The library closes a channel whose send buffer passes 16 MiB; refuse
// earlier so the caller gets an error instead of a dead channel.
inline constexpr uint64_t kMaxBufferedSend = 15 << 20;

// A received message as the library handed it over (no copy), with how much
// of it a reader has taken.
struct Received {
  rtc::CopyOnWriteBuffer data;
  bool binary = true;
  size_t taken = 0;
};

class ChannelCore : public ::webrtc::DataChannelObserver,
                    public std::enable_shared_from_this<ChannelCore> {
 public:
  ChannelCore(std::shared_ptr<ReceiveWindow> window, std::shared_ptr<EventSink> sink)
      : window_(std::move(window)), sink_(std::move(sink)) {}

  // Library callbacks, on the signalling thread; they never wait.
  void OnStateChange() override;
  void OnMessage(const ::webrtc::DataBuffer& buffer) override;
  void OnBufferedAmountChange(uint64_t sent) override;

  // Once registered, on the signalling thread: the state it starts from.
  void Observe(::webrtc::DataChannelInterface* dc);

  Result<Message> Read(const Context& ctx);
  Result<size_t> ReadSome(const Context& ctx, std::span<char> buf);
  Error WaitOpen(const Context& ctx);
  // Wakes readers for good and gives the queued bytes back to the window.
  void Shutdown();
  // The connection under the channel has gone: report the close.
  void MarkClosed();

  std::mutex mu;
  std::condition_variable cv;
  std::deque<Received> queue;
  bool closed = false;  // the channel reached closed
  bool shut = false;    // our handle is gone
  bool opened = false;
  bool open_fired = false;  // on_open runs once
  uint64_t low_threshold = 0;
  std::function<void()> on_low, on_open, on_close;

  // Kept from the callbacks, so that writes need not ask the library.
  std::atomic<ChannelState> state{ChannelState::kConnecting};
  std::atomic<uint64_t> buffered{0};

  // Runs the handler on the connection's callback thread.
  void Emit(std::function<void()> ChannelCore::*which);

 private:
  void SetState(::webrtc::DataChannelInterface::DataState s);
  // Hands n bytes of the head message out; with mu held.
  void Take(size_t n);

  ::webrtc::DataChannelInterface* dc_ = nullptr;  // valid while registered
  std::shared_ptr<ReceiveWindow> window_;
  std::shared_ptr<EventSink> sink_;
};

}  // namespace jovix::platform::webrtc::internal

namespace jovix::platform::webrtc {

struct DataChannel::Impl {
  ~Impl();
  std::shared_ptr<Factory::Impl> factory;
  rtc::scoped_refptr<::webrtc::DataChannelInterface> dc;
  std::shared_ptr<internal::ChannelCore> core;
};

// Wraps a library channel and registers the observer (call on the signalling
// thread for channels the peer opened, so no message is missed).
std::shared_ptr<DataChannel> WrapChannel(std::shared_ptr<Factory::Impl> factory,
                                         std::shared_ptr<internal::EventSink> sink,
                                         rtc::scoped_refptr<::webrtc::DataChannelInterface> dc,
                                         std::weak_ptr<internal::ChannelCore>* core_out);

}  // namespace jovix::platform::webrtc
