#include "pkg/wsnet/listen.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "pkg/jovixsdk/legacy/http_error.h"
#include "pkg/wsnet/dial.h"
#include "pkg/wsnet/link_test_util.h"
#include "pkg/wsnet/listen_dial.h"
#include "pkg/wsnet/signal.h"
#include "pkg/wsnet/test_servers_test_util.h"
#include "pkg/wsnet/turn_proxy.h"
#include "tests/support/fake_deploy.h"
#include "tests/support/loopback.h"

namespace jovix::wsnet {
namespace {

using namespace std::chrono_literals;
using testing::Within;

// The relay test's state maps the agent token below to this workspace, so that a client dialling
// the workspace is led to the listener holding the token.
constexpr const char* kWorkspace = "60a1b2c3d4e5f60718293a01";
constexpr const char* kAgentToken = "sample-agent-token-dev";

// Keeps each entry as its message and its fields' JSON, rendered at once.
struct LogSink : slog::Sink {
  // Guards entries, since the listener's tasks may log while a test is counting or searching.
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> entries;
  void LogEntry(const Context&, const slog::SinkEntry& e) override {
    std::string fields = e.Fields.MarshalJSON();
    std::lock_guard lk(mu);
    entries.emplace_back(e.Message, std::move(fields));
  }
  void Sync() override {}
  std::string All() {
    std::lock_guard lk(mu);
    std::string out;
    for (auto& [message, fields] : entries) out += message + " " + fields + "\n";
    return out;
  }
  // Matches the whole message, not a part of it, so "connecting to broker" does not also count the
  // "connecting to broker failed, retrying" entries.
  int Count(const std::string& message) {
    std::lock_guard lk(mu);
    int n = 0;
    for (auto& e : entries) n += e.first == message ? 1 : 0;
    return n;
  }
};

// Writes data and reads until as many bytes have come back, because a stream may return them in
// pieces. A failure becomes part of the returned text: if the peer ended after two bytes of "two",
// the caller's comparison would show "tw (end)".
std::string Roundtrip(xio::ReadWriteCloser& c, const std::string& data) {
  auto w = c.Write(data);
  if (!w.ok()) return "write failed: " + w.error().text();
  std::string got;
  std::vector<char> buf(32768);
  while (got.size() < data.size()) {
    auto n = c.Read(buf);
    if (!n.ok()) return got + " read failed: " + n.error().text();
    if (*n == 0) return got + " (end)";
    got.append(buf.data(), *n);
  }
  return got;
}

struct Fixture {
  std::unique_ptr<tests_support::FakeDeploy> fake;
  std::shared_ptr<LogSink> sink = std::make_shared<LogSink>();
  slog::Logger log() const { return slog::Logger().AppendSinks({sink}); }
  std::string broker(const char* token = kAgentToken) const {
    return ListenEndpoint(fake->URL(), token);
  }

