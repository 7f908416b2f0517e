/*
 * Tests the relay dialer, first without a server and then against a fake deployment whose relay
 * leads to a private coturn. The plain tests cover refused schemes, a failed connection and the
 * log form. The fixture starts coturn, passes its port to the fake deployment, and lets a test
 * send a STUN binding request through the WebSocket and read the answer. The recorded requests
 * then show which headers the dialer sent.
 */
#include "pkg/wsnet/turn_proxy.h"

#include <gtest/gtest.h>

#include "pkg/jovixsdk/legacy/http_error.h"
#include "pkg/wsnet/test_servers_test_util.h"
#include "platform/stun/message.h"
#include "tests/support/fake_deploy.h"

namespace jovix::wsnet {
namespace {

namespace rtc = platform::webrtc;
namespace stun = platform::stun;
using tests_support::FakeDeploy;

platform::url::URL MustParse(const std::string& raw) {
  auto u = platform::url::Parse(raw);
  // A bad URL marks the test as failed, but the helper still returns an empty URL and the caller
  // goes on.
  EXPECT_TRUE(u.ok()) << raw;
  return u.ok() ? *u : platform::url::URL{};
}

// Reads one whole STUN message from a TURN-over-TCP byte stream.
Result<stun::Message> ReadStun(rtc::ByteStream& s) {
  std::string buf;
  char chunk[4096];
  // One read may bring part of a message, so bytes are gathered until the header is whole and then
  // until the size it announces is reached. With 12 bytes of attributes after the 20-byte header,
  // parsing waits for 32 bytes.
  while (true) {
    if (buf.size() >= stun::kHeaderSize) {
      auto size = stun::Message::FrameSize(std::span<const uint8_t>(
          reinterpret_cast<const uint8_t*>(buf.data()), stun::kHeaderSize));
      if (!size.ok()) return size.error();
      if (buf.size() >= *size) {
        // Bytes beyond the first message are dropped with buf, so this suits an exchange with one
        // answer at a time.
        return stun::Message::Parse(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buf.data()), *size));
      }
    }
    auto n = s.Read(chunk);
    if (!n.ok()) return n.error();
    // Without this check the loop would go on forever once the peer has closed the stream.
    if (*n == 0) return platform::errors::New("end of stream");
    buf.append(chunk, *n);
  }
}

TEST(TURNProxyDialer, RefusesOtherSchemesWithoutTraffic) {
  // WebSocket schemes are refused as well: the base URL has to be http or https.
  for (const char* raw : {"ftp://127.0.0.1:1", "ws://127.0.0.1:1", "wss://x"}) {
    turnProxyDialer d(MustParse(raw), "t");
    auto s = d.Dial(Context(), "127.0.0.1", 3478);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().text(), "invalid turn url addr scheme provided");
  }
}

TEST(TURNProxyDialer, NothingListening) {
  // The scheme is accepted here, so the error comes from the connection attempt and carries the
  // "dial: " prefix.
  turnProxyDialer d(MustParse("http://127.0.0.1:1"), "t");
  auto s = d.Dial(Context(), "127.0.0.1", 3478);
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().text().starts_with("dial: ")) << s.error().text();
}

TEST(TURNProxyDialer, MaskedInLogs) {
  turnProxyDialer d(MustParse("https://dep.example:8443/x"), "secret-token");
  auto j = d.MarshalJSON();
  ASSERT_TRUE(j.ok());
  // Eight asterisks stand for a token of twelve characters, so the length does not show either.
  EXPECT_EQ(*j, R"({"baseURL":"https://dep.example:8443/x","token":"********"})");
}

class TURNProxyThroughFake : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // Coturn has to run first, because its port goes into the state of the fake deployment. A
    // failed ASSERT in SetUp keeps the test body from running.
    turn_ = testing::Coturn::Start({"alice:s3cret"}, &why);
    ASSERT_TRUE(turn_.has_value()) << why;
    std::string state = R"({"sessions": {"sess-tok": "u1"}, "agent_tokens": {"agent-tok": "w1"},
        "users": [{"id": "u1", "email": "a@x", "username": "a"}],
        "turn": {"address": "127.0.0.1:)" +
                        std::to_string(turn_->port) + R"("}})";
    auto f = FakeDeploy::Start(state);
    ASSERT_TRUE(f.ok()) << f.error().text();
    fake_ = std::move(*f);
  }
  std::optional<testing::Coturn> turn_;
  // Declared after turn_, so it is destroyed before the coturn it relays to.
  std::unique_ptr<FakeDeploy> fake_;
};

TEST_F(TURNProxyThroughFake, CarriesTURNOverTheRelay) {
  // Either kind of token is accepted; the address asked for is ignored.
  for (const char* token : {"sess-tok", "agent-tok"}) {
    SCOPED_TRACE(token);
    turnProxyDialer d(MustParse(fake_->url("/ignored/path?q=1")), token);
    // This address lies in a range reserved for documentation, so an answer can only have come by
    // way of the relay.
    auto s = d.Dial(Context(), "203.0.113.9", 9);
    ASSERT_TRUE(s.ok()) << s.error().text();
    stun::Message req = stun::Message::Request(stun::Method::Binding);
    auto bytes = req.Encode();
    ASSERT_TRUE((*s)->Write(std::span<const char>(reinterpret_cast<const char*>(bytes.data()),
                                                  bytes.size()))
                    .ok());
    auto answer = ReadStun(**s);
    ASSERT_TRUE(answer.ok()) << answer.error().text();
    EXPECT_EQ(answer->cls(), stun::Class::Success);
    // The matching transaction id ties the answer to this request.
    EXPECT_EQ(answer->id(), req.id());
    (*s)->Close();
  }
  // One request for each token, in loop order, so the first one carries sess-tok.
  auto reqs = fake_->RequestsTo("/api/private/turn");
  ASSERT_TRUE(reqs.ok());
  ASSERT_EQ(reqs->size(), 2u);
  std::string header;
  EXPECT_TRUE(tests_support::HasHeader((*reqs)[0], "Session-Token", &header));
  EXPECT_EQ(header, "sess-tok");
  // Encrypted records do not compress: no permessage-deflate is offered.
  EXPECT_FALSE(tests_support::HasHeader((*reqs)[0], "Sec-WebSocket-Extensions", &header)) << header;
}

TEST_F(TURNProxyThroughFake, RefusalIsAnHTTPError) {
  turnProxyDialer d(MustParse(fake_->url()), "wrong");
  auto s = d.Dial(Context(), "127.0.0.1", 3478);
  ASSERT_FALSE(s.ok());
  // A non-null result shows that the refusal was turned into an HTTPError and not wrapped as a
  // dial failure.
  const auto* http = platform::errors::As<legacy::HTTPError>(s.error());
  ASSERT_NE(http, nullptr) << s.error().text();
  EXPECT_EQ(http->StatusCode(), 401);
  EXPECT_EQ(s.error().text(), "Session token is invalid or expired. Please log in again.");
}

}  // namespace
}  // namespace jovix::wsnet
