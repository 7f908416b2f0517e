#include "platform/websocket/websocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/http/testing/proxy.h"
#include "platform/websocket/testing/ws_server.h"

namespace jovix::platform::websocket {
namespace {

namespace ctxns = platform::context;
using testing::WsServer;

// Sets an explicit client with an empty ProxyConfig. Without it, Dial would take the default
// client's connection settings and the tests would depend on them.
DialOptions Opts() {
  DialOptions o;
  http::ClientOptions co;
  co.proxy = http::ProxyConfig{};
  o.client = *http::Client::Make(co);
  return o;
}

// The default argument is evaluated at each call, so every dial that passes no options gets a
// client of its own.
Conn MustDial(const std::string& u, DialOptions o = Opts()) {
  auto c = Dial(Context(), u, std::move(o));
  EXPECT_TRUE(c.ok()) << c.error().text();
  return *c;
}

TEST(WebSocket, EchoesTextAndBinaryWithDeflate) {
  WsServer s;
  Conn c = MustDial(s.Url("/echo"));
  EXPECT_TRUE(c.compression());
  {
    std::lock_guard lk(s.state.m);
    EXPECT_EQ(s.state.offered_extensions,
              "permessage-deflate; client_no_context_takeover; server_no_context_takeover");
  }
  std::string big(20000, 'z');  // compresses well, stays under the limit
  for (auto [type, data] :
       {std::pair{MessageType::kText, std::string("hello")},
        std::pair{MessageType::kBinary, std::string("\0\1\2", 3)},
        std::pair{MessageType::kBinary, big}, std::pair{MessageType::kText, std::string()}}) {
    ASSERT_TRUE(c.Write(Context(), type, data).ok());
    auto m = c.Read(Context());
    ASSERT_TRUE(m.ok()) << m.error().text();
    EXPECT_EQ(m->type, type);
    EXPECT_EQ(m->data, data);
  }
  EXPECT_TRUE(c.Close(StatusNormalClosure, "done").ok());
  EXPECT_EQ(s.state.WaitClose(), 1000);
}

TEST(WebSocket, HttpUrlsAndHeadersPassUnchanged) {
  WsServer s;
  DialOptions o = Opts();
  o.headers.Add("Session-Token", "tok");
  o.headers.Add("X-Empty", "");
  o.compression = false;
  Conn c = MustDial(s.Url("/headers?q=1", "http"), o);
  EXPECT_FALSE(c.compression());
  auto m = c.Read(Context());
  ASSERT_TRUE(m.ok()) << m.error().text();
  EXPECT_EQ(m->type, MessageType::kText);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(m->data.rfind("GET /headers?q=1 HTTP/1.1\r\n", 0), 0u) << m->data;
  // One search string spanning both headers checks that they are adjacent, in the order added, and
  // that the header with an empty value is sent and not dropped.
  EXPECT_NE(m->data.find("\r\nSession-Token: tok\r\nX-Empty: \r\n"), std::string::npos) << m->data;
  EXPECT_EQ(m->data.find("Sec-WebSocket-Extensions"), std::string::npos);
  EXPECT_EQ(m->data.find("User-Agent"), std::string::npos);
}

TEST(WebSocket, CloseCodeAndReasonReachTheReader) {
  WsServer s;
  Conn c = MustDial(s.Url("/close"));
  auto m = c.Read(Context());
  ASSERT_FALSE(m.ok());
  // 4001 has no entry in StatusCode, so this also covers the text for codes without a name.
  EXPECT_EQ(CloseStatus(m.error()), 4001);
  EXPECT_EQ(m.error().text(),
            "failed to read: WebSocket closed: status = StatusCode(4001) (4001) and reason = "
            "\"bye now\"");
  auto* ce = errors::As<CloseError>(m.error());
  ASSERT_NE(ce, nullptr);
  EXPECT_EQ(ce->reason(), "bye now");
  EXPECT_EQ(CloseStatus(errors::New("other")), -1);
  EXPECT_EQ(CloseError(1000, "").text(),
            "WebSocket closed: status = StatusNormalClosure (1000) and reason = \"\"");
}

// The message has 40000 bytes: over the default limit of 32768 and under the 64000 set for the
// second connection. The read error carries status 1009 although it was this side that closed.
TEST(WebSocket, MessageOverTheReadLimitClosesWith1009) {
  WsServer s;
  Conn c = MustDial(s.Url("/big"));
  auto m = c.Read(Context());
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().text(), "failed to read: message exceeds the read limit of 32768 bytes");
  EXPECT_EQ(CloseStatus(m.error()), StatusMessageTooBig);
  EXPECT_EQ(s.state.WaitClose(), 1009);

