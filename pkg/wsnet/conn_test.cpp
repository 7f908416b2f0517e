#include "pkg/wsnet/conn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include "pkg/wsnet/link_test_util.h"
#include "pkg/wsnet/listen_dial.h"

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
  std::shared_ptr<webrtc::DataChannel> ch =
      *pc->CreateDataChannel("proxy", {"tcp:127.0.0.1:22", true});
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
  EXPECT_TRUE(platform::errors::Is(exact.error(), webrtc::ErrChannelClosed))
      << exact.error().text();

  auto when = std::chrono::system_clock::now();
  EXPECT_TRUE(c.SetDeadline(when).ok());
  EXPECT_TRUE(c.SetReadDeadline(when).ok());
  EXPECT_TRUE(c.SetWriteDeadline(when).ok());
  ASSERT_TRUE(c.LocalAddr() && c.RemoteAddr());
  EXPECT_EQ(c.LocalAddr()->Network(), "tcp");
  EXPECT_EQ(c.RemoteAddr()->String(), "127.0.0.1:22");

  dataChannelConn agentSide(l.ch, std::nullopt);
  EXPECT_FALSE(agentSide.LocalAddr());
  EXPECT_FALSE(agentSide.RemoteAddr());
  EXPECT_TRUE(c.Close().ok());
  EXPECT_TRUE(c.Close().ok());
  char buf[8];
  EXPECT_EQ(*c.Read(buf), 0u);
}

TEST(DataChannelConnLink, CarriesBytesWithinTheBufferLimitAndShortReadsLoseNothing) {
  JOVIX_NEEDS_LINK();
  LinkPair p;
  std::shared_ptr<webrtc::DataChannel> ch, rch;
  ASSERT_NO_FATAL_FAILURE(p.ConnectWithProxyChannel(ch, rch));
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
  EXPECT_TRUE(writeErr.ok()) << writeErr.text();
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
  EXPECT_TRUE(w.Close().ok());
  EXPECT_EQ(*r.Read(buf), 0u);
}

TEST(DataChannelConnLink, CloseReleasesAWriterWaitingForTheBuffer) {
  JOVIX_NEEDS_LINK();
  LinkPair p;
  std::shared_ptr<webrtc::DataChannel> ch, rch;
  // rch is never read: its receive queue fills up
  ASSERT_NO_FATAL_FAILURE(p.ConnectWithProxyChannel(ch, rch));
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
  EXPECT_TRUE(w.Close().ok());
  writer.join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(last.ok());
  rch->Close();
}

std::string Pattern(size_t n, unsigned seed) {
  std::string data(n, '\0');
  std::mt19937 rng(seed);
  for (auto& c : data) c = static_cast<char>(rng());
  return data;
}

// Reads until the end of the stream.
std::string ReadAll(dataChannelConn& c) {
  std::string got;
  std::vector<char> buf(maxMessageLength);
  for (;;) {
    auto n = c.Read(buf);
    if (!n.ok() || *n == 0) return got;
    got.append(buf.data(), *n);
  }
}

// One side echoes with a single thread, as a copy through a local service
// does: while its write waits for the send buffer, it reads nothing. The
// other side writes and reads at once. Every byte comes back in order.
TEST(DataChannelConnLink, OneThreadEchoOfBulkTrafficCompletes) {
  JOVIX_NEEDS_LINK();
  LinkPair p;
  std::shared_ptr<webrtc::DataChannel> ch, rch;
  ASSERT_NO_FATAL_FAILURE(p.ConnectWithProxyChannel(ch, rch));
  dataChannelConn client(ch, Addr{"tcp", "127.0.0.1:22"});
  dataChannelConn agent(rch, std::nullopt);

  std::jthread echo([&] {
    std::vector<char> buf(maxMessageLength);
    for (;;) {
      auto n = agent.Read(buf);
      if (!n.ok() || *n == 0) return;
      if (!agent.Write(std::string_view(buf.data(), *n)).ok()) return;
    }
  });
  const std::string data = Pattern(48 << 20, 5);
  std::jthread writer([&] {
    for (size_t off = 0; off < data.size(); off += maxMessageLength) {
      if (!client.Write(std::string_view(data).substr(off, maxMessageLength)).ok()) return;
    }
  });
  // Whatever fails below, the closed conns end both threads before they are joined.
  struct CloseOnExit {
    dataChannelConn& a;
    dataChannelConn& b;
    ~CloseOnExit() {
      (void)a.Close();
      (void)b.Close();
    }
  } release{client, agent};
  // A hung echo shows as a stalled read: give up on it from here.
  std::atomic<size_t> received{0};
  std::jthread watchdog([&](std::stop_token st) {
    size_t last = 0;
    for (int quiet = 0; quiet < 100 && !st.stop_requested(); ++quiet) {
      std::this_thread::sleep_for(100ms);
      if (received != last) quiet = 0;
      last = received;
    }
    if (st.stop_requested()) return;
    rch->Close();
    ch->Close();
  });
  std::string got;
  std::vector<char> buf(maxMessageLength);
  while (got.size() < data.size()) {
    auto n = client.Read(buf);
    if (!n.ok() || *n == 0) break;
    got.append(buf.data(), *n);
    received = got.size();
  }
  watchdog.request_stop();
  ASSERT_EQ(got.size(), data.size()) << "the echo stalled";
  EXPECT_TRUE(got == data);
}

