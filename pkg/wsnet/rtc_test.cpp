/*
 * Checks how server lists become connection settings, what two small JSON forms look like, and how
 * the waits end. The settings tests call the pure configuration function from a table, so they
 * need no connection. The last test makes a real peer connection that gets no answer, and takes it
 * through timeouts, a cancellation and a close, in that order, because the close ends its use.
 */
#include "pkg/wsnet/rtc.h"

#include <gtest/gtest.h>

#include "platform/json/record.h"

namespace jovix::wsnet {
namespace {

namespace rtc = platform::webrtc;

// credential_json is raw JSON, so a string needs its own quotes; the default is empty text, which
// counts as no credential.
rtc::IceServer Server(std::vector<std::string> urls, const char* credential_json = "") {
  rtc::IceServer s;
  s.urls = urls;
  s.username = "u";
  s.credential.text = credential_json;
  return s;
}

TEST(PeerConnectionConfig, SingleServerRule) {
  struct Case {
    const char* name;
    std::vector<rtc::IceServer> servers;
    rtc::TransportPolicy policy;
    rtc::NetworkMode network;
  };
  // The four single-URL turn rows with transport=tcp differ in the credential alone: none and null
  // stay on UDP, "p" and 7 switch to TCP, and all four are relay only. The rows with two servers
  // or two URLs use the same address to show that the rule then does not apply.
  const Case cases[] = {
      {"no servers", {}, rtc::TransportPolicy::kAll, rtc::NetworkMode::kUdp4},
      {"two servers",
       {Server({"turn:h:3478?transport=tcp"}, "\"p\""),
        Server({"turn:h:3478?transport=tcp"}, "\"p\"")},
       rtc::TransportPolicy::kAll,
       rtc::NetworkMode::kUdp4},
      {"two urls",
       {Server({"turn:h:3478?transport=tcp", "turn:h:3478"}, "\"p\"")},
       rtc::TransportPolicy::kAll,
       rtc::NetworkMode::kUdp4},
      {"turn udp without credential",
       {Server({"turn:h:3478"})},
       rtc::TransportPolicy::kRelay,
       rtc::NetworkMode::kUdp4},
      {"turn tcp without credential",
       {Server({"turn:h:3478?transport=tcp"})},
       rtc::TransportPolicy::kRelay,
       rtc::NetworkMode::kUdp4},
      {"turn tcp with credential",
       {Server({"turn:h:3478?transport=tcp"}, "\"p\"")},
       rtc::TransportPolicy::kRelay,
       rtc::NetworkMode::kTcp},
      {"turn tcp with a null credential",
       {Server({"turn:h:3478?transport=tcp"}, "null")},
       rtc::TransportPolicy::kRelay,
       rtc::NetworkMode::kUdp4},
      {"turn tcp with a number credential",
       {Server({"turn:h:3478?transport=tcp"}, "7")},
       rtc::TransportPolicy::kRelay,
       rtc::NetworkMode::kTcp},
      {"stuns with credential",
       {Server({"stuns:h:5349"}, "\"p\"")},
       rtc::TransportPolicy::kAll,
       rtc::NetworkMode::kTcp},
      {"stun", {Server({"stun:h"}, "\"p\"")}, rtc::TransportPolicy::kAll, rtc::NetworkMode::kUdp4},
      {"unparsable url",
       {Server({"stun:h?transport=tcp"}, "\"p\"")},
       rtc::TransportPolicy::kAll,
       rtc::NetworkMode::kUdp4},
      {"turn proxy pseudo server",
       {TURNProxyICECandidate()},
       rtc::TransportPolicy::kRelay,
       rtc::NetworkMode::kTcp},
  };
  for (const auto& c : cases) {
    // Puts the row's name into failure messages, since all rows share the expectations below.
    SCOPED_TRACE(c.name);
    rtc::Config cfg = peerConnectionConfig(c.servers, nullptr);
    EXPECT_EQ(cfg.policy, c.policy);
    EXPECT_EQ(cfg.network, c.network);
    // The servers are passed on unchanged, even where a URL does not parse.
    EXPECT_EQ(cfg.ice_servers, c.servers);
    EXPECT_EQ(cfg.disconnected_timeout, std::chrono::seconds(5));
    EXPECT_EQ(cfg.failed_timeout, std::chrono::seconds(25));
    EXPECT_EQ(cfg.keepalive_interval, std::chrono::seconds(2));
    EXPECT_FALSE(cfg.tcp_dialer);
  }
}

TEST(PeerConnectionConfig, ProxyDialerInstalled) {
  auto base = platform::url::Parse("http://127.0.0.1:1");
  ASSERT_TRUE(base.ok());
  turnProxyDialer proxy(*base, "tok");
  // The server list is empty here because the dialer does not depend on the servers.
  EXPECT_TRUE(peerConnectionConfig({}, &proxy).tcp_dialer);
}

TEST(TURNProxyICECandidate, MarkerServer) {
  rtc::IceServer s = TURNProxyICECandidate();
  // The exact text is compared, so a changed key order fails just as a changed value does.
  EXPECT_EQ(platform::json::Marshal(s).value(),
            R"({"urls":["turn:127.0.0.1:3478?transport=tcp"],"username":"~proxyturnmarker~",)"
            R"("credential":"~proxyturnmarker~"})");
}

TEST(CandidateMessage, AllKeysOnlyCandidateFilled) {
  EXPECT_EQ(
      candidateMessage("candidate:1 1 udp 1 10.0.0.1 5000 typ host"),
      R"({"offer":null,"servers":null,"turn_proxy_url":"","ports":null,"error":"","answer":null,)"
      R"("candidate":"candidate:1 1 udp 1 10.0.0.1 5000 typ host"})");
}

TEST(Waits, DataChannelAndConnection) {
  auto pc = newPeerConnection({});
  ASSERT_TRUE(pc.ok()) << pc.error().text();
  auto dc = (*pc)->CreateDataChannel("control", {.protocol = "control", .ordered = true});
  ASSERT_TRUE(dc.ok()) << dc.error().text();
  ASSERT_EQ((*dc)->State(), rtc::ChannelState::kConnecting);

  // Nobody answers: the waits end with the caller's deadline or cancellation.
  auto [short_ctx, cancel] =
      platform::context::WithTimeout(Context(), std::chrono::milliseconds(50));
  // The 50 ms deadline is shorter than the built-in 15 s, so DeadlineExceeded must arrive early
  // and come from the caller's context.
  Error err = waitForDataChannelOpen(short_ctx, **dc);
  EXPECT_TRUE(platform::errors::Is(err, platform::context::DeadlineExceeded)) << err.text();
  auto [short_ctx2, cancel2] =
      platform::context::WithTimeout(Context(), std::chrono::milliseconds(50));
  // This wait needs a new context, as the first deadline has already passed.
  err = waitForConnectionOpen(short_ctx2, **pc);
  EXPECT_TRUE(platform::errors::Is(err, platform::context::DeadlineExceeded)) << err.text();
  auto [gone, cancel3] = platform::context::WithCancel(Context());
  // Cancelled before the call, so the wait finds its end condition true at once and must report
  // Canceled, not a timeout.
  cancel3();
  err = waitForConnectionOpen(gone, **pc);
  EXPECT_TRUE(platform::errors::Is(err, platform::context::Canceled)) << err.text();

  (*dc)->Close();
  // The context has no deadline; the closed channel itself ends the call. The text is the same
  // whether the closing is noticed on entry or during the wait.
  err = waitForDataChannelOpen(Context(), **dc);
  EXPECT_EQ(err.text(), "channel closed");
  (*pc)->Close();
}

}  // namespace
}  // namespace jovix::wsnet
