// Two peer connections in one process, joined over a real interface: this
// binary runs inside a network namespace (the library ignores loopback).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/webrtc/peer_connection.h"

namespace jovix::platform::webrtc {
namespace {

using namespace std::chrono_literals;

Context Within(std::chrono::milliseconds d) {
  return context::WithTimeout(context::Background(), d).first;
}

// Channels the answering side receives.
struct Inbox {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::shared_ptr<DataChannel>> got;
  std::shared_ptr<DataChannel> Next(std::chrono::milliseconds d = 10s) {
    std::unique_lock lk(mu);
    if (!cv.wait_for(lk, d, [&] { return !got.empty(); })) return nullptr;
    auto ch = got.front();
    got.erase(got.begin());
    return ch;
  }
};

struct Pair {
  // What the callbacks touch is declared first, so it outlives the connections.
  Inbox inbox;
  std::mutex mu;
  std::vector<State> states_a;
  std::shared_ptr<Factory> fa = *Factory::Create(), fb = *Factory::Create();
  std::unique_ptr<PeerConnection> a = *PeerConnection::Create(fa, {});
  std::unique_ptr<PeerConnection> b = *PeerConnection::Create(fb, {});

  Pair() {
    a->OnLocalCandidate(
        [this](const std::string& c) { EXPECT_TRUE(b->AddRemoteCandidate(c).ok()); });
    b->OnLocalCandidate(
        [this](const std::string& c) { EXPECT_TRUE(a->AddRemoteCandidate(c).ok()); });
    a->OnStateChange([this](State s) {
      std::lock_guard lk(mu);
      states_a.push_back(s);
    });
    b->OnDataChannel([this](std::shared_ptr<DataChannel> ch) {
      std::lock_guard lk(inbox.mu);
      inbox.got.push_back(std::move(ch));
      inbox.cv.notify_all();
    });
  }

  // a offers; b's candidates may arrive at a before a has the answer, and a's
  // at b before b has the offer: both are held.
  void Connect() {
    auto ctx = Within(15s);
    auto offer = a->CreateOffer(ctx);
    ASSERT_TRUE(offer.ok()) << offer.error().text();
    ASSERT_TRUE(a->SetLocalDescription(ctx, *offer).ok());
    std::this_thread::sleep_for(100ms);  // let a's candidates reach b first
    ASSERT_TRUE(b->SetRemoteDescription(ctx, *offer).ok());
    auto answer = b->CreateAnswer(ctx);
    ASSERT_TRUE(answer.ok()) << answer.error().text();
    ASSERT_TRUE(b->SetLocalDescription(ctx, *answer).ok());
    ASSERT_TRUE(a->SetRemoteDescription(ctx, *answer).ok());
    ASSERT_TRUE(a->WaitConnected(ctx).ok());
    ASSERT_TRUE(b->WaitConnected(ctx).ok());
  }
};

TEST(Link, ConnectsEchoesAndReportsClose) {
  Pair p;
  auto ch = *p.a->CreateDataChannel("proxy", {"tcp:127.0.0.1:22", true});
  auto unordered = *p.a->CreateDataChannel("proxy", {"udp:127.0.0.1:53", false});
  ASSERT_NO_FATAL_FAILURE(p.Connect());
  EXPECT_EQ(*p.a->SelectedLocalCandidateType(Within(5s)), "host");
  EXPECT_EQ(*p.b->SelectedLocalCandidateType(Within(5s)), "host");

  auto r1 = p.inbox.Next(), r2 = p.inbox.Next();
  ASSERT_TRUE(r1 && r2);
  if (r1->Protocol() != "tcp:127.0.0.1:22") std::swap(r1, r2);
  EXPECT_EQ(r1->Label(), "proxy");
  EXPECT_TRUE(r1->Ordered());
  EXPECT_EQ(r2->Protocol(), "udp:127.0.0.1:53");
  EXPECT_FALSE(r2->Ordered());

  ASSERT_TRUE(ch->WaitOpen(Within(5s)).ok());
  ASSERT_TRUE(ch->Send("ping").ok());
  auto m = r1->Read(Within(5s));
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->data, "ping");
  EXPECT_TRUE(m->binary);
  ASSERT_TRUE(r1->Send("pong", /*binary=*/false).ok());
  m = ch->Read(Within(5s));
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->data, "pong");
  EXPECT_FALSE(m->binary);
  std::string big(32 * 1024, 'z');
  ASSERT_TRUE(unordered->WaitOpen(Within(5s)).ok());
  ASSERT_TRUE(unordered->Send(big).ok());
  EXPECT_EQ(r2->Read(Within(5s))->data, big);

