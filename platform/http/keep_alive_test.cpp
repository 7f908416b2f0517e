// Keep-alive: connections that carried a whole answer serve the next request
// to the same server; the ones that must not (body left unread, either side
// asked to close) are not reused; a kept connection the server closed is
// replaced, with one retry only for requests that may be sent twice.
#include "platform/http/client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/http/testing/certs.h"
#include "platform/http/testing/server.h"

namespace jovix::platform::http {
namespace {

using testing::Peer;
using testing::TestCerts;
using testing::TestServer;

url::URL U(const std::string& s) { return *url::Parse(s); }

Client Trusting(const std::string& ca_pem) {
  ClientOptions o;
  o.proxy = ProxyConfig{};
  o.extra_ca_pem = ca_pem;
  auto c = Client::Make(o);
  EXPECT_TRUE(c.ok()) << c.error().text();
  return *c;
}

Result<std::string> Call(const Client& c, const std::string& method, const std::string& url,
                         Headers headers = {}) {
  Request r;
  r.method = method;
  r.url = U(url);
  r.headers = std::move(headers);
  if (method == "POST" || method == "PUT") r.body = "{}";
  auto resp = c.Do(Context(), std::move(r));
  if (!resp.ok()) return resp.error();
  return resp->body.ReadAll(Context());
}

// Answers every request on a connection with "ok" and the given headers.
TestServer::Handler Serving(std::vector<std::pair<std::string, std::string>> headers = {}) {
  return [headers](Peer& p) {
    while (auto req = p.ReadRequest()) {
      if (req->method_string() == "HEAD" || req->target() == "/empty") {
        std::string r = "HTTP/1.1 204 No Content\r\n";
        for (const auto& [k, v] : headers) r += k + ": " + v + "\r\n";
        if (!p.Write(r + "\r\n")) return;
        continue;
      }
      if (!p.Respond(200, req->target() == "/big" ? std::string(256 * 1024, 'x') : "ok", headers))
        return;
    }
  };
}

TEST(KeepAlive, SequentialRequestsShareOneConnectionPlainAndTLS) {
  TestCerts certs = TestCerts::Generate({"localhost"}, {"127.0.0.1"});
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    TestServer server(Serving(), tls ? &certs : nullptr);
    Client c = Trusting(certs.ca_pem);
    for (const char* method : {"GET", "POST", "PUT", "DELETE", "HEAD", "GET"}) {
      auto got = Call(c, method, server.Url("/"));
      ASSERT_TRUE(got.ok()) << method << ": " << got.error().text();
      EXPECT_EQ(*got, std::string(method) == "HEAD" ? "" : "ok") << method;
    }
    ASSERT_TRUE(Call(c, "GET", server.Url("/empty")).ok());
    ASSERT_TRUE(Call(c, "GET", server.Url("/big")).ok());
    ASSERT_TRUE(Call(c, "GET", server.Url("/")).ok());
    EXPECT_EQ(server.connections(), 1);
  }
}

TEST(KeepAlive, ClientsOfOneProcessShareConnections) {
  TestServer server(Serving());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Call(Client(), "GET", server.Url("/")).ok());
  EXPECT_EQ(server.connections(), 1);
}

TEST(KeepAlive, ConnectionIsNotReusedWhenItMustNotBe) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> answer_headers;
    Headers request_headers;
    bool leave_body_unread;
    const char* raw_answer;  // instead of the serving handler's
  };
  Headers close;
  close.Set("Connection", "close");
  const Case cases[] = {
      {"body left unread", {}, {}, true, nullptr},
      {"answer says Connection: close", {{"Connection", "close"}}, {}, false, nullptr},
      {"request says Connection: close", {}, close, false, nullptr},
      {"HTTP/1.0 answer", {}, {}, false, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    TestServer::Handler handler = Serving(tc.answer_headers);
    if (tc.raw_answer) {
      std::string raw = tc.raw_answer;
      handler = [raw](Peer& p) {
        while (p.ReadRequest())
          if (!p.Write(raw)) return;
      };
    }
    TestServer server(handler);
    Client c = Trusting("");
    for (int i = 0; i < 2; ++i) {
      Request r;
      r.url = U(server.Url(tc.leave_body_unread ? "/big" : "/"));
      r.headers = tc.request_headers;
      auto resp = c.Do(Context(), std::move(r));
      ASSERT_TRUE(resp.ok()) << resp.error().text();
      char first[4];
      if (tc.leave_body_unread) {
        ASSERT_TRUE(resp->body.Read(Context(), first).ok());
      } else {
        EXPECT_EQ(*resp->body.ReadAll(Context()), "ok");
      }
    }
    EXPECT_EQ(server.connections(), 2);
  }
}