  explicit Fixture(std::string_view state = {}) {
    auto f = tests_support::FakeDeploy::Start(state);
    // A constructor cannot use ASSERT, which returns from its function; a failed start leaves fake
    // null, and the tests check that before using it.
    EXPECT_TRUE(f.ok()) << f.error().text();
    if (f.ok()) fake = std::move(*f);
  }
};

// Covers both kinds of first failure: a broker that refuses the upgrade, which gives an HTTPError
// with its status, and one that cannot be reached.
TEST(Listen, FirstConnectionFailureIsReturned) {
  Fixture fx;
  ASSERT_TRUE(fx.fake);
  auto refused = Listen(Within(20s), fx.broker("wrong"), "wrong", fx.log());
  ASSERT_FALSE(refused.ok());
  const auto* http = platform::errors::As<legacy::HTTPError>(refused.error());
  ASSERT_NE(http, nullptr) << refused.error().text();
  EXPECT_EQ(http->StatusCode(), 401);
  // The token travels in the broker URL, so the URL kept in the error must have it masked.
  EXPECT_EQ(http->URL().find("wrong"), std::string::npos) << http->URL();

  auto u = platform::url::Parse("http://127.0.0.1:1");
  auto unreachable = Listen(Within(20s), ListenEndpoint(*u, "t"), "t", fx.log());
  ASSERT_FALSE(unreachable.ok());
  // Nothing retried, nothing closed.
  EXPECT_EQ(fx.sink->Count("connecting to broker failed, retrying"), 0);
  EXPECT_EQ(fx.sink->Count("listener closed"), 0);
  // One attempt for each of the two Listen calls.
  EXPECT_EQ(fx.sink->Count("connecting to broker"), 2);
}

TEST(Listen, CloseTwiceAndMaskedBrokerURL) {
  Fixture fx;
  ASSERT_TRUE(fx.fake);
  auto l = Listen(Within(20s), fx.broker(), kAgentToken, fx.log());
  ASSERT_TRUE(l.ok()) << l.error().text();
  EXPECT_EQ((*l)->Addr(), nullptr);
  EXPECT_TRUE((*l)->Close().ok());
  EXPECT_EQ((*l)->Close().text(), "already closed");
  EXPECT_EQ(fx.sink->Count("listener closed"), 2);
  std::string logs = fx.sink->All();
  EXPECT_EQ(logs.find(kAgentToken), std::string::npos) << logs;
  EXPECT_NE(logs.find("service_token=********"), std::string::npos) << logs;
}

TEST(Listen, ReconnectsOnceTheBrokerTakesItAgain) {
  Fixture fx;
  ASSERT_TRUE(fx.fake);
  auto saved = connectionRetryInterval.load();
  connectionRetryInterval = 50ms;
  auto l = Listen(Within(60s), fx.broker(), kAgentToken, fx.log());
  ASSERT_TRUE(l.ok()) << l.error().text();
  // Reset sends the agent away; the next two attempts are refused.
  ASSERT_TRUE(fx.fake->Reset().ok());
  // The second refusal has no error envelope: its text is the URL and status.
  ASSERT_TRUE(
      fx.fake
          ->AddOverride(
              R"({"path": "/api/private/tavrun/listen", "status": 503, "body": {"error": {"msg": "busy"}}, "count": 1})")
          .ok());
  ASSERT_TRUE(
      fx.fake
          ->AddOverride(
              R"({"path": "/api/private/tavrun/listen", "status": 503, "body_text": "busy", "count": 1})")
          .ok());
  auto ctx = Within(30s);
  while (fx.sink->Count("reconnected to broker") == 0 && !ctx.Done()) ctx.WaitFor(10ms);
  connectionRetryInterval = saved;
  EXPECT_EQ(fx.sink->Count("disconnected from broker, reconnecting"), 1) << fx.sink->All();
  // The override may have been added after the first attempt already ran.
  EXPECT_LE(fx.sink->Count("connecting to broker failed, retrying"), 2) << fx.sink->All();
  EXPECT_EQ(fx.sink->Count("reconnected to broker"), 1) << fx.sink->All();
  EXPECT_EQ(fx.sink->All().find(kAgentToken), std::string::npos) << fx.sink->All();
  EXPECT_TRUE((*l)->Close().ok());
}

TEST(Listen, EndsWithItsContext) {
  Fixture fx;
  ASSERT_TRUE(fx.fake);
  auto [ctx, cancel] = platform::context::WithCancel(platform::context::Background());
  auto l = Listen(ctx, fx.broker(), kAgentToken, fx.log());
  ASSERT_TRUE(l.ok()) << l.error().text();
  // There is no Close before this, so the listener itself has to take the ended context as its end
  // and not as a dropped connection to retry.
  cancel();
  l->reset();  // joins every task of the listener
  EXPECT_EQ(fx.sink->Count("reconnected to broker"), 0);
}

TEST(DialNetwork, FailuresNameTheirOperation) {
  struct Case {
    const char* network;
    const char* address;
    const char* prefix;
  };
  const Case cases[] = {
      {"tcp", "127.0.0.1:1", "dial tcp 127.0.0.1:1: connect: connection refused"},
      {"tcp4", "127.0.0.1:1", "dial tcp4 127.0.0.1:1: connect: connection refused"},
      {"sctp", "127.0.0.1:1", "dial sctp: unknown network sctp"},
      {"tcp", "no-such-host.invalid:80", "dial tcp: lookup no-such-host.invalid: "},
  };
  for (const auto& c : cases) {
    auto r = dialNetwork(Within(10s), c.network, c.address);
    ASSERT_FALSE(r.ok()) << c.address;
    EXPECT_TRUE(r.error().text().starts_with(c.prefix)) << r.error().text();
    const auto* op = platform::errors::As<netOpError>(r.error());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->Op, "dial");
    EXPECT_EQ(op->Net, c.network);
  }
  tests_support::LoopbackEcho tcp(SOCK_STREAM), udp(SOCK_DGRAM);
  for (auto [net, addr] : {std::pair{"tcp", tcp.addr()}, std::pair{"udp", udp.addr()}}) {
    auto c = dialNetwork(Within(10s), net, addr);
    ASSERT_TRUE(c.ok()) << c.error().text();
    EXPECT_EQ(Roundtrip(**c, "hello"), "hello");
    // Close ends a read that another thread is blocked in.
    std::jthread reader([&] {
      std::vector<char> buf(16);
      auto n = (*c)->Read(buf);
      EXPECT_TRUE(n.ok() && *n == 0);
    });
    EXPECT_TRUE((*c)->Close().ok());
  }
}

// A client through the fake's broker to the listener, over a real interface.
TEST(ListenLink, ServesTheDialerOverTCPAndUDP) {
  JOVIX_NEEDS_LINK();
  Fixture fx;
  ASSERT_TRUE(fx.fake);
  auto l = Listen(Within(20s), fx.broker(), kAgentToken, fx.log());
  ASSERT_TRUE(l.ok()) << l.error().text();
  tests_support::LoopbackEcho tcp(SOCK_STREAM), udp(SOCK_DGRAM);

  DialOptions opts;
  opts.ICEServers = {};
  opts.Log = fx.log();
  auto d = DialWebsocket(Within(30s), ConnectEndpoint(fx.fake->URL(), kWorkspace, fx.fake->token()),
                         opts);
  ASSERT_TRUE(d.ok()) << d.error().text() << "\n" << fx.sink->All();
  EXPECT_TRUE((*d)->Ping(Within(15s)).ok());
  EXPECT_TRUE((*d)->Ping(Within(15s)).ok());

  auto t = (*d)->DialContext(Within(15s), "tcp", tcp.addr());
  ASSERT_TRUE(t.ok()) << t.error().text();
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>('a' + i % 26);
  std::string got;
  std::jthread writer([&] {
    for (size_t off = 0; off < big.size(); off += 32768)
      EXPECT_TRUE((*t)->Write(big.substr(off, 32768)).ok());
  });
  std::vector<char> buf(32768);
  while (got.size() < big.size()) {
    auto n = (*t)->Read(buf);
    ASSERT_TRUE(n.ok() && *n > 0);
    got.append(buf.data(), *n);
  }
  writer.join();
  EXPECT_TRUE(got == big);
  EXPECT_TRUE((*t)->Close().ok());

  auto u = (*d)->DialContext(Within(15s), "udp", udp.addr());
  ASSERT_TRUE(u.ok()) << u.error().text();
  EXPECT_EQ(Roundtrip(**u, "datagram one"), "datagram one");
  EXPECT_EQ(Roundtrip(**u, "two"), "two");
  EXPECT_TRUE((*u)->Close().ok());

  // The agent's answers for what it cannot or may not dial.
  auto refused = (*d)->DialContext(Within(15s), "tcp", "localhost:1");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().text().starts_with("dial tcp: dial tcp ")) << refused.error().text();
  EXPECT_TRUE(refused.error().text().ends_with(":1: connect: connection refused"))
      << refused.error().text();
  const auto* op = platform::errors::As<OpError>(refused.error());
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->Net, "tcp");
  EXPECT_EQ(op->Op, "dial");
  auto bad = (*d)->DialContext(Within(15s), "tcp", "nohostport");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "invalid dial address: tcp:nohostport");

  std::string logs = fx.sink->All();
  EXPECT_NE(logs.find("\"ice_proto\":\"stun\""), std::string::npos) << logs;
  EXPECT_NE(logs.find("\"conn_id\":1"), std::string::npos) << logs;
  EXPECT_NE(logs.find("data channel initialized, tunneling"), std::string::npos) << logs;
  EXPECT_NE(logs.find("\"dc_proto\":\"udp:" + udp.addr() + "\""), std::string::npos) << logs;
  // Both sides log the descriptions they exchange, never their ICE passwords.
  for (const char* line :
       {"created offer", "received answer", "set remote description", "set local description"}) {
    EXPECT_EQ(fx.sink->Count(line), 1) << line;
  }
  int passwords = 0;
  for (size_t at = logs.find("a=ice-pwd:"); at != std::string::npos;
       at = logs.find("a=ice-pwd:", at + 1)) {
    ++passwords;
    EXPECT_EQ(logs.substr(at + 10, slog::Mask("x").size() + 2), slog::Mask("x") + "\\r")
        << logs.substr(at, 60);
  }
  EXPECT_GE(passwords, 4);
  EXPECT_TRUE((*l)->Close().ok());
}