  // An accepted channel is open already; its open handler still runs, once.
  std::atomic<int> opens{0};
  r1->OnOpen([&] { opens++; });
  for (int i = 0; i < 100 && opens == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(opens, 1);

  std::atomic<bool> closed_seen{false};
  r1->OnClose([&] { closed_seen = true; });
  ch->Close();
  auto end = r1->Read(Within(5s));
  ASSERT_FALSE(end.ok());
  EXPECT_TRUE(errors::Is(end.error(), ErrChannelClosed)) << end.error().text();
  for (int i = 0; i < 100 && !closed_seen; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(closed_seen);
  EXPECT_EQ(r1->State(), ChannelState::kClosed);

  std::lock_guard lk(p.mu);
  ASSERT_FALSE(p.states_a.empty());
  EXPECT_EQ(p.states_a.back(), State::kConnected);
}

// The receiver stops reading: the sender must be held back instead of the
// receiver's memory growing. Afterwards every byte arrives in order.
TEST(Link, SlowReaderHoldsBackTheSender) {
  Pair p;
  auto ch = *p.a->CreateDataChannel("bulk", {"", true});
  ASSERT_NO_FATAL_FAILURE(p.Connect());
  auto rx = p.inbox.Next();
  ASSERT_TRUE(rx);
  ASSERT_TRUE(ch->WaitOpen(Within(5s)).ok());

  std::atomic<uint64_t> sent{0};
  std::atomic<bool> stop{false};
  std::jthread sender([&] {
    std::string msg(32 * 1024, '\0');
    for (uint64_t seq = 0; !stop; ++seq) {
      std::memcpy(msg.data(), &seq, sizeof(seq));
      while (ch->BufferedAmount() + msg.size() >= (1u << 20) && !stop)
        std::this_thread::sleep_for(1ms);
      if (stop || !ch->Send(msg).ok()) return;
      sent += msg.size();
    }
  });
  std::this_thread::sleep_for(1500ms);
  uint64_t while_stalled = sent;
  std::printf("sent while the reader stalled: %.1f MiB\n", while_stalled / 1048576.0);
  // Unchecked, this link moves well over 100 MB/s.
  EXPECT_LT(while_stalled, 24u << 20) << "sender was not held back";
  EXPECT_GT(while_stalled, 2u << 20);

  // Reading resumes: the sender moves again and nothing is lost or reordered.
  uint64_t got = 0;
  for (uint64_t seq = 0; got < while_stalled + (8u << 20); ++seq) {
    auto m = rx->Read(Within(10s));
    ASSERT_TRUE(m.ok()) << m.error().text();
    uint64_t v;
    std::memcpy(&v, m->data.data(), sizeof(v));
    ASSERT_EQ(v, seq);
    got += m->data.size();
  }
  stop = true;
}

// While one side leaves a channel unread, everything else of that side
// still runs: it sends on another channel, and the peer's data waits in the
// peer's buffers, not in ours. Every byte arrives once reading resumes.
TEST(Link, StalledReaderLeavesTheOtherDirectionFlowing) {
  Pair p;
  auto ab = *p.a->CreateDataChannel("a-to-b", {"", true});
  auto from_b = *p.a->CreateDataChannel("b-to-a", {"", true});
  ASSERT_NO_FATAL_FAILURE(p.Connect());
  auto r1 = p.inbox.Next(), r2 = p.inbox.Next();
  ASSERT_TRUE(r1 && r2);
  if (r1->Label() != "a-to-b") std::swap(r1, r2);
  auto& stalled = r1;  // b never reads it until the end
  auto& to_a = r2;     // b writes, a reads
  ASSERT_TRUE(ab->WaitOpen(Within(5s)).ok());

  auto send = [](DataChannel& ch, uint64_t bytes, std::atomic<bool>& stop) {
    std::string msg(32 * 1024, '\0');
    for (uint64_t seq = 0; seq * msg.size() < bytes && !stop; ++seq) {
      std::memcpy(msg.data(), &seq, sizeof(seq));
      while (ch.BufferedAmount() + msg.size() >= (1u << 20) && !stop)
        std::this_thread::sleep_for(1ms);
      if (stop || !ch.Send(msg).ok()) return;
    }
  };
  std::atomic<bool> stop{false};
  std::jthread flood([&] { send(*ab, UINT64_MAX, stop); });
  std::this_thread::sleep_for(500ms);  // b's side of a-to-b fills up

  constexpr uint64_t kBack = 16u << 20;
  std::jthread back([&] { send(*to_a, kBack, stop); });
  uint64_t got = 0;
  for (uint64_t seq = 0; got < kBack; ++seq) {
    auto m = from_b->Read(Within(10s));
    ASSERT_TRUE(m.ok()) << "b's writes stalled after " << got << " bytes: " << m.error().text();
    uint64_t v;
    std::memcpy(&v, m->data.data(), sizeof(v));
    ASSERT_EQ(v, seq);
    got += m->data.size();
  }
  stop = true;
  flood.join();
  for (uint64_t seq = 0;; ++seq) {
    auto m = stalled->Read(Within(2s));
    if (!m.ok()) break;
    uint64_t v;
    std::memcpy(&v, m->data.data(), sizeof(v));
    ASSERT_EQ(v, seq);
  }
}

TEST(Link, BufferedAmountLowFiresOnTheWayDown) {
  Pair p;
  auto ch = *p.a->CreateDataChannel("bulk", {"", true});
  ASSERT_NO_FATAL_FAILURE(p.Connect());
  auto rx = p.inbox.Next();
  ASSERT_TRUE(rx);
  ASSERT_TRUE(ch->WaitOpen(Within(5s)).ok());
  std::atomic<int> lows{0};
  ch->SetBufferedAmountLowThreshold(256 * 1024);
  ch->OnBufferedAmountLow([&] { lows++; });
  // The transport takes a few MiB itself before the channel has to buffer.
  std::string msg(32 * 1024, 'b');
  int n = 0;
  while (ch->BufferedAmount() <= 256u * 1024 && n < 320) {
    ASSERT_TRUE(ch->Send(msg).ok());
    ++n;
  }
  EXPECT_GT(ch->BufferedAmount(), 256u * 1024) << n << " messages sent";
  for (int i = 0; i < n; ++i) ASSERT_TRUE(rx->Read(Within(10s)).ok());
  for (int i = 0; i < 100 && lows == 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_GE(lows, 1);
  EXPECT_EQ(ch->BufferedAmount(), 0u);
}

// Tearing down while traffic flows releases blocked readers and writers.
TEST(Link, TeardownDuringTraffic) {
  for (int order = 0; order < 2; ++order) {
    Pair p;
    auto ch = *p.a->CreateDataChannel("bulk", {"", true});
    ASSERT_NO_FATAL_FAILURE(p.Connect());
    auto rx = p.inbox.Next();
    ASSERT_TRUE(rx);
    ASSERT_TRUE(ch->WaitOpen(Within(5s)).ok());
    std::jthread reader([&] {
      while (rx->Read(Within(20s)).ok()) std::this_thread::sleep_for(1ms);
    });
    std::jthread writer([&] {
      std::string msg(32 * 1024, 'w');
      while (true) {
        while (ch->BufferedAmount() > (1u << 20)) std::this_thread::sleep_for(1ms);
        if (!ch->Send(msg).ok()) return;
      }
    });
    std::this_thread::sleep_for(300ms);
    if (order == 0) {
      p.b.reset();  // the reader's side goes
      p.a->Close();
    } else {
      p.a.reset();  // the writer's side goes
      p.b->Close();
    }
    writer.join();
    reader.join();
  }
}

// An in-memory stream: what the library writes is kept for the test to look
// at; reads block until Close.
class RecordingStream : public ByteStream {
 public:
  Result<size_t> Read(std::span<char>) override {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return closed_; });
    return size_t{0};
  }
  Error Write(std::span<const char> data) override {
    std::lock_guard lk(mu_);
    written_.append(data.data(), data.size());
    cv_.notify_all();
    return {};
  }
  void Close() override {
    std::lock_guard lk(mu_);
    closed_ = true;
    cv_.notify_all();
  }
  std::string WaitWritten(size_t n) {
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, 5s, [&] { return written_.size() >= n; });
    return written_;
  }
  bool closed() {
    std::lock_guard lk(mu_);
    return closed_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::string written_;
  bool closed_ = false;
};

Config RelayOverTcp(TcpDialer dialer) {
  Config cfg;
  cfg.ice_servers = {IceServer::Password({"turn:127.0.0.1:3478?transport=tcp"}, "u", "p")};
  cfg.policy = TransportPolicy::kRelay;
  cfg.network = NetworkMode::kTcp;
  cfg.tcp_dialer = std::move(dialer);
  return cfg;
}

void StartGathering(PeerConnection& pc) {
  ASSERT_TRUE(pc.CreateDataChannel("c", {}).ok());
  auto offer = pc.CreateOffer(Within(5s));
  ASSERT_TRUE(offer.ok());
  ASSERT_TRUE(pc.SetLocalDescription(Within(5s), *offer).ok());
}

// Gathering needs an interface with a route, hence here.
// The TURN client speaks through the dialled stream: its first bytes are a
// framed STUN Allocate request.
TEST(TcpDialer, CarriesTurnOverTheDialledStream) {
  auto f = *Factory::Create();
  auto stream = std::make_shared<RecordingStream>();
  struct Shared : ByteStream {  // hands the test's stream to the library
    std::shared_ptr<RecordingStream> s;
    Result<size_t> Read(std::span<char> b) override { return s->Read(b); }
    Error Write(std::span<const char> d) override { return s->Write(d); }
    void Close() override { s->Close(); }
  };
  std::atomic<int> calls{0};
  auto pc = *PeerConnection::Create(
      f, RelayOverTcp([&](const Context&, const std::string& host,
                          uint16_t port) -> Result<std::unique_ptr<ByteStream>> {
        calls++;
        EXPECT_EQ(host, "127.0.0.1");
        EXPECT_EQ(port, 3478);
        auto s = std::make_unique<Shared>();
        s->s = stream;
        return std::unique_ptr<ByteStream>(std::move(s));
      }));
  StartGathering(*pc);
  std::string got = stream->WaitWritten(20);
  ASSERT_GE(got.size(), 20u);
  EXPECT_EQ(got[0], 0x00);
  EXPECT_EQ(got[1], 0x03);  // Allocate request
  size_t len = (static_cast<unsigned char>(got[2]) << 8) | static_cast<unsigned char>(got[3]);
  EXPECT_EQ(got.size() % 4, 0u);
  EXPECT_LE(20 + len, got.size());
  EXPECT_EQ(calls, 1);
  pc.reset();
  EXPECT_TRUE(stream->closed());  // the stream does not outlive its connection
}

// A dial still under way when the connection goes is cancelled and joined.
TEST(TcpDialer, PendingDialEndsWithTheConnection) {
  auto f = *Factory::Create();
  std::atomic<int> calls{0};
  std::atomic<bool> cancelled{false};
  auto pc =
      *PeerConnection::Create(f, RelayOverTcp([&](const Context& ctx, const std::string&,
                                                  uint16_t) -> Result<std::unique_ptr<ByteStream>> {
                                calls++;
                                ctx.Wait();
                                cancelled = true;
                                return ctx.Err();
                              }));
  StartGathering(*pc);
  for (int i = 0; i < 250 && calls == 0; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(calls, 1);
  pc.reset();
  EXPECT_TRUE(cancelled);
}

}  // namespace
}  // namespace jovix::platform::webrtc