  WsServer s2;
  Conn c2 = MustDial(s2.Url("/big"));
  // Must come before Read, because a new limit applies to messages read after the call.
  c2.SetReadLimit(64000);
  auto ok = c2.Read(Context());
  ASSERT_TRUE(ok.ok()) << ok.error().text();
  EXPECT_EQ(ok->data.size(), 40000u);
}

TEST(WebSocket, AnswersPings) {
  WsServer s;
  Conn c = MustDial(s.Url("/ping"));
  // The server checks for the pong whenever a message of ours arrives.
  std::atomic<bool> stop{false};
  std::thread ticker([&] {
    while (!stop && c.Write(Context(), MessageType::kText, "tick").ok())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  auto m = c.Read(Context());
  stop = true;
  ticker.join();
  ASSERT_TRUE(m.ok()) << m.error().text();
  EXPECT_EQ(m->data, "pong received");
}

TEST(WebSocket, RefusedUpgradeKeepsStatusHeadersAndAtMost1024BodyBytes) {
  WsServer s;
  auto c = Dial(Context(), s.Url("/refuse"), Opts());
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error().text(),
            "failed to WebSocket dial: expected handshake response status code 101 but got 403");
  auto* h = errors::As<HandshakeError>(c.error());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->status_code, 403);
  EXPECT_EQ(h->reason, "Forbidden");
  EXPECT_EQ(h->headers.Get("x-why"), "policy");
  // Exact equality pins the cut: 1023 or 1025 bytes would fail as well.
  EXPECT_EQ(h->body, std::string(1024, 'r'));
}

// Running out of time while reading the body does not replace the error: the dial still reports a
// HandshakeError, with the ten bytes that had arrived.
TEST(WebSocket, RefusedUpgradeBodyIsReadForAtMostThreeSeconds) {
  WsServer s;
  auto c = Dial(Context(), s.Url("/refuse-slow"), Opts());
  ASSERT_FALSE(c.ok());
  auto* h = errors::As<HandshakeError>(c.error());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->body, "0123456789");
}

TEST(WebSocket, ByteStreamReadsAcrossBinaryMessages) {
  WsServer s;
  NetConn nc(MustDial(s.Url("/stream")));
  std::string got;
  // With room for two bytes, the eight expected ones need at least four reads, and the rest of any
  // longer message has to carry over to the next call.
  char buf[2];
  for (;;) {
    auto n = nc.Read(Context(), std::span<char>(buf, sizeof buf));
    ASSERT_TRUE(n.ok()) << n.error().text();
    if (*n == 0) break;
    got.append(buf, *n);
  }
  EXPECT_EQ(got, "abcdefgh");

  WsServer s2;
  NetConn text(MustDial(s2.Url("/text-in-stream")));
  char big[16];
  auto first = text.Read(Context(), std::span<char>(big, sizeof big));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(std::string(big, *first), "ab");
  // The bytes before the text message were delivered normally; the error appears only when the
  // stream reaches that message.
  auto bad = text.Read(Context(), std::span<char>(big, sizeof big));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "failed to read: expected a binary message but got a text message");
  EXPECT_EQ(s2.state.WaitClose(), StatusUnsupportedData);
}

TEST(WebSocket, ByteStreamWritesOneBinaryMessagePerWrite) {
  WsServer s;
  Conn c = MustDial(s.Url("/echo"));
  NetConn nc(c);
  ASSERT_TRUE(nc.Write(Context(), "one").ok());
  ASSERT_TRUE(nc.Write(Context(), "two").ok());
  for (const char* want : {"one", "two"}) {
    auto m = c.Read(Context());
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->type, MessageType::kBinary);
    EXPECT_EQ(m->data, want);
  }
}

TEST(WebSocket, CancelEndsABlockedRead) {
  WsServer s;
  Conn c = MustDial(s.Url("/silent"));
  auto [ctx, cancel] = ctxns::WithCancel(Context());
  // The init-capture gives the thread its own copy of cancel. The delay gives the main thread time
  // to block in Read first.
  std::thread t([cancel = cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel();
  });
  auto m = c.Read(ctx);
  t.join();
  ASSERT_FALSE(m.ok());
  EXPECT_TRUE(errors::Is(m.error(), ctxns::Canceled));
  EXPECT_EQ(m.error().text(), "failed to read: context canceled");
}

TEST(WebSocket, CloseFromAnotherThreadEndsABlockedRead) {
  WsServer s;
  Conn c = MustDial(s.Url("/silent"));
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(c.Close(StatusGoingAway, "leaving").ok());
  });
  auto m = c.Read(Context());
  t.join();
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(s.state.WaitClose(), StatusGoingAway);
}

