// One yamux stream opened by the peer: a byte stream with its own flow
// control. Close sends FIN (reading may go on until the peer's FIN); Reset
// aborts both directions. Handles stay valid after the session ends.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/yamux/byte_stream.h"

namespace jovix::platform::yamux {

namespace internal {
struct StreamState;
}

extern const Error ErrStreamClosed;  // "stream closed": written after Close
extern const Error ErrStreamReset;   // "stream reset"

class Stream : public ByteStream {
 public:
  explicit Stream(std::shared_ptr<internal::StreamState> s);
  ~Stream() override;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  uint32_t ID() const;
  // At least one byte; ErrEOF after the peer's FIN once the data is read,
  // ErrStreamReset after a reset, ErrSessionShutdown when the session died.
  Result<size_t> Read(const Context& ctx, std::span<uint8_t> buf) override;
  // All of buf, waiting for window as the peer consumes.
  Error Write(const Context& ctx, std::span<const uint8_t> buf) override;
  Error Close() override;
  Error Reset();

 private:
  std::shared_ptr<internal::StreamState> s_;
};

}  // namespace jovix::platform::yamux
