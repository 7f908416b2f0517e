// Arbitrary and mutated frame sequences must end the session cleanly: no
// crash, no hang, no leak, whatever the bytes.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "platform/yamux/frame.h"
#include "platform/yamux/memory_stream_test_util.h"
#include "platform/yamux/session.h"

namespace jovix::platform::yamux {
namespace {

// `len` goes into the header as given, while `payload` counts the filler bytes that follow, so the
// two may disagree. Append(b, FrameType::WindowUpdate, 0, 3, 1000) adds a bare header whose 1000
// is credit, not a body size.
void Append(std::vector<uint8_t>& b, FrameType t, uint16_t flags, uint32_t id, uint32_t len,
            size_t payload = 0) {
  auto h = Encode(Header{t, flags, id, len});
  b.insert(b.end(), h.begin(), h.end());
  b.resize(b.size() + payload, 'p');
}

// A plausible conversation to mutate.
std::vector<uint8_t> Seed() {
  std::vector<uint8_t> b;
  Append(b, FrameType::WindowUpdate, flag::SYN, 1, 0);
  Append(b, FrameType::Data, flag::SYN, 3, 5, 5);
  Append(b, FrameType::Data, 0, 1, 10, 10);
  Append(b, FrameType::WindowUpdate, 0, 3, 1000);
  Append(b, FrameType::Ping, flag::SYN, 0, 9);
  Append(b, FrameType::Ping, flag::ACK, 0, 1);
  Append(b, FrameType::Data, flag::FIN, 1, 3, 3);
  Append(b, FrameType::WindowUpdate, flag::RST, 3, 0);
  Append(b, FrameType::GoAway, 0, 0, 0);
  return b;
}

// Runs a session over input, accepting and using streams until it ends.
void RunOver(std::vector<uint8_t> input, size_t chunk) {
  Config cfg;
  cfg.EnableKeepAlive = false;
  cfg.AcceptBacklog = 4;
  cfg.ConnectionWriteTimeout = std::chrono::seconds(2);
  auto s = Session::Server(std::make_unique<MemoryStream>(std::move(input), chunk), cfg);
  ASSERT_TRUE(s.ok());
  auto& session = **s;
  std::vector<std::jthread> users;
  for (;;) {
    auto st = session.Accept(Context());
    if (!st.ok()) break;
    users.emplace_back([st = *st] {
      uint8_t buf[64];
      auto [ctx, cancel] = context::WithTimeout(Context(), std::chrono::milliseconds(200));
      // Random input: any of these may fail; the test is that nothing crashes or hangs.
      if (st->Read(ctx, buf).ok()) (void)st->Write(ctx, std::span(buf, 4));
      if (st->ID() % 4 == 1) (void)st->Close();
      else (void)st->Reset();
    });
  }
  users.clear();
  EXPECT_TRUE(session.IsClosed());
  EXPECT_TRUE(session.Close().ok());
}

TEST(YamuxRandomInput, MutatedAndRandomFrameStreamsEndCleanly) {
  // The fixed seed gives the same inputs in every run, so a failure can be repeated.
  std::mt19937 rng(777);
  const auto seed = Seed();
  RunOver(seed, 64);
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> b;
    switch (i % 3) {
      case 0: {
        b = seed;
        int flips = 1 + int(rng() % 6);
        for (int f = 0; f < flips; ++f) b[rng() % b.size()] = uint8_t(rng());
        break;
      }
      case 1: {
        // Valid headers with random fields: lengths, flags, IDs.
        int frames = 1 + int(rng() % 8);
        for (int f = 0; f < frames; ++f) {
          auto t = FrameType(rng() % 4);
          uint32_t len = rng() % 3 == 0 ? uint32_t(rng()) : rng() % 64;
          // At most 64 bytes follow a Data header. With a length of 1000 the declared body
          // therefore runs into the next headers or past the end of the input.
          size_t payload = t == FrameType::Data ? std::min<uint32_t>(len, 64) : 0;
          Append(b, t, uint16_t(rng() % 16), rng() % 6, len, payload);
        }
        break;
      }
      default:
        b.resize(rng() % 80);
        for (auto& x : b) x = uint8_t(rng());
    }
    // Chunks of 1 to 16 bytes often split a 12-byte header over several reads.
    RunOver(std::move(b), 1 + rng() % 16);
    // An ASSERT inside RunOver returns from RunOver only; this check is what stops the remaining
    // rounds.
    if (HasFatalFailure()) return;
  }
}

// A stream that reports its end as a 0-byte read ends the session too.
TEST(YamuxRandomInput, ZeroByteReadIsTheEnd) {
  class ZeroAtEnd : public MemoryStream {
   public:
    using MemoryStream::MemoryStream;
    Result<size_t> Read(const Context& ctx, std::span<uint8_t> buf) override {
      auto r = MemoryStream::Read(ctx, buf);
      if (!r.ok() && r.error().same(ErrEOF)) return size_t(0);
      return r;
    }
  };
  auto s = Session::Server(std::make_unique<ZeroAtEnd>(Seed()), Config{});
  ASSERT_TRUE(s.ok());
  auto a = (*s)->Accept(Context());
  while (a.ok()) a = (*s)->Accept(Context());
  EXPECT_TRUE(Is(a.error(), ErrSessionShutdown));
}

}  // namespace
}  // namespace jovix::platform::yamux
