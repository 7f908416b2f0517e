/*
 * Pins the exact text of the signalling: URLs, JSON keys and their order, error messages, and what
 * masking removes. Address parsing is tried first without policies, so that failures there come
 * from the form alone, and then with policies, where the type of the error matters as well as its
 * text. Most checks are tables of input and expected output that work on values in memory, with no
 * broker or network.
 */
#include "pkg/wsnet/signal.h"

#include <gtest/gtest.h>

namespace jovix::wsnet {
namespace {

namespace json = platform::json;
using platform::url::Parse;

// The base URL gives its scheme and host with port; the user, path and query of the second row
// must not appear in the result. The ftp row shows that a scheme other than http leads to wss.
TEST(Endpoints, SchemeHostAndTokenAsGiven) {
  struct Case {
    const char* base;
    const char* listen;
    const char* connect;
  } cases[] = {
      {"http://host:8080", "ws://host:8080/api/private/tavrun/listen?service_token=T",
       "ws://host:8080/api/private/tavrun/ws-1/connect?session_token=T"},
      {"https://user:pw@host/some/path?q=1", "wss://host/api/private/tavrun/listen?service_token=T",
       "wss://host/api/private/tavrun/ws-1/connect?session_token=T"},
      {"ftp://[::1]:21", "wss://[::1]:21/api/private/tavrun/listen?service_token=T",
       "wss://[::1]:21/api/private/tavrun/ws-1/connect?session_token=T"},
  };
  for (const auto& c : cases) {
    auto u = Parse(c.base);
    ASSERT_TRUE(u.ok()) << c.base;
    EXPECT_EQ(ListenEndpoint(*u, "T"), c.listen);
    EXPECT_EQ(ConnectEndpoint(*u, "ws-1", "T"), c.connect);
  }
  auto u = Parse("http://h");
  EXPECT_EQ(ListenEndpoint(*u, "a&b c"), "ws://h/api/private/tavrun/listen?service_token=a&b c");
}

TEST(BrokerMessage, WritesAllSevenKeysInOrder) {
  BrokerMessage offer;
  offer.Offer = platform::webrtc::SessionDescription{"offer", "v=0"};
  // An explicitly empty list is written as [], while the untouched Policies list is written as
  // null; readers can tell the two apart.
  offer.Servers = json::List<platform::webrtc::IceServer>::Empty();
  EXPECT_EQ(
      *json::Marshal(offer),
      R"({"offer":{"type":"offer","sdp":"v=0"},"servers":[],"turn_proxy_url":"","ports":null,)"
      R"("error":"","answer":null,"candidate":""})");

  BrokerMessage cand;
  cand.Candidate = "candidate:1 1 udp 1 10.0.0.1 5000 typ host";
  EXPECT_EQ(
      *json::Marshal(cand),
      R"({"offer":null,"servers":null,"turn_proxy_url":"","ports":null,"error":"","answer":null,)"
      R"("candidate":"candidate:1 1 udp 1 10.0.0.1 5000 typ host"})");

  // Keys that are absent leave their fields at the default, and the unknown "extra" must not make
  // the parse fail.
  BrokerMessage read;
  ASSERT_TRUE(
      json::Unmarshal(
          R"({"answer":{"type":"answer","sdp":"x"},"ports":[{"network":"tcp","address":"a","port":22}],"extra":1})",
          read)
          .ok());
  ASSERT_TRUE(read.Answer);
  EXPECT_EQ(read.Answer->sdp, "x");
  // "servers" was not in the input, so the list stays null instead of becoming empty.
  EXPECT_TRUE(read.Servers.is_null());
  ASSERT_EQ(read.Policies.size(), 1u);
  EXPECT_EQ(read.Policies[0], (DialPolicy{"tcp", "a", 22}));
}

TEST(BrokerMessage, MaskedFormHidesICEPasswordsAndCredentials) {
  BrokerMessage m;
  // The password stands between other lines, which shows that masking stops at the line end and
  // keeps the text on both sides.
  m.Offer = platform::webrtc::SessionDescription{
      "offer", "v=0\r\na=ice-ufrag:u1\r\na=ice-pwd:offer-pwd\r\nm=x\r\n"};
  // This password has no line end after it, so the mask must reach to the end of the text.
  m.Answer = platform::webrtc::SessionDescription{"answer", "a=ice-pwd:answer-pwd"};
  m.Servers = json::List<platform::webrtc::IceServer>(std::vector{
      platform::webrtc::IceServer::Password({"turn:10.0.0.1:3478"}, "user", "turn-secret")});
  auto masked = maskedMessage{m}.MarshalJSON();
  ASSERT_TRUE(masked.ok()) << masked.error().text();
  for (const char* secret : {"offer-pwd", "answer-pwd", "turn-secret"}) {
    // The whole output is searched, so a secret that leaked into another field would fail too.
    EXPECT_EQ(masked->find(secret), std::string::npos) << secret << " in " << *masked;
  }
  // JSON writes the line ends as escapes, so the expected text holds backslashes, not real line
  // breaks.
  EXPECT_NE(masked->find("a=ice-ufrag:u1\\r\\na=ice-pwd:"), std::string::npos) << *masked;
  EXPECT_NE(masked->find("\\r\\nm=x"), std::string::npos) << *masked;
  // The message itself is sent unchanged.
  auto plain = json::Marshal(m);
  ASSERT_TRUE(plain.ok());
  EXPECT_NE(plain->find("offer-pwd"), std::string::npos);
}

TEST(BrokerMessage, GetAddress) {
  // With no policies, a failure below can come only from the form of the address.
  BrokerMessage any;
  // A null err marks a row that must succeed. An address that cannot be split gives the message
  // without quotes; an empty or bad part found after the split is named, with the address quoted.
  // "+22" is a valid port and stays as written.
  struct Case {
    const char* proto;
    const char* network;
    const char* address;
    const char* err;
  } cases[] = {
      {"tcp:127.0.0.1:22", "tcp", "127.0.0.1:22", nullptr},
      {"tcp:[::1]:22", "tcp", "[::1]:22", nullptr},
      {"udp:host:+22", "udp", "host:+22", nullptr},
      {"tcp:host:0", "tcp", "host:0", nullptr},
      {"tcp:host", nullptr, nullptr, "invalid dial address: tcp:host"},
      {"tcphost22", nullptr, nullptr, "invalid dial address: tcphost22"},
      {"tcp:::1:22", nullptr, nullptr, "invalid dial address: tcp:::1:22"},
      {"tcp:[::1:22", nullptr, nullptr, "invalid dial address: tcp:[::1:22"},
      {"tcp::22", nullptr, nullptr, R"(invalid dial address "tcp::22" host: )"},
      {":host:22", nullptr, nullptr, R"(invalid dial address ":host:22" network: )"},
      {"tcp:host:65536", nullptr, nullptr, R"(invalid dial address "tcp:host:65536" port: 65536)"},
      {"tcp:host:x", nullptr, nullptr, R"(invalid dial address "tcp:host:x" port: x)"},
      {"tcp:host:", nullptr, nullptr, R"(invalid dial address "tcp:host:" port: )"},
      {"tcp:host:-1", nullptr, nullptr, R"(invalid dial address "tcp:host:-1" port: -1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proto);
    auto r = any.getAddress(c.proto);
    if (c.err) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().text(), c.err);
      // A malformed address must not look like a policy refusal.
      EXPECT_EQ(platform::errors::As<notPermittedByPolicyError>(r.error()), nullptr);
    } else {
      ASSERT_TRUE(r.ok()) << r.error().text();
      EXPECT_EQ(r->network, c.network);
      EXPECT_EQ(r->address, c.address);
    }
  }
}

TEST(BrokerMessage, PoliciesDecideInListOrder) {
  BrokerMessage tcp22;
  // The empty host matches any, so network and port decide: udp on 22 and tcp on 23 are both
  // refused.
  tcp22.Policies = {DialPolicy{"tcp", "", 22}};
  BrokerMessage loop;
  loop.Policies = {DialPolicy{"", "127.0.0.1", 0}};
  BrokerMessage several;
  // The tcp row for example.com fails the first policy and passes the second, so a failed entry
  // does not end the search. "Example.com" fails both, as case counts.
  several.Policies = {DialPolicy{"udp", "", 53}, DialPolicy{"tcp", "example.com", 0}};
  struct Case {
    const BrokerMessage* msg;
    const char* proto;
    bool ok;
  } cases[] = {
      {&tcp22, "tcp:anything:22", true},     {&tcp22, "udp:anything:22", false},
      {&tcp22, "tcp:anything:23", false},    {&loop, "tcp:localhost:80", true},
      {&loop, "tcp:[::1]:80", true},         {&loop, "tcp:127.9.9.9:80", true},
      {&loop, "tcp:10.0.0.1:80", false},     {&several, "udp:x:53", true},
      {&several, "tcp:example.com:1", true}, {&several, "tcp:Example.com:1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proto);
    auto r = c.msg->getAddress(c.proto);
    EXPECT_EQ(r.ok(), c.ok);
    if (!c.ok) {
      // The typed error is checked before the text, so a plain error with the same wording would
      // not pass.
      ASSERT_NE(platform::errors::As<notPermittedByPolicyError>(r.error()), nullptr);
      EXPECT_EQ(r.error().text(),
                std::string("connections are not permitted to \"") + c.proto + "\" by policy");
    }
  }
}

TEST(CanonicalizeHost, LoopbackBecomesLocalhost) {
  // The fe80 row loses its brackets though it is not loopback, and the mixed-case name comes back
  // unchanged. Empty input must give empty output.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"127.0.0.1", "localhost"}, {"127.255.0.3", "localhost"},   {"[::1]", "localhost"},
      {"::1", "localhost"},       {"localhost", "localhost"},     {"10.0.0.1", "10.0.0.1"},
      {"[fe80::1]", "fe80::1"},   {"Example.COM", "Example.COM"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(canonicalizeHost(c.in), c.out) << c.in;
}

TEST(DialChannelResponse, AnswerForms) {
  EXPECT_EQ(*json::Marshal(DialChannelResponse{}), R"({"Code":"","Err":"","Net":"","Op":""})");
  // An answer with all fields empty means that the dial succeeded.
  EXPECT_TRUE(DialChannelResponse{}.AsError().ok());

  auto dial = DialChannelResponse{"dial_error", "connection refused", "tcp", "dial"}.AsError();
  ASSERT_FALSE(dial.ok());
  EXPECT_EQ(dial.text(), "dial tcp: connection refused");
  ASSERT_NE(platform::errors::As<OpError>(dial), nullptr);
  // Without a network its blank goes too, so no double space or stray gap appears before the
  // colon.
  EXPECT_EQ(DialChannelResponse({"dial_error", "refused", "", "dial"}).AsError().text(),
            "dial: refused");

  auto perm = DialChannelResponse{"permission_error", "not permitted", "", ""}.AsError();
  EXPECT_EQ(perm.text(), "not permitted");
  // Only "dial_error" yields the typed error; other codes keep just the Err text, without
  // operation or network.
  EXPECT_EQ(platform::errors::As<OpError>(perm), nullptr);
}

}  // namespace
}  // namespace jovix::wsnet
