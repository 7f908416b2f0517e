// The ordered, reliable byte stream a yamux session runs over (a WebSocket's
// stream view, a socket). Close may be called from any thread while Read or
// Write block, and makes them return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::yamux {

// The end of a byte stream (the peer closed its side).
extern const Error ErrEOF;  // "EOF"

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads at least one byte; ErrEOF at the end of the stream (a read of
  // 0 bytes is taken as the end too).
  virtual Result<size_t> Read(const Context& ctx, std::span<uint8_t> buf) = 0;
  // Writes all of buf or fails.
  virtual Error Write(const Context& ctx, std::span<const uint8_t> buf) = 0;
  virtual Error Close() = 0;
};

}  // namespace jovix::platform::yamux
