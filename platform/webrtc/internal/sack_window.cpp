#include "platform/webrtc/internal/sack_window.h"

#include <algorithm>

#include "net/dcsctp/packet/crc32c.h"
#include "platform/webrtc/internal/lib.h"

namespace jovix::platform::webrtc::internal {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kChecksumAt = 8;
constexpr uint8_t kSackType = 3;
// Type, flags, length, cumulative TSN ack, window, gap count, duplicate count.
constexpr size_t kSackFixedSize = 16;
constexpr size_t kWindowAt = 8;
constexpr size_t kGapCountAt = 12;
constexpr size_t kDupCountAt = 14;
constexpr uint8_t kDataType = 0;
constexpr size_t kDataHeaderSize = 16;

uint32_t Load32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t Load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void Store32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// Calls fn(offset, length) for each well-formed chunk of the packet.
template <typename Fn>
void ForEachChunk(std::span<const uint8_t> packet, Fn fn) {
  size_t at = kHeaderSize;
  while (at + 4 <= packet.size()) {
    uint16_t len = Load16(&packet[at + 2]);
    if (len < 4 || at + len > packet.size()) return;
    fn(at, len);
    at += (len + 3u) & ~3u;
  }
}

template <typename Fn>
void ForEachSack(std::span<const uint8_t> packet, Fn fn) {
  ForEachChunk(packet, [&](size_t at, uint16_t len) {
    if (packet[at] == kSackType && len >= kSackFixedSize) fn(at);
  });
}

void SetChecksum(std::span<uint8_t> packet) {
  if (Load32(&packet[kChecksumAt]) == 0) return;
  Store32(&packet[kChecksumAt], 0);
  Store32(&packet[kChecksumAt],
          dcsctp::GenerateCrc32C(rtc::ArrayView<const uint8_t>(packet.data(), packet.size())));
}

}  // namespace

size_t DataBytes(std::span<const uint8_t> packet) {
  size_t n = 0;
  ForEachChunk(packet, [&](size_t at, uint16_t len) {
    if (packet[at] == kDataType && len > kDataHeaderSize) n += len - kDataHeaderSize;
  });
  return n;
}

bool HasSack(std::span<const uint8_t> packet) {
  bool found = false;
  ForEachSack(packet, [&](size_t) { found = true; });
  return found;
}

bool LimitSackWindow(std::span<uint8_t> packet, uint32_t window) {
  bool found = false, changed = false;
  ForEachSack(packet, [&](size_t at) {
    found = true;
    uint8_t* w = &packet[at + kWindowAt];
    if (Load32(w) <= window) return;
    Store32(w, window);
    changed = true;
  });
  if (changed) SetChecksum(packet);
  return found;
}

std::optional<std::vector<uint8_t>> LoneSack(std::span<const uint8_t> packet) {
  std::optional<size_t> last;
  ForEachSack(packet, [&](size_t at) { last = at; });
  if (!last || Load16(&packet[*last + kGapCountAt]) != 0) return std::nullopt;
  std::vector<uint8_t> out(packet.begin(), packet.begin() + kHeaderSize);
  out.insert(out.end(), packet.begin() + *last, packet.begin() + *last + kSackFixedSize);
  uint8_t* chunk = &out[kHeaderSize];
  Store16(chunk + 2, kSackFixedSize);
  Store16(chunk + kDupCountAt, 0);
  SetChecksum(out);
  return out;
}

}  // namespace jovix::platform::webrtc::internal
