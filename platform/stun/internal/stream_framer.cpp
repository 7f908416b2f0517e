/*
 * Copies the first complete message out of the buffer that Feed fills and removes its bytes, so
 * repeated calls to Next drain several messages.
 */
#include "platform/stun/internal/stream_framer.h"

#include "platform/stun/message.h"

namespace jovix::platform::stun::internal {

Result<std::vector<uint8_t>> StreamFramer::Next() {
  if (buf_.size() < kHeaderSize) return std::vector<uint8_t>{};
  auto size = Message::FrameSize(buf_);
  // The bad header stays buffered, so later calls fail the same way.
  if (!size.ok()) return size.error();
  if (buf_.size() < *size) return std::vector<uint8_t>{};
  std::vector<uint8_t> m(buf_.begin(), buf_.begin() + long(*size));
  buf_.erase(buf_.begin(), buf_.begin() + long(*size));
  return m;
}

}  // namespace jovix::platform::stun::internal