TEST(WebSocket, CloseGivesUpOnAPeerThatNeverAnswers) {
  WsServer s;
  Conn c = MustDial(s.Url("/deaf"));
  // Takes as long as Close waits for the peer's answer, up to 5 s.
  Error err = c.Close(StatusNormalClosure, "");
  EXPECT_TRUE(errors::Is(err, ctxns::DeadlineExceeded)) << err.text();
  EXPECT_EQ(s.state.WaitClose(), 0);  // the server saw the connection end
  // The connection is closed even though Close returned an error, so a later write must fail.
  EXPECT_FALSE(c.Write(Context(), MessageType::kText, "late").ok());
}

// A peer that sends its close frame, or breaks the protocol, and then keeps
// the connection open: the read still ends, with what the frame said, once
// the teardown stops waiting for the peer to hang up.
TEST(WebSocket, ReadEndsWhenThePeerKeepsTheConnectionAfterClosing) {
  struct Case {
    const char* path;
    int code;
    const char* text;
  };
  // A code of -1 means that the error chain holds no CloseError: the second peer breaks the
  // framing and sends no close status. Texts are matched as substrings, so a case may give only a
  // part.
  const Case cases[] = {
      {"/close-stay", StatusNormalClosure,
       "failed to read: WebSocket closed: status = StatusNormalClosure (1000) and reason = \"\""},
      {"/bad-frame-stay", -1, "reserved bits"},
  };
  for (const Case& tc : cases) {
    WsServer s;
    Conn c = MustDial(s.Url(tc.path));
    auto m = c.Read(Context());
    ASSERT_FALSE(m.ok()) << tc.path;
    EXPECT_EQ(CloseStatus(m.error()), tc.code) << tc.path;
    EXPECT_NE(m.error().text().find(tc.text), std::string::npos) << m.error().text();
    EXPECT_EQ(s.state.WaitClose(), 0) << tc.path;  // the server saw the connection end
  }
}

TEST(WebSocket, ConcurrentReadAndWrite) {
  WsServer s;
  Conn c = MustDial(s.Url("/echo"));
  constexpr int kCount = 300;
  std::thread writer([&] {
    for (int i = 0; i < kCount; ++i)
      ASSERT_TRUE(c.Write(Context(), MessageType::kText, "m" + std::to_string(i)).ok());
  });
  for (int i = 0; i < kCount; ++i) {
    auto m = c.Read(Context());
    ASSERT_TRUE(m.ok()) << m.error().text();
    EXPECT_EQ(m->data, "m" + std::to_string(i));
  }
  writer.join();
  EXPECT_TRUE(c.Close(StatusNormalClosure, "").ok());
}

TEST(WebSocket, SecureThroughAConnectProxy) {
  auto certs = http::testing::TestCerts::Generate({"origin.test"}, {});
  WsServer s(&certs);
  http::testing::ConnectProxy proxy(s.port());
  DialOptions o;
  http::ClientOptions co;
  co.extra_ca_pem = certs.ca_pem;
  co.proxy = http::ProxyConfig{"", "http://" + proxy.server.HostPort(), ""};
  o.client = *http::Client::Make(co);
  Conn c = MustDial("https://origin.test:443/echo", o);
  ASSERT_TRUE(c.Write(Context(), MessageType::kText, "over tls").ok());
  auto m = c.Read(Context());
  ASSERT_TRUE(m.ok()) << m.error().text();
  EXPECT_EQ(m->data, "over tls");
  EXPECT_TRUE(c.Close(StatusNormalClosure, "").ok());
  EXPECT_EQ(s.state.WaitClose(), 1000);
}

TEST(WebSocket, DialFailureWithoutResponse) {
  uint16_t port;
  {
    // The server is destroyed at the end of this block, which leaves a port number with no
    // listener behind it.
    http::testing::TestServer gone([](http::testing::Peer&) {});
    port = gone.port();
  }
  auto c = Dial(Context(), "ws://127.0.0.1:" + std::to_string(port) + "/", Opts());
  ASSERT_FALSE(c.ok());
  // No HTTP answer arrived, so there is no HandshakeError; its absence tells a failed connection
  // from a refused upgrade.
  EXPECT_EQ(errors::As<HandshakeError>(c.error()), nullptr);
  EXPECT_EQ(c.error().text(), "failed to WebSocket dial: dial tcp 127.0.0.1:" +
                                  std::to_string(port) + ": connect: connection refused");
}

}  // namespace
}  // namespace jovix::platform::websocket