// What is written right before a close all arrives, then the end; in both
// directions, for a short answer and for more than the buffers hold.
TEST(DataChannelConnLink, WriteThenCloseDeliversEveryByte) {
  JOVIX_NEEDS_LINK();
  struct Case {
    const char* name;
    bool from_dialer;
    size_t size;
  } cases[] = {
      {"dialer, 100000 bytes", true, 100000},
      {"agent, 100000 bytes", false, 100000},
      {"dialer, 8 MiB", true, 8 << 20},
      {"agent, 8 MiB", false, 8 << 20},
  };
  for (const auto& c : cases) {
    LinkPair p;
    std::shared_ptr<webrtc::DataChannel> ch, rch;
    ASSERT_NO_FATAL_FAILURE(p.ConnectWithProxyChannel(ch, rch));
    ASSERT_TRUE(rch->WaitOpen(Within(5s)).ok());
    dataChannelConn dialer(ch, Addr{"tcp", "127.0.0.1:22"});
    dataChannelConn agent(rch, std::nullopt);
    dataChannelConn& w = c.from_dialer ? dialer : agent;
    dataChannelConn& r = c.from_dialer ? agent : dialer;

    const std::string data = Pattern(c.size, 9);
    std::string got;
    std::jthread reader([&] { got = ReadAll(r); });
    Error failed;
    for (size_t off = 0; off < data.size() && failed.ok(); off += maxMessageLength) {
      if (auto n = w.Write(std::string_view(data).substr(off, maxMessageLength)); !n.ok())
        failed = n.error();
    }
    EXPECT_TRUE(failed.ok()) << c.name << ": " << failed.text();
    EXPECT_TRUE(w.Close().ok());
    reader.join();
    EXPECT_EQ(got.size(), data.size()) << c.name;
    EXPECT_TRUE(got == data) << c.name;
  }
}

// The tunnel's join of a local socket and a stream: whichever end stops
// first, what it wrote before reaches the other end whole.
TEST(DataChannelConnLink, BicopyDeliversWhatWasWrittenBeforeEitherEndStops) {
  JOVIX_NEEDS_LINK();
  for (bool local_ends : {true, false}) {
    SCOPED_TRACE(local_ends ? "the local socket ends" : "the agent's side closes");
    LinkPair p;
    std::shared_ptr<webrtc::DataChannel> ch, rch;
    ASSERT_NO_FATAL_FAILURE(p.ConnectWithProxyChannel(ch, rch));
    ASSERT_TRUE(rch->WaitOpen(Within(5s)).ok());
    dataChannelConn stream(ch, Addr{"tcp", "127.0.0.1:22"});
    dataChannelConn agent(rch, std::nullopt);
    int sp[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sp), 0);
    netConn local(sp[0]);
    std::jthread bicopy([&] { xio::Bicopy(platform::context::Background(), local, stream); });

    const std::string data = Pattern(8 << 20, 11);
    std::string got;
    if (local_ends) {
      std::jthread reader([&] { got = ReadAll(agent); });
      for (size_t off = 0; off < data.size();) {
        ssize_t n = ::send(sp[1], data.data() + off, data.size() - off, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        off += static_cast<size_t>(n);
      }
      ::shutdown(sp[1], SHUT_WR);
    } else {
      std::jthread reader([&] {
        char buf[65536];
        for (ssize_t n; (n = ::read(sp[1], buf, sizeof buf)) > 0;)
          got.append(buf, static_cast<size_t>(n));
      });
      for (size_t off = 0; off < data.size(); off += maxMessageLength) {
        ASSERT_TRUE(agent.Write(std::string_view(data).substr(off, maxMessageLength)).ok());
      }
      EXPECT_TRUE(agent.Close().ok());
    }
    bicopy.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    ::close(sp[1]);
  }
}

}  // namespace
}  // namespace jovix::wsnet
