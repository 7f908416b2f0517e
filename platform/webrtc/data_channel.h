// One SCTP data channel, read and written as whole messages. Received
// messages wait in a queue; what the factory's queues hold closes the receive
// window the peer's sender sees (see Factory). Events are delivered on the
// owning peer connection's own callback thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::webrtc {

// Returned by Read once the channel has closed and its queue is drained.
extern const Error ErrChannelClosed;  // "data channel closed"

enum class ChannelState { kConnecting, kOpen, kClosing, kClosed };
const char* ChannelStateName(ChannelState s);

struct ChannelOptions {
  std::string protocol;
  bool ordered = true;
};

struct Message {
  std::string data;
  bool binary = true;
};

class DataChannel {
 public:
  ~DataChannel();  // closes the channel
  DataChannel(const DataChannel&) = delete;
  DataChannel& operator=(const DataChannel&) = delete;

  std::string Label() const;
  std::string Protocol() const;
  bool Ordered() const;
  int Id() const;
  ChannelState State() const;

  // Sends one message; fails when the channel is not open or its send
  // buffer is full.
  Error Send(std::string_view data, bool binary = true);

  // The next whole message; ErrChannelClosed after the close and once the
  // queue is empty; the context's error when it ends first.
  Result<Message> Read(const Context& ctx);

  // Up to buf.size() bytes of the next message; the rest of a longer one on
  // the next calls. Empty messages are skipped. Errors as Read's.
  Result<size_t> ReadSome(const Context& ctx, std::span<char> buf);

  // Blocks until the channel is open (ok), closed (ErrChannelClosed) or the
  // context ends.
  Error WaitOpen(const Context& ctx);

  uint64_t BufferedAmount() const;
  // What we still hold of the messages sent: the buffered amount and what
  // the transport has not yet put on the wire for this channel. A close drops
  // it, so wait for 0 before closing to deliver everything.
  uint64_t UnsentAmount() const;
  // The low event fires when the buffered amount falls from above the
  // threshold to at or below it.
  void SetBufferedAmountLowThreshold(uint64_t threshold);
  void OnBufferedAmountLow(std::function<void()> fn);
  // Runs once the channel is open: at once (on the callback thread) when it
  // already is, as channels the peer opened usually are when handed over.
  void OnOpen(std::function<void()> fn);
  void OnClose(std::function<void()> fn);

  // Closes our end: Read still hands out what was queued, then reports
  // ErrChannelClosed; the peer sees the close. Safe to call more than once.
  void Close();

  struct Impl;
  explicit DataChannel(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace jovix::platform::webrtc