// Both ends relay only, every TURN connection carried through the fake's
// TURN proxy to coturn.
TEST(ListenLink, RelaysThroughTheTURNProxy) {
  JOVIX_NEEDS_LINK();
  std::string why;
  auto turn = testing::Coturn::Start({"~proxyturnmarker~:~proxyturnmarker~"}, &why, "10.77.0.1");
  ASSERT_TRUE(turn.has_value()) << why;
  Fixture fx(R"({"sessions": {"sess-tok": "u1"}, "agent_tokens": {")" + std::string(kAgentToken) +
             R"(": ")" + kWorkspace +
             R"("}, "users": [{"id": "u1", "email": "a@x", "username": "a"}],
      "workspaces": [{"id": ")" +
             kWorkspace + R"(", "name": "w", "user_id": "u1"}],
      "turn": {"address": "10.77.0.1:)" +
             std::to_string(turn->port) + R"("}})");
  ASSERT_TRUE(fx.fake);
  auto l = Listen(Within(20s), fx.broker(), kAgentToken, fx.log());
  ASSERT_TRUE(l.ok()) << l.error().text();
  tests_support::LoopbackEcho tcp(SOCK_STREAM);

  DialOptions opts;
  opts.ICEServers = {TURNProxyICECandidate()};
  opts.TURNProxyAuthToken = "sess-tok";
  opts.TURNLocalProxyURL = fx.fake->URL();
  opts.TURNRemoteProxyURL = fx.fake->URL();
  auto d =
      DialWebsocket(Within(40s), ConnectEndpoint(fx.fake->URL(), kWorkspace, "sess-tok"), opts);
  ASSERT_TRUE(d.ok()) << d.error().text() << "\n" << fx.sink->All();
  auto pair = (*d)->Candidates(Within(5s));
  ASSERT_TRUE(pair.ok() && *pair);
  EXPECT_EQ((*pair)->LocalType, "relay");
  auto t = (*d)->DialContext(Within(15s), "tcp", tcp.addr());
  ASSERT_TRUE(t.ok()) << t.error().text();
  EXPECT_EQ(Roundtrip(**t, "through the relay"), "through the relay");
  EXPECT_TRUE((*t)->Close().ok());

  std::string logs = fx.sink->All();
  EXPECT_NE(logs.find("\"ice_proto\":\"turn\""), std::string::npos) << logs;
  // The pseudo server is never checked; the agent's proxy used its own token.
  EXPECT_EQ(logs.find("validating ICE server"), std::string::npos) << logs;
  auto reqs = fx.fake->RequestsTo("/api/private/turn");
  ASSERT_TRUE(reqs.ok());
  bool agent_token_used = false;
  for (const auto& r : *reqs) {
    std::string token;
    if (tests_support::HasHeader(r, "Session-Token", &token) && token == kAgentToken)
      agent_token_used = true;
  }
  EXPECT_TRUE(agent_token_used);
  EXPECT_TRUE((*l)->Close().ok());
}

}  // namespace
}  // namespace jovix::wsnet
