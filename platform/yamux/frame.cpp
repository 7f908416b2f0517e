/*
 * Converts a Header to and from its 12 wire bytes by shifting, so the result does not depend on
 * the machine's byte order.
 */
#include "platform/yamux/frame.h"

#include <string>

namespace jovix::platform::yamux {

std::array<uint8_t, kHeaderSize> Encode(const Header& h) {
  return {kProtoVersion,
          uint8_t(h.type),
          uint8_t(h.flags >> 8),
          uint8_t(h.flags),
          uint8_t(h.stream_id >> 24),
          uint8_t(h.stream_id >> 16),
          uint8_t(h.stream_id >> 8),
          uint8_t(h.stream_id),
          uint8_t(h.length >> 24),
          uint8_t(h.length >> 16),
          uint8_t(h.length >> 8),
          uint8_t(h.length)};
}

Result<Header> Decode(std::span<const uint8_t, kHeaderSize> b) {
  if (b[0] != kProtoVersion) return errors::New("invalid protocol version " + std::to_string(b[0]));
  // Checked before the cast, so a decoded type is one of the enumerators ReaderLoop switches on.
  if (b[1] > uint8_t(FrameType::GoAway))
    return errors::New("invalid message type " + std::to_string(b[1]));
  Header h;
  h.type = FrameType(b[1]);
  h.flags = uint16_t(b[2] << 8 | b[3]);
  // Bytes 0, 0, 1, 2 give 258. The casts come first because a byte promoted to int and shifted by
  // 24 could reach the sign bit.
  h.stream_id = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
  h.length = uint32_t(b[8]) << 24 | uint32_t(b[9]) << 16 | uint32_t(b[10]) << 8 | b[11];
  return h;
}

}  // namespace jovix::platform::yamux
