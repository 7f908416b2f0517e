#include "platform/webrtc/internal/turn_framing.h"

#include <gtest/gtest.h>

namespace jovix::platform::webrtc::internal {
namespace {

// The length field holds the body only, so Stun(8) is 28 bytes long.
std::string Stun(size_t body) {
  std::string m(20 + body, 'x');
  m[0] = 0x01;
  m[1] = 0x01;
  m[2] = static_cast<char>(body >> 8);
  m[3] = static_cast<char>(body & 0xff);
  return m;
}

std::string ChannelData(size_t len) {
  std::string m(4 + len, 'd');
  m[0] = 0x40;
  m[1] = 0x00;
  m[2] = static_cast<char>(len >> 8);
  m[3] = static_cast<char>(len & 0xff);
  return m;
}

TEST(TurnFraming, SplitsMessagesArrivingInPieces) {
  std::string wire =
      Stun(8) + PadTurnFrame(ChannelData(5)) + PadTurnFrame(ChannelData(8)) + Stun(0);
  ASSERT_EQ(wire.size(), 28u + 12u + 12u + 20u);
  // Feed one byte at a time: every frame comes out whole, once, in order.
  std::string buf;
  std::vector<std::string> frames;
  for (char c : wire) {
    buf.push_back(c);
    ASSERT_TRUE(TakeTurnFrames(buf, frames));
  }
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], Stun(8));
  EXPECT_EQ(frames[1], ChannelData(5));  // padding stripped
  EXPECT_EQ(frames[2], ChannelData(8));
  EXPECT_EQ(frames[3], Stun(0));
  EXPECT_TRUE(buf.empty());
}

TEST(TurnFraming, RefusesUnknownFrameKinds) {
  for (unsigned char first : {0x80, 0xC0, 0xFF}) {
    // The top bits are 10 or 11, which match neither kind. The 31 bytes exceed the four needed
    // before the kind is examined.
    std::string buf = std::string(1, static_cast<char>(first)) + std::string(30, '\0');
    std::vector<std::string> frames;
    EXPECT_FALSE(TakeTurnFrames(buf, frames)) << int(first);
    EXPECT_TRUE(frames.empty());
  }
}

TEST(TurnFraming, PadsOnlyChannelData) {
  EXPECT_EQ(PadTurnFrame(ChannelData(1)).size(), 8u);
  EXPECT_EQ(PadTurnFrame(ChannelData(4)).size(), 8u);
  // 22 is not a multiple of four, which shows that STUN is left unpadded.
  EXPECT_EQ(PadTurnFrame(Stun(2)).size(), 22u);
  EXPECT_EQ(PadTurnFrame("").size(), 0u);
}

}  // namespace
}  // namespace jovix::platform::webrtc::internal