TEST(KeepAlive, KeptConnectionClosedByTheServerIsRetriedOnlyWhenSafe) {
  // The server takes the second request on its first connection and hangs
  // up without a byte of answer; later connections are served normally.
  struct Case {
    const char* method;
    bool succeeds;
    int connections;
    int requests_seen;
  };
  for (const Case& tc : {Case{"GET", true, 2, 3}, Case{"HEAD", true, 2, 3},
                         Case{"PUT", false, 1, 2}, Case{"POST", false, 1, 2}}) {
    SCOPED_TRACE(tc.method);
    std::atomic<int> seen{0};
    std::atomic<int> accepted{0};
    TestServer server([&](Peer& p) {
      bool first = accepted++ == 0;
      for (int n = 0; auto req = p.ReadRequest(); ++n) {
        ++seen;
        if (first && n == 1) return;
        if (!p.Respond(200, "ok")) return;
      }
    });
    Client c = Trusting("");
    ASSERT_TRUE(Call(c, "GET", server.Url("/")).ok());
    auto got = Call(c, tc.method, server.Url("/"));
    EXPECT_EQ(got.ok(), tc.succeeds) << (got.ok() ? *got : got.error().text());
    if (!got.ok()) {
      EXPECT_EQ(got.error().text(), "read response headers from " + server.HostPort() + ": EOF");
    }
    EXPECT_EQ(server.connections(), tc.connections);
    EXPECT_EQ(seen.load(), tc.requests_seen);
  }
}

TEST(KeepAlive, ConnectionTheServerClosedWhileIdleIsNotUsed) {
  // Closed before the request is sent: even a POST goes out, on a new
  // connection.
  std::atomic<bool> hung_up{false};
  TestServer server([&](Peer& p) {
    if (auto req = p.ReadRequest()) p.Respond(200, "ok");
    p.socket().shutdown(testing::tcp::socket::shutdown_both);
    hung_up = true;
  });
  Client c = Trusting("");
  ASSERT_TRUE(Call(c, "GET", server.Url("/")).ok());
  while (!hung_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto got = Call(c, "POST", server.Url("/"));
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(server.connections(), 2);
}

TEST(KeepAlive, RequestStillDiallingTakesAConnectionFreedMeanwhile) {
  // The second connection's handshake is held until the end, so only the
  // first connection, once the slow answer on it is done, can serve the
  // request that is dialling meanwhile.
  TestCerts certs = TestCerts::Generate({"localhost"}, {"127.0.0.1"});
  std::atomic<bool> release{false};
  std::atomic<bool> slow_seen{false};
  std::atomic<int> dialled{0};
  std::atomic<int> handlers{0};
  std::atomic<int> served{0};
  auto wait_for = [](const std::atomic<bool>& flag) {
    for (int i = 0; i < 2000 && !flag; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  std::atomic<bool> second_dialled{false};
  TestServer server(
      [&](Peer& p) {
        ++handlers;
        while (auto req = p.ReadRequest()) {
          if (req->target() == "/slow") {
            slow_seen = true;
            wait_for(second_dialled);
          }
          ++served;
          if (!p.Respond(200, "ok")) return;
        }
      },
      &certs, "127.0.0.1",
      [&](int n) {
        dialled = n;
        if (n == 1) return;
        second_dialled = true;
        wait_for(release);
      });
  Client c = Trusting(certs.ca_pem);
  Result<std::string> slow = errors::New("not run");
  std::thread a([&] { slow = Call(c, "GET", server.Url("/slow")); });
  while (!slow_seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto second = Call(c, "GET", server.Url("/"));
  a.join();
  release = true;
  ASSERT_TRUE(slow.ok()) << slow.error().text();
  ASSERT_TRUE(second.ok()) << second.error().text();
  EXPECT_EQ(*second, "ok");
  ASSERT_TRUE(Call(c, "GET", server.Url("/")).ok());
  EXPECT_EQ(served.load(), 3);
  EXPECT_EQ(handlers.load(), 1);
  EXPECT_EQ(dialled.load(), 2);
}

TEST(KeepAlive, KeptConnectionsCloseWithTheirTransport) {
  std::atomic<bool> ended{false};
  TestServer server([&](Peer& p) {
    while (auto req = p.ReadRequest()) p.Respond(200, "ok");
    ended = true;
  });
  {
    // A client with a CA of its own has a transport of its own.
    Client c = Trusting(TestCerts::Generate({}, {"127.0.0.1"}).ca_pem);
    ASSERT_TRUE(Call(c, "GET", server.Url("/")).ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ended);
  }
  for (int i = 0; i < 1000 && !ended; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace jovix::platform::http
