#include "pkg/wsnet/conn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "pkg/wsnet/link_test_util.h"

namespace jovix::wsnet {
namespace {

using namespace std::chrono_literals;
using testing::LinkPair;
using testing::Within;
namespace webrtc = platform::webrtc;

// A channel of an unconnected peer connection: enough for what needs no peer.
struct Lone {
  std::shared_ptr<webrtc::Factory> f = *webrtc::Factory::Create();
  std::unique_ptr<webrtc::PeerConnection> pc = *webrtc::PeerConnection::Create(f, {});
  std::shared_ptr<webrtc::DataChannel> ch = *pc->CreateDataChannel("proxy", {"tcp:127.0.0.1:22", true});
};

TEST(DataChannelConn, RefusesOversizedWritesAndIgnoresDeadlines) {
  Lone l;
  dataChannelConn c(l.ch, Addr{"tcp", "127.0.0.1:22"});
  auto big = c.Write(std::string(maxMessageLength + 1, 'x'));
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().text(), "outbound packet larger than maximum message size: 32768");
  EXPECT_EQ(l.ch->BufferedAmount(), 0u);
  // A write of exactly the limit passes the size check and reaches the
  // channel, which is not open yet.
  auto exact = c.Write(std::string(maxMessageLength, 'x'));
  ASSERT_FALSE(exact.ok());
  EXPECT_TRUE(platform::errors::Is(exact.error(), webrtc::ErrChannelClosed)) << exact.error().text();

  auto when = std::chrono::system_clock::now();
  EXPECT_FALSE(c.SetDeadline(when));
  EXPECT_FALSE(c.SetReadDeadline(when));
  EXPECT_FALSE(c.SetWriteDeadline(when));
  ASSERT_TRUE(c.LocalAddr() && c.RemoteAddr());
  EXPECT_EQ(c.LocalAddr()->Network(), "tcp");
  EXPECT_EQ(c.RemoteAddr()->String(), "127.0.0.1:22");

  dataChannelConn agentSide(l.ch, std::nullopt);
  EXPECT_FALSE(agentSide.LocalAddr());
  EXPECT_FALSE(agentSide.RemoteAddr());
  EXPECT_FALSE(c.Close());
  EXPECT_FALSE(c.Close());
  char buf[8];
  EXPECT_EQ(*c.Read(buf), 0u);
}

TEST(DataChannelConnLink, CarriesBytesWithinTheBufferLimitAndShortReadsLoseNothing) {
  JOVIX_NEEDS_LINK();
  LinkPair p;
  auto ch = *p.a->CreateDataChannel("proxy", {"tcp:127.0.0.1:22", true});
  ASSERT_NO_FATAL_FAILURE(p.Connect());
  auto rch = p.inbox.Next();
  ASSERT_TRUE(rch);
  ASSERT_FALSE(ch->WaitOpen(Within(5s)));
  dataChannelConn w(ch, Addr{"tcp", "127.0.0.1:22"});
  dataChannelConn r(rch, std::nullopt);

  // 16 MiB, more than the library lets a channel buffer: without the hold
  // on the writer the channel would be closed.
  std::string data(16 << 20, '\0');
  std::mt19937 rng(3);
  for (auto& c : data) c = static_cast<char>(rng());
  std::atomic<uint64_t> most{0};
  Error writeErr;
  std::jthread writer([&] {
    for (size_t off = 0; off < data.size(); off += maxMessageLength) {
      auto n = w.Write(std::string_view(data).substr(off, maxMessageLength));
      if (!n.ok()) {
        writeErr = n.error();
        return;
      }
      uint64_t b = ch->BufferedAmount();
      if (b > most) most = b;
    }
  });
  std::string got;
  std::vector<char> buf(maxMessageLength);
  while (got.size() < data.size()) {
    auto n = r.Read(buf);
    ASSERT_TRUE(n.ok()) << n.error().text();
    ASSERT_GT(*n, 0u);
    got.append(buf.data(), *n);
  }
  writer.join();
  EXPECT_FALSE(writeErr) << writeErr.text();
  EXPECT_TRUE(got == data);
  EXPECT_LE(most.load(), maxBufferedAmount + maxMessageLength);

  // A read buffer smaller than the message gets it in parts.
  ASSERT_TRUE(w.Write("0123456789").ok());
  char small[4];
  std::string parts;
  for (int i = 0; i < 3; ++i) {
    auto n = r.Read(small);
    ASSERT_TRUE(n.ok());
    parts.append(small, *n);
  }
  EXPECT_EQ(parts, "0123456789");

  // The writer's close reads as the end on the other side.
  EXPECT_FALSE(w.Close());
  EXPECT_EQ(*r.Read(buf), 0u);
}

TEST(DataChannelConnLink, CloseReleasesAWriterWaitingForTheBuffer) {
  JOVIX_NEEDS_LINK();
  LinkPair p;
  auto ch = *p.a->CreateDataChannel("proxy", {"tcp:127.0.0.1:22", true});
  ASSERT_NO_FATAL_FAILURE(p.Connect());
  auto rch = p.inbox.Next();  // never read: the receive queue fills up
  ASSERT_TRUE(rch);
  ASSERT_FALSE(ch->WaitOpen(Within(5s)));
  dataChannelConn w(ch, Addr{"tcp", "x:1"});

  std::atomic<bool> done{false};
  // Set by the writer when it starts a write with the buffer at its limit:
  // the peer drains some of it later, so sampling the amount from here can
  // miss the moment.
  std::atomic<bool> held{false};
  Error last;
  std::jthread writer([&] {
    std::string chunk(maxMessageLength, 'q');
    for (;;) {
      if (ch->BufferedAmount() + chunk.size() >= maxBufferedAmount) held = true;
      auto n = w.Write(chunk);
      if (!n.ok()) {
        last = n.error();
        break;
      }
    }
    done = true;
  });
  // Whatever fails below, the closed conn lets the writer end before it is joined.
  struct CloseOnExit {
    dataChannelConn& conn;
    ~CloseOnExit() { (void)conn.Close(); }
  } release{w};
  for (int i = 0; i < 3000 && !held; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(held);
  EXPECT_FALSE(done);
  EXPECT_FALSE(w.Close());
  writer.join();
  EXPECT_TRUE(done);
  EXPECT_TRUE(last);
  rch->Close();
}

}  // namespace
}  // namespace jovix::wsnet
