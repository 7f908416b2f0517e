// The receive window we advertise to the peer's SCTP sender. The library's
// SCTP stack hands every reassembled message on at once and never closes its
// window, so the only way to make a sender wait for a slow reader is to lower
// the window in the SACK chunks we send.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace jovix::platform::webrtc::internal {

// Whether an SCTP packet holds a SACK chunk.
bool HasSack(std::span<const uint8_t> packet);

// Lowers the advertised window of every SACK chunk in an SCTP packet to at
// most `window` and recomputes the checksum (a zero checksum stays zero).
// Returns whether the packet holds a SACK.
bool LimitSackWindow(std::span<uint8_t> packet, uint32_t window);

// The packet's common header and its last SACK chunk alone, without the
// reports of duplicate TSNs: a window update to send later. None when the
// packet holds no SACK or the SACK reports gaps, which a repeat would count
// as another loss signal.
std::optional<std::vector<uint8_t>> LoneSack(std::span<const uint8_t> packet);

}  // namespace jovix::platform::webrtc::internal
