/*
 * Runs the dialer against a fake deployment's broker and a Python agent started as a child
 * process, whose mode selects how it behaves or fails. The tests cover refused upgrades, pings,
 * streams, timeouts, errors sent by the agent and the loss of the connection. Agent must be built
 * before dialing, as its constructor waits until the process reports itself ready. MemorySink
 * gathers the log entries, so a test can check that secrets stay out of them.
 */
#include "pkg/wsnet/dial.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "pkg/jovixsdk/legacy/http_error.h"
#include "pkg/wsnet/link_test_util.h"
#include "platform/process/process.h"
#include "tests/support/fake_deploy.h"
#include "tests/support/loopback.h"

namespace jovix::wsnet {
namespace {

using namespace std::chrono_literals;
using testing::Within;
namespace process = platform::process;

constexpr const char* kWorkspace = "60a1b2c3d4e5f60718293a01";
constexpr const char* kAgentToken = "sample-agent-token-dev";

// Keeps every entry for inspection.
struct MemorySink : slog::Sink {
  // Entries come from the watcher thread and the connection's handlers as well as from the test's
  // own thread.
  std::mutex mu;
  std::vector<slog::SinkEntry> entries;
  void LogEntry(const Context&, const slog::SinkEntry& e) override {
    std::lock_guard lk(mu);
    entries.push_back(e);
  }
  void Sync() override {}
  std::string All() {
    std::lock_guard lk(mu);
    std::string out;
    // One line per entry, its message followed by its fields as JSON, so a test can search for a
    // secret or an exact field.
    for (auto& e : entries) out += e.Message + " " + e.Fields.MarshalJSON() + "\n";
    return out;
  }
};

// The aiortc agent on the fake's broker, ready once it has said so.
struct Agent {
  std::optional<process::Process> p;
  explicit Agent(const tests_support::FakeDeploy& fake, const char* mode = "normal") {
    auto r = process::Process::Start({
        .argv = {"/usr/bin/python3",
                 std::string(JOVIX_SOURCE_DIR) + "/tests/interop/wsnet/aiortc_agent.py", "--url",
                 fake.url(), "--token", kAgentToken, "--mode", mode},
        .out = process::Stdio::Pipe(),
    });
    EXPECT_TRUE(r.ok()) << r.error().text();
    // A constructor cannot use ASSERT, so a failed start is recorded above and p stays empty,
    // which the destructor checks for.
    if (!r.ok()) return;
    p.emplace(std::move(*r));
    std::string line;
    char c;
    pollfd pfd{p->Stdout().get(), POLLIN, 0};
    // Reads byte by byte and drops lines other than "ready". The 30 s limit applies to each byte,
    // not to the whole wait; a timeout or the end of the output leaves line different from "ready"
    // and fails the check below.
    while (line != "ready" && ::poll(&pfd, 1, 30000) == 1 && ::read(pfd.fd, &c, 1) == 1) {
      if (c == '\n') {
        if (line == "ready") break;
        line.clear();
      } else {
        line += c;
      }
    }
    EXPECT_EQ(line, "ready");
  }
  ~Agent() {
    if (p) {
      (void)p->Kill(SIGTERM);
      (void)p->Wait(Within(10s));
    }
  }
};

DialOptions Options(const std::shared_ptr<MemorySink>& sink) {
  DialOptions o;
  o.Log = slog::Logger().AppendSinks({sink});
  // A marker value that the log checks look for; it must not show up there unmasked.
  o.TURNProxyAuthToken = "secret-proxy-token";
  return o;
}

TEST(Dialer, RefusedUpgradeIsTheHTTPError) {
  auto fake = tests_support::FakeDeploy::Start();
  ASSERT_TRUE(fake.ok()) << fake.error().text();
  auto d = DialWebsocket(Within(20s), ConnectEndpoint((*fake)->URL(), kWorkspace, "wrong-token"));
  ASSERT_FALSE(d.ok());
  auto* h = platform::errors::As<legacy::HTTPError>(d.error());
  ASSERT_NE(h, nullptr) << d.error().text();
  EXPECT_EQ(h->StatusCode(), 401);
  // The refused URL carries the session token: it must not reach the text.
  EXPECT_EQ(d.error().text().find("wrong-token"), std::string::npos) << d.error().text();
  EXPECT_EQ(h->URL().find("wrong-token"), std::string::npos) << h->URL();

  // Relies on nothing listening on port 1. There is no HTTP answer then, so the error takes the
  // wrapped path and not the HTTPError one.
  auto u = platform::url::Parse("http://127.0.0.1:1");
  auto unreachable = DialWebsocket(Within(20s), ConnectEndpoint(*u, kWorkspace, "t"));
  ASSERT_FALSE(unreachable.ok());
  EXPECT_EQ(unreachable.error().text().rfind("dial websocket: ", 0), 0u)
      << unreachable.error().text();
}

TEST(DialerLink, DialsPingsAndOpensStreams) {
  JOVIX_NEEDS_LINK();
  auto fake = tests_support::FakeDeploy::Start();
  ASSERT_TRUE(fake.ok()) << fake.error().text();
  Agent agent(**fake);
  tests_support::LoopbackEcho echo;
  auto sink = std::make_shared<MemorySink>();
  auto opts = Options(sink);
  // Gives the offer a credential that the log checks can look for. The pair selected below is
  // still a "host" one.
  opts.ICEServers = {
      platform::webrtc::IceServer::Password({"stun:10.77.0.1:9"}, "user", "ice-secret")};
  std::string broker = ConnectEndpoint((*fake)->URL(), kWorkspace, (*fake)->token());
  auto dr = DialWebsocket(Within(30s), broker, opts);
  ASSERT_TRUE(dr.ok()) << dr.error().text() << "\n" << sink->All();
  auto& d = *dr;

  EXPECT_TRUE(d->Ping(Within(15s)).ok());
  EXPECT_TRUE(d->Ping(Within(15s)).ok());
  auto pair = d->Candidates(Within(5s));
  ASSERT_TRUE(pair.ok()) << pair.error().text();
  ASSERT_TRUE(*pair);
  EXPECT_EQ((*pair)->LocalType, "host");

  auto c = d->DialContext(Within(15s), "tcp", echo.addr());
  ASSERT_TRUE(c.ok()) << c.error().text();
  EXPECT_EQ((*c)->RemoteAddr()->String(), echo.addr());
  EXPECT_EQ((*c)->LocalAddr()->Network(), "tcp");
  std::string sent(100000, 'e');
  // Writes from a second thread while this one reads the echo, so that full buffers in both
  // directions cannot stall the test. The 100000 bytes go out as three writes of 30000 and one of
  // 10000.
  std::jthread writer([&] {
    for (size_t off = 0; off < sent.size(); off += 30000)
      ASSERT_TRUE((*c)->Write(sent.substr(off, 30000)).ok());
  });
  std::string got;
  std::vector<char> buf(32768);
  while (got.size() < sent.size()) {
    auto n = (*c)->Read(buf);
    ASSERT_TRUE(n.ok());
    ASSERT_GT(*n, 0u);
    got.append(buf.data(), *n);
  }
  writer.join();
  EXPECT_TRUE(got == sent);
  // One stream is open; the control channel is not counted.
  EXPECT_EQ(d->ActiveConnections(), 1);
  EXPECT_TRUE((*c)->Close().ok());

  // Many short streams through one dialer leave nothing behind.
  for (int i = 0; i < 300; ++i) {
    auto s = d->DialContext(Within(15s), "tcp", echo.addr());
    ASSERT_TRUE(s.ok()) << i << ": " << s.error().text();
    ASSERT_TRUE((*s)->Write("x").ok());
    ASSERT_EQ(*(*s)->Read(buf), 1u);
    EXPECT_TRUE((*s)->Close().ok());
  }
  EXPECT_EQ(d->ActiveConnections(), 0);
  // Closed channels are dropped when the next one is added, so what may remain is the control
  // channel, the last stream and one whose close had not finished at that moment.
  EXPECT_LE(d->TrackedChannels(), 3u);

  auto refused = d->DialContext(Within(15s), "tcp", "127.0.0.1:1");
  ASSERT_FALSE(refused.ok());
  // The agent's dial failure crosses the channel as JSON and must come back as an OpError with its
  // fields intact, not just as text.
  auto* op = platform::errors::As<OpError>(refused.error());
  ASSERT_NE(op, nullptr) << refused.error().text();
  EXPECT_EQ(op->Op, "dial");
  EXPECT_EQ(op->Net, "tcp");
  EXPECT_EQ(refused.error().text().rfind("dial tcp: ", 0), 0u) << refused.error().text();

  // The offer carried the servers unchanged; the logs show no secret.
  std::string logs = sink->All();
  EXPECT_EQ(logs.find((*fake)->token()), std::string::npos) << logs;
  EXPECT_EQ(logs.find("secret-proxy-token"), std::string::npos);
  EXPECT_EQ(logs.find("ice-secret"), std::string::npos);
  // Shows that the broker URL was logged with its token masked; the searches for secrets above
  // would also pass if nothing had been logged.
  EXPECT_NE(logs.find("session_token=********"), std::string::npos) << logs;
  EXPECT_NE(logs.find("sending offer message"), std::string::npos);
  EXPECT_NE(logs.find("\"ice_proto\":\"stun\""), std::string::npos) << logs;
  EXPECT_NE(logs.find("\"turn_proxy\":null"), std::string::npos) << logs;
}

// No interface is needed: the agent refuses before any ICE check.
TEST(Dialer, AgentErrorFailsTheDial) {
  auto fake = tests_support::FakeDeploy::Start();
  ASSERT_TRUE(fake.ok()) << fake.error().text();
  Agent agent(**fake, "error");
  auto d =
      DialWebsocket(Within(30s), ConnectEndpoint((*fake)->URL(), kWorkspace, (*fake)->token()));
  ASSERT_FALSE(d.ok());
  // The state is "new" because the agent refused before any answer was set, and because it is read
  // before the connection is closed. The ICE list is empty as no options were given.
  EXPECT_EQ(d.error().text(),
            "negotiate rtc connection: error from peer: no agent for you (ice: [], rtc: new)");
  EXPECT_NE(platform::errors::As<wrapError>(d.error()), nullptr);
}

TEST(DialerLink, UnansweredProxyChannelTimesOut) {
  JOVIX_NEEDS_LINK();
  auto fake = tests_support::FakeDeploy::Start();
  ASSERT_TRUE(fake.ok()) << fake.error().text();
  Agent agent(**fake, "mute");
  auto d =
      DialWebsocket(Within(30s), ConnectEndpoint((*fake)->URL(), kWorkspace, (*fake)->token()));
  ASSERT_TRUE(d.ok()) << d.error().text();
  // The agent took the offer, so "servers" was a list even with none.
  auto c = (*d)->DialContext(Within(30s), "udp", "127.0.0.1:53");
  ASSERT_FALSE(c.ok());
  // The caller allows 30 s, but once the channel is open DialContext waits 5 s for the answer, so
  // the shorter limit is the one expected here.
  EXPECT_TRUE(platform::errors::Is(c.error(), platform::context::DeadlineExceeded))
      << c.error().text();
}

}  // namespace
}  // namespace jovix::wsnet

