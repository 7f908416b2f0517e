/*
 * Runs the HTTP client against loopback servers to pin how https requests end when verification
 * passes, when it fails and when the server never answers the hello. The fixture makes a fresh CA
 * and a server certificate for localhost and 127.0.0.1. Its server answers with the SNI it
 * received, so a test can read from the body what the client sent in the handshake.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/http/client.h"
#include "platform/http/testing/server.h"
#include "tests/support/loopback.h"

namespace jovix::platform::http {
namespace {

struct TlsFixture : ::testing::Test {
  // Declared before server, whose initialiser reads certs.
  testing::TestCerts certs = testing::TestCerts::Generate({"localhost"}, {"127.0.0.1"});
  testing::TestServer server{[](testing::Peer& p) {
                               if (p.ReadRequest()) p.Respond(200, "sni=" + p.sni());
                             },
                             &certs};

  // Each call makes a Client of its own, which is gone again before the test reads the returned
  // body.
  Result<Response> Get(const std::string& url, const std::string& ca) {
    ClientOptions o;
    o.proxy = ProxyConfig{};
    o.extra_ca_pem = ca;
    auto c = Client::Make(o);
    EXPECT_TRUE(c.ok());
    Request req;
    req.url = *url::Parse(url);
    return c->Do(Context(), req);
  }
  std::string Port() { return std::to_string(server.port()); }
};

TEST_F(TlsFixture, UnknownAuthorityIsRefused) {
  auto resp = Get("https://localhost:" + Port() + "/", "");
  ASSERT_FALSE(resp.ok());
  // rfind at position 0 tests for a prefix; the reason that follows it is left open.
  EXPECT_EQ(resp.error().text().rfind("tls: failed to verify certificate: x509: ", 0), 0u)
      << resp.error().text();
}

TEST_F(TlsFixture, AddedAuthorityIsTrustedWithServerName) {
  auto resp = Get("https://localhost:" + Port() + "/", certs.ca_pem);
  ASSERT_TRUE(resp.ok()) << resp.error().text();
  EXPECT_EQ(*resp->body.ReadAll(Context()), "sni=localhost");
  auto by_ip = Get("https://127.0.0.1:" + Port() + "/", certs.ca_pem);
  ASSERT_TRUE(by_ip.ok()) << by_ip.error().text();
  EXPECT_EQ(*by_ip->body.ReadAll(Context()), "sni=");  // no SNI for an address
}

TEST_F(TlsFixture, WrongHostNameIsRefused) {
  auto other = testing::TestCerts::Generate({"origin.test"}, {"127.0.0.2"});
  testing::TestServer s(
      [](testing::Peer& p) {
        if (p.ReadRequest()) p.Respond(200);
      },
      &other);
  ClientOptions o;
  o.proxy = ProxyConfig{};
  o.extra_ca_pem = other.ca_pem;
  auto c = Client::Make(o);
  Request req;
  req.url = *url::Parse("https://localhost:" + std::to_string(s.port()) + "/");
  auto by_name = c->Do(Context(), req);
  ASSERT_FALSE(by_name.ok());
  EXPECT_EQ(by_name.error().text(), "tls: failed to verify certificate: x509: hostname mismatch");
  req.url = *url::Parse("https://127.0.0.1:" + std::to_string(s.port()) + "/");
  auto by_ip = c->Do(Context(), req);
  ASSERT_FALSE(by_ip.ok());
  EXPECT_EQ(by_ip.error().text(), "tls: failed to verify certificate: x509: IP address mismatch");
}

TEST_F(TlsFixture, PlainHttpToATlsPortFails) {
  // The request line is no TLS record, so the server's handshake fails and its handler does not
  // run.
  auto resp = Get("http://127.0.0.1:" + Port() + "/", "");
  EXPECT_FALSE(resp.ok());
}

// The kernel takes the connection into the listen queue; nobody ever reads
// the client's hello, so the handshake can only end by giving up.
TEST(Tls, HandshakeWithASilentServerGivesUp) {
  tests_support::LoopbackSocket silent;
  ASSERT_GE(silent.fd(), 0);
  std::string where = silent.addr();

  ClientOptions o;
  o.proxy = ProxyConfig{};
  auto c = Client::Make(o);
  ASSERT_TRUE(c.ok());
  Request req;
  req.url = *url::Parse("https://" + where + "/");
  auto resp = c->Do(Context(), req);
  ASSERT_FALSE(resp.ok());
  EXPECT_EQ(resp.error().text(), "tls: handshake with " + where + " timed out");
}

}  // namespace
}  // namespace jovix::platform::http
