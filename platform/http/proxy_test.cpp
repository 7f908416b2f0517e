#include "platform/http/proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/http/client.h"
#include "platform/http/connection.h"
#include "platform/http/testing/proxy.h"

namespace jovix::platform::http {
namespace {

url::URL U(const std::string& s) {
  auto u = url::Parse(s);
  EXPECT_TRUE(u.ok()) << s;
  return *u;
}

TEST(ProxySelection, Table) {
  struct Case {
    std::string http, https, no_proxy, target, want;  // want "" = direct
  } cases[] = {
      {"proxy:3128", "", "", "http://example.com/x", "http://proxy:3128"},
      {"http://proxy:3128", "", "", "https://example.com/", ""},
      {"", "http://sp:8443", "", "https://example.com/", "http://sp:8443"},
      {"http://hp:1", "http://sp:2", "", "ws://example.com/", "http://hp:1"},
      {"http://hp:1", "http://sp:2", "", "wss://example.com/", "http://sp:2"},
      {"http://p:1", "http://p:1", "", "http://localhost:8080/", ""},
      {"http://p:1", "http://p:1", "", "https://LOCALHOST/", ""},
      {"http://p:1", "", "", "http://127.0.0.1/", ""},
      {"http://p:1", "", "", "http://127.9.8.7:99/", ""},
      {"http://p:1", "", "", "http://[::1]:8080/", ""},
      {"http://p:1", "", "example.com", "http://example.com/", ""},
      {"http://p:1", "", "example.com", "http://sub.example.com/", ""},
      {"http://p:1", "", "example.com", "http://notexample.com/", "http://p:1"},
      {"http://p:1", "", ".example.com", "http://example.com/", "http://p:1"},
      {"http://p:1", "", ".example.com", "http://a.example.com/", ""},
      {"http://p:1", "", "*.example.com", "http://a.b.example.com/", ""},
      {"http://p:1", "", "*.example.com", "http://example.com/", "http://p:1"},
      {"http://p:1", "", "*", "http://anything.org/", ""},
      {"http://p:1", "", "example.com:8080", "http://example.com:8080/", ""},
      {"http://p:1", "", "example.com:8080", "http://example.com/", "http://p:1"},
      {"http://p:1", "", "example.com:80", "http://example.com/", ""},
      {"http://p:1", "", "10.0.0.0/8", "http://10.1.2.3/", ""},
      {"http://p:1", "", "10.0.0.0/8", "http://11.1.2.3/", "http://p:1"},
      {"http://p:1", "", "192.168.1.1", "http://192.168.1.1:8080/", ""},
      {"http://p:1", "", "192.168.1.1:81", "http://192.168.1.1:8080/", "http://p:1"},
      {"http://p:1", "", "[2001:db8::1]:80", "http://[2001:db8::1]/", ""},
      {"http://p:1", "", " other.org , EXAMPLE.com ", "http://Example.COM/", ""},
      {"http://p:1", "", ",,", "http://example.com/", "http://p:1"},
      {"http://u:p%40ss@p:1", "", "", "http://example.com/", "http://u:p%40ss@p:1"},
  };
  for (const auto& c : cases) {
    ProxyConfig cfg{c.http, c.https, c.no_proxy};
    auto got = cfg.ProxyFor(U(c.target));
    ASSERT_TRUE(got.ok()) << c.target << ": " << got.error().text();
    EXPECT_EQ(*got ? (*got)->String() : "", c.want)
        << "http=" << c.http << " https=" << c.https << " no=" << c.no_proxy << " " << c.target;
  }
}

TEST(ProxySelection, UnsupportedProxySchemeIsAnError) {
  ProxyConfig cfg{"socks5://p:1080", "", ""};
  auto got = cfg.ProxyFor(U("http://example.com/"));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text(), "proxy scheme \"socks5\" is not supported (use http)");
}

TEST(ProxySelection, BadProxyAddressDoesNotShowItsPassword) {
  ProxyConfig cfg{"http://user:hunter2@host%zz:1", "", ""};
  auto got = cfg.ProxyFor(U("http://example.com/"));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text().find("hunter2"), std::string::npos) << got.error().text();
  EXPECT_EQ(got.error().text(), "invalid proxy address \"http://xxxxx@host%zz:1\"");
}

