// TURN over TCP carries STUN messages and ChannelData back to back; ChannelData
// is padded to a multiple of four bytes on the stream.
#pragma once

#include <string>
#include <vector>

namespace jovix::platform::webrtc::internal {

// Moves every complete frame at the front of buf into out (ChannelData without
// its padding); false on bytes that begin neither kind of frame.
bool TakeTurnFrames(std::string& buf, std::vector<std::string>& out);

// The bytes to put on the stream for one outgoing packet.
std::string PadTurnFrame(std::string packet);

}  // namespace jovix::platform::webrtc::internal
