#include "platform/webrtc/internal/turn_framing.h"

namespace jovix::platform::webrtc::internal {

namespace {

size_t Be16(const std::string& b, size_t at) {
  return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

bool IsChannelData(const std::string& b, size_t at) {
  return (static_cast<unsigned char>(b[at]) & 0xC0) == 0x40;
}

}  // namespace

bool TakeTurnFrames(std::string& buf, std::vector<std::string>& out) {
  size_t pos = 0;
  bool ok = true;
  while (buf.size() - pos >= 4) {
    unsigned char first = static_cast<unsigned char>(buf[pos]);
    size_t len = Be16(buf, pos + 2);
    size_t total, consumed;
    if ((first & 0xC0) == 0x00) {  // STUN: 20-byte header, then the body
      total = consumed = 20 + len;
    } else if (IsChannelData(buf, pos)) {
      total = 4 + len;
      // Rounds up to four: a length of 5 gives total 9 and consumed 12.
      consumed = (total + 3) & ~size_t{3};
    } else {
      ok = false;
      break;
    }
    // Padding must have arrived too, or its bytes would be read as the next header.
    if (buf.size() - pos < consumed) break;
    out.emplace_back(buf, pos, total);
    pos += consumed;
  }
  // An incomplete frame, or the bytes that were refused, stay in buf.
  buf.erase(0, pos);
  return ok;
}

std::string PadTurnFrame(std::string packet) {
  if (!packet.empty() && IsChannelData(packet, 0))
    packet.resize((packet.size() + 3) & ~size_t{3}, '\0');
  return packet;
}

}  // namespace jovix::platform::webrtc::internal
