// The yamux frame header: version, type, flags, stream ID and length, 12
// bytes big-endian. Decode refuses unknown versions and types.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/errors/errors.h"

namespace jovix::platform::yamux {

inline constexpr size_t kHeaderSize = 12;
inline constexpr uint8_t kProtoVersion = 0;
// The window every stream starts with.
inline constexpr uint32_t kInitialWindow = 256 * 1024;

enum class FrameType : uint8_t { Data = 0, WindowUpdate = 1, Ping = 2, GoAway = 3 };

namespace flag {
inline constexpr uint16_t SYN = 1;
inline constexpr uint16_t ACK = 2;
inline constexpr uint16_t FIN = 4;
inline constexpr uint16_t RST = 8;
}  // namespace flag

// GoAway codes, carried in the length field.
namespace goaway {
inline constexpr uint32_t Normal = 0;
inline constexpr uint32_t ProtocolError = 1;
inline constexpr uint32_t InternalError = 2;
}  // namespace goaway

struct Header {
  FrameType type = FrameType::Data;
  uint16_t flags = 0;
  uint32_t stream_id = 0;
  uint32_t length = 0;
};

std::array<uint8_t, kHeaderSize> Encode(const Header& h);
Result<Header> Decode(std::span<const uint8_t, kHeaderSize> b);

}  // namespace jovix::platform::yamux
