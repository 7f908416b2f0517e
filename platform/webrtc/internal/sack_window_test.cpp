#include "platform/webrtc/internal/sack_window.h"

#include <gtest/gtest.h>

#include "net/dcsctp/packet/chunk/data_chunk.h"
#include "net/dcsctp/packet/chunk/sack_chunk.h"
#include "net/dcsctp/packet/sctp_packet.h"
#include "platform/webrtc/internal/lib.h"

namespace jovix::platform::webrtc::internal {
namespace {

using dcsctp::SackChunk;

std::vector<uint8_t> Packet(uint32_t window, bool with_data,
                            std::vector<SackChunk::GapAckBlock> gaps = {},
                            std::set<dcsctp::TSN> dups = {}) {
  dcsctp::SctpPacket::Builder b(dcsctp::VerificationTag(0x1234), dcsctp::DcSctpOptions());
  if (with_data) {
    dcsctp::Data d(dcsctp::StreamID(1), dcsctp::SSN(0), dcsctp::MID(0), dcsctp::FSN(0),
                   dcsctp::PPID(53), std::vector<uint8_t>(300, 7), dcsctp::Data::IsBeginning(true),
                   dcsctp::Data::IsEnd(true), dcsctp::IsUnordered(false));
    b.Add(dcsctp::DataChunk(dcsctp::TSN(10), std::move(d), false));
  }
  b.Add(SackChunk(dcsctp::TSN(99), window, std::move(gaps), std::move(dups)));
  return b.Build();
}

// The SACK of a packet that must still pass the stack's own checks.
absl::optional<SackChunk> ParsedSack(const std::vector<uint8_t>& p, bool skip_checksum = false) {
  auto pkt = dcsctp::SctpPacket::Parse(p, skip_checksum);
  if (!pkt) return absl::nullopt;
  for (const auto& d : pkt->descriptors()) {
    if (d.type == SackChunk::kType) return SackChunk::Parse(d.data);
  }
  return absl::nullopt;
}

TEST(SackWindow, LowersTheWindowOnlyAndKeepsThePacketValid) {
  struct Case {
    const char* name;
    uint32_t window, limit, want;
    bool with_data;
  } cases[] = {
      {"lowered", 100000, 5000, 5000, false},
      {"closed", 100000, 0, 0, false},
      {"already lower", 3000, 5000, 3000, false},
      {"bundled with data", 100000, 4096, 4096, true},
  };
  for (const auto& c : cases) {
    auto p = Packet(c.window, c.with_data);
    ASSERT_TRUE(HasSack(p)) << c.name;
    EXPECT_TRUE(LimitSackWindow(p, c.limit)) << c.name;
    auto sack = ParsedSack(p);
    ASSERT_TRUE(sack) << c.name << ": checksum or framing broken";
    EXPECT_EQ(sack->a_rwnd(), c.want) << c.name;
    EXPECT_EQ(*sack->cumulative_tsn_ack(), 99u) << c.name;
    if (c.with_data) {
      auto pkt = dcsctp::SctpPacket::Parse(p);
      EXPECT_EQ(pkt->descriptors()[0].type, dcsctp::DataChunk::kType);
      EXPECT_EQ(pkt->descriptors()[0].data.size(), 16u + 300u);
    }
  }
}

TEST(SackWindow, CountsDataAndLeavesOtherPacketsAndZeroChecksumsAlone) {
  dcsctp::SctpPacket::Builder b(dcsctp::VerificationTag(1), dcsctp::DcSctpOptions());
  dcsctp::Data d(dcsctp::StreamID(1), dcsctp::SSN(0), dcsctp::MID(0), dcsctp::FSN(0),
                 dcsctp::PPID(53), std::vector<uint8_t>(10, 1), dcsctp::Data::IsBeginning(true),
                 dcsctp::Data::IsEnd(true), dcsctp::IsUnordered(false));
  b.Add(dcsctp::DataChunk(dcsctp::TSN(1), std::move(d), false));
  auto data_only = b.Build();
  auto before = data_only;
  EXPECT_EQ(DataBytes(data_only), 10u);
  EXPECT_EQ(DataBytes(Packet(1, true)), 300u);
  EXPECT_EQ(DataBytes(Packet(1, false)), 0u);
  EXPECT_FALSE(HasSack(data_only));
  EXPECT_FALSE(LimitSackWindow(data_only, 0));
  EXPECT_EQ(data_only, before);

  auto p = Packet(100000, false);
  std::fill(p.begin() + 8, p.begin() + 12, 0);  // sent without a checksum
  ASSERT_TRUE(LimitSackWindow(p, 10));
  EXPECT_TRUE(std::all_of(p.begin() + 8, p.begin() + 12, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(ParsedSack(p, /*skip_checksum=*/true)->a_rwnd(), 10u);
}

TEST(SackWindow, LoneSackRepeatsAGapFreeAckOnly) {
  auto p = Packet(200000, true, {}, {dcsctp::TSN(90), dcsctp::TSN(91)});
  auto lone = LoneSack(p);
  ASSERT_TRUE(lone);
  auto pkt = dcsctp::SctpPacket::Parse(*lone);
  ASSERT_TRUE(pkt);
  ASSERT_EQ(pkt->descriptors().size(), 1u);
  auto sack = ParsedSack(*lone);
  ASSERT_TRUE(sack);
  EXPECT_EQ(*sack->cumulative_tsn_ack(), 99u);
  EXPECT_EQ(sack->a_rwnd(), 200000u);
  EXPECT_TRUE(sack->duplicate_tsns().empty());
  EXPECT_EQ(pkt->common_header().verification_tag, dcsctp::VerificationTag(0x1234));

  EXPECT_FALSE(LoneSack(Packet(200000, false, {SackChunk::GapAckBlock(2, 3)})));
}

}  // namespace
}  // namespace jovix::platform::webrtc::internal
