// The WebSocket dial: the base path is dropped, only the token header is
// sent, a refused upgrade becomes the HTTPError of the refusal.
#include "pkg/jovixsdk/legacy/recorder_test.h"
// (the unit under test)
#include "pkg/jovixsdk/legacy/client.h"

#include <gtest/gtest.h>

#include <boost/beast/websocket.hpp>
#include <cstdlib>

#include "pkg/jovixsdk/legacy/http_error.h"

namespace jovix::legacy {
namespace {

using testing::Recorder;
using testing::Seen;
namespace ht = platform::http::testing;
namespace errors = platform::errors;

// The token spares the client a login, so the first request a server sees is the dial. The results
// are dereferenced unchecked; pass a base that parses.
std::shared_ptr<DefaultClient> MakeClient(const std::string& base) {
  ClientOptions o;
  o.BaseURL = *platform::url::Parse(base);
  o.Token = "ws-token";
  return *NewClient(std::move(o));
}

TEST(DialWebsocketTest, RefusalIsTheHTTPErrorWithTheBodyCut) {
  // Set so that the missing Authorization header below proves the dial ignores the variable, which
  // ordinary requests do send.
  setenv("ENDPOINT_AUTH_HEADER", "not for streams", 1);
  const std::string big(5000, 'x');
  Recorder srv([&](ht::Peer& p, const Seen&) { p.Respond(403, big); });
  auto client = MakeClient(srv.Url("/x/?k=v"));
  auto conn = client->dialWebsocket(Context(), "/api/private/workspaces/W/watch-update");
  // Cleared before the first ASSERT, since an early return would leave it set for later tests.
  unsetenv("ENDPOINT_AUTH_HEADER");
  ASSERT_FALSE(conn.ok());
  Seen s = srv.last();
  // The base's path "/x/" is gone but its query is kept, unlike ordinary requests, which keep
  // both.
  EXPECT_EQ(s.target, "/api/private/workspaces/W/watch-update?k=v");
  EXPECT_EQ(s.Get("Session-Token"), "ws-token");
  EXPECT_FALSE(s.Has("Authorization"));
  EXPECT_FALSE(s.Has("Sec-WebSocket-Protocol"));
  EXPECT_NE(s.Get("Sec-WebSocket-Extensions").find("permessage-deflate"), std::string::npos);

  // Not wrapped: the error is the HTTPError itself.
  ASSERT_NE(conn.error().payload(), nullptr);
  const auto* h = dynamic_cast<const HTTPError*>(conn.error().payload());
  ASSERT_NE(h, nullptr) << conn.error().text();
  EXPECT_EQ(h->StatusCode(), 403);
  // Of the 5000 bytes sent, the error keeps the first 1024.
  EXPECT_EQ(h->Body(), big.substr(0, 1024));
  EXPECT_NE(conn.error().text().find(": 403 Forbidden"), std::string::npos) << conn.error().text();
}

TEST(DialWebsocketTest, RefusalWithAnEnvelopeShowsItsMessage) {
  Recorder srv([](ht::Peer& p, const Seen&) {
    p.Respond(404, R"({"error":{"msg":"workspace not found","code":"not_found"}})");
  });
  auto client = MakeClient(srv.Url());
  auto conn = client->dialWebsocket(Context(), "/api/v0/workspaces/W/proxy/wsep");
  ASSERT_FALSE(conn.ok());
  // The envelope's message is the whole text; URL and status appear only when there is no message
  // to show, as in the test above.
  EXPECT_EQ(conn.error().text(), "workspace not found");
}

TEST(DialWebsocketTest, OpensAConnectionOnTheOverrideHost) {
  namespace ws = boost::beast::websocket;
  std::string target;
  ht::TestServer srv([&](ht::Peer& p) {
    auto req = p.ReadRequest();
    if (!req) return;
    target = std::string(req->target());
    ws::stream<boost::asio::ip::tcp::socket&> stream(p.socket());
    boost::system::error_code ec;
    stream.accept(*req, ec);
    if (ec) return;
    stream.text(true);
    stream.write(boost::asio::buffer(std::string("hello")), ec);
    boost::beast::flat_buffer buf;
    stream.read(buf, ec);  // until the client closes
  });
  auto client = MakeClient("http://127.0.0.1:1/ignored/");
  auto conn = client->dialWebsocket(Context(), "/api/private/turn",
                                    {withBaseURLOverride(*platform::url::Parse(srv.Url("/base")))});
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  auto msg = conn->Read(Context());
  ASSERT_TRUE(msg.ok()) << msg.error().text();
  EXPECT_EQ(msg->data, "hello");
  EXPECT_TRUE(conn->Close(platform::websocket::StatusNormalClosure, "").ok());
  srv.Stop();
  EXPECT_EQ(target, "/api/private/turn");
}

TEST(DialWebsocketTest, NoAnswerIsTheWebSocketClientsError) {
  auto client = MakeClient("http://127.0.0.1:1/");
  auto conn = client->dialWebsocket(Context(), "/api/private/turn");
  ASSERT_FALSE(conn.ok());
  // Without an answer there is no status to report, so the dial's error is passed on as it is. The
  // test relies on nothing listening on port 1.
  EXPECT_EQ(errors::As<HTTPError>(conn.error()), nullptr);
  EXPECT_NE(conn.error().text().find("refused"), std::string::npos) << conn.error().text();
}

}  // namespace
}  // namespace jovix::legacy