TEST(ProxySelection, EnvironmentUpperCaseFirst) {
  const char* names[] = {"HTTP_PROXY",  "http_proxy", "HTTPS_PROXY",
                         "https_proxy", "NO_PROXY",   "no_proxy"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (auto* n : names) {
    const char* v = std::getenv(n);
    saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
  }
  setenv("HTTP_PROXY", "http://upper:1", 1);
  setenv("http_proxy", "http://lower:1", 1);
  unsetenv("HTTPS_PROXY");
  setenv("https_proxy", "http://lower-s:2", 1);
  setenv("NO_PROXY", "", 1);
  setenv("no_proxy", "skip.me", 1);
  auto cfg = ProxyConfig::FromEnvironment();
  for (auto& [n, v] : saved) {
    if (v) setenv(n.c_str(), v->c_str(), 1);
    else unsetenv(n.c_str());
  }
  EXPECT_EQ(cfg.http_proxy, "http://upper:1");
  EXPECT_EQ(cfg.https_proxy, "http://lower-s:2");
  EXPECT_EQ(cfg.no_proxy, "skip.me");
}

TEST(ProxyRequests, PlainHttpGoesThroughTheForwardProxyInAbsoluteForm) {
  testing::ForwardProxy proxy;
  ClientOptions o;
  o.proxy = ProxyConfig{"http://user:pa%20ss@" + proxy.server.HostPort(), "", ""};
  auto client = Client::Make(o);
  ASSERT_TRUE(client.ok());
  Request req;
  req.url = U("http://origin.test:8080/path?x=1");
  auto resp = client->Do(Context(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().text();
  EXPECT_EQ(*resp->body.ReadAll(Context()), "GET http://origin.test:8080/path?x=1 HTTP/1.1");
  auto log = proxy.log.Get();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0],
            "GET http://origin.test:8080/path?x=1 HTTP/1.1 auth=Basic " + Base64("user:pa ss"));
}

TEST(ProxyRequests, HttpsGoesThroughConnect) {
  auto certs = testing::TestCerts::Generate({"origin.test"}, {});
  testing::TestServer origin(
      [](testing::Peer& p) {
        if (auto req = p.ReadRequest()) p.Respond(200, "secret page for " + p.sni());
      },
      &certs);
  testing::ConnectProxy proxy(origin.port());
  ClientOptions o;
  o.extra_ca_pem = certs.ca_pem;
  o.proxy = ProxyConfig{"", "http://tunnel:p%3Ass@" + proxy.server.HostPort(), ""};
  auto client = Client::Make(o);
  ASSERT_TRUE(client.ok());
  Request req;
  req.url = U("https://origin.test:443/");
  auto resp = client->Do(Context(), req);
  ASSERT_TRUE(resp.ok()) << resp.error().text();
  EXPECT_EQ(*resp->body.ReadAll(Context()), "secret page for origin.test");
  auto log = proxy.log.Get();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "CONNECT origin.test:443 HTTP/1.1 auth=Basic " + Base64("tunnel:p:ss"));
}

TEST(ProxyRequests, UnreachableProxyIsReportedAsSuch) {
  uint16_t port;
  {
    testing::TestServer gone([](testing::Peer&) {});
    port = gone.port();
  }
  ClientOptions o;
  o.proxy = ProxyConfig{"http://u:hunter2@127.0.0.1:" + std::to_string(port), "", ""};
  auto client = Client::Make(o);
  Request req;
  req.url = U("http://origin.test/");
  auto resp = client->Do(Context(), req);
  ASSERT_FALSE(resp.ok());
  EXPECT_EQ(resp.error().text(), "proxyconnect tcp: dial tcp 127.0.0.1:" + std::to_string(port) +
                                     ": connect: connection refused");
}

}  // namespace
}  // namespace jovix::platform::http
