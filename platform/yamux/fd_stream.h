// A ByteStream over a connected stream socket (TCP, Unix socketpair), for
// local links and tests. Blocking calls wait with poll and honour the Context.
#pragma once

#include <atomic>

#include "platform/yamux/byte_stream.h"

namespace jovix::platform::yamux {

class FdStream : public ByteStream {
 public:
  // Takes ownership of fd; it is made non-blocking.
  explicit FdStream(int fd);
  ~FdStream() override;
  FdStream(const FdStream&) = delete;
  FdStream& operator=(const FdStream&) = delete;

  Result<size_t> Read(const Context& ctx, std::span<uint8_t> buf) override;
  Error Write(const Context& ctx, std::span<const uint8_t> buf) override;
  // Shuts the socket down both ways; the descriptor is released on destruction.
  Error Close() override;

 private:
  Error Wait(const Context& ctx, short events);
  int fd_;
  std::atomic<bool> closed_{false};
};

}  // namespace jovix::platform::yamux