namespace jovix::wsnet {
namespace {

TEST(Dialer, AgentThatNeverAnswersTimesOutAfterTheWait) {
  auto fake = tests_support::FakeDeploy::Start();
  ASSERT_TRUE(fake.ok()) << fake.error().text();
  Agent agent(**fake, "silent");
  auto d =
      DialWebsocket(Within(60s), ConnectEndpoint((*fake)->URL(), kWorkspace, (*fake)->token()));
  ASSERT_FALSE(d.ok());
  EXPECT_TRUE(platform::errors::Is(d.error(), platform::context::DeadlineExceeded))
      << d.error().text();
  // The watcher's wait ends long before the caller's 60 s. It closes the stream, the read loop
  // takes that as a normal end, and so the watcher's error is the one reported.
  EXPECT_EQ(d.error().text(),
            "negotiate rtc connection: wait for connection to open: context deadline exceeded "
            "(ice: [], rtc: new)");
}

TEST(DialerLink, LosingThePeerConnectionEndsEveryStream) {
  JOVIX_NEEDS_LINK();
  auto fake = tests_support::FakeDeploy::Start();
  ASSERT_TRUE(fake.ok()) << fake.error().text();
  Agent agent(**fake);
  tests_support::LoopbackEcho echo;
  auto d =
      DialWebsocket(Within(30s), ConnectEndpoint((*fake)->URL(), kWorkspace, (*fake)->token()));
  ASSERT_TRUE(d.ok()) << d.error().text();
  auto c = (*d)->DialContext(Within(15s), "tcp", echo.addr());
  ASSERT_TRUE(c.ok()) << c.error().text();
  // The agent closes the whole peer connection on this one.
  EXPECT_FALSE((*d)->DialContext(Within(15s), "tcp", "hangup:1").ok());
  // The stream opened earlier must end too, although the hangup came through another channel: the
  // state change closes every channel on the list.
  std::vector<char> buf(32768);
  auto n = (*c)->Read(buf);
  // The end may show as an error or as a read of 0 bytes, and both count.
  EXPECT_TRUE(!n.ok() || *n == 0);
  EXPECT_FALSE((*c)->Write("late").ok());
  Error ping = (*d)->Ping(Within(15s));
  // Which error comes back depends on timing: ErrConnectionClosed if the control channel is
  // already closing when Ping looks, ErrEOF if it closes while Ping waits for the reply.
  EXPECT_TRUE(platform::errors::Is(ping, ErrConnectionClosed) || platform::errors::Is(ping, ErrEOF))
      << ping.text();
}

}  // namespace
}  // namespace jovix::wsnet
