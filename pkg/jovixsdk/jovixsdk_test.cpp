// The facade: both clients for one URL and token, the legacy one under the
// URL's path, the typed one at /api on the same scheme and host; building
// sends nothing.
#include "pkg/jovixsdk/legacy/recorder_test.h"
// (the unit under test)
#include "pkg/jovixsdk/jovixsdk.h"

#include <gtest/gtest.h>

#include "pkg/jovixsdk/client/client.h"
#include "pkg/jovixsdk/client/operations/client.h"
#include "pkg/jovixsdk/client/operations/runtime.h"
#include "pkg/jovixsdk/legacy/users.h"

namespace jovix::jovixsdk {
namespace {

using legacy::testing::Recorder;
using legacy::testing::Seen;
namespace ht = platform::http::testing;

// Only for texts known to be valid URLs, since the parse result is dereferenced directly.
platform::url::URL MustParse(const std::string& s) { return *platform::url::Parse(s); }

// Reaches the runtime behind the facade by two downcasts: OpenAPI() to operations::Client, then
// its transport() to Runtime. The raw pointers outlive the temporary shared_ptr because the facade
// keeps its own reference, so the result must not be used after the facade is gone.
const operations::Runtime& RuntimeOf(const JovixClient& c) {
  auto* typed = dynamic_cast<const operations::Client*>(c.OpenAPI().get());
  EXPECT_NE(typed, nullptr);
  auto* rt = dynamic_cast<const operations::Runtime*>(typed->transport().get());
  EXPECT_NE(rt, nullptr);
  return *rt;
}

TEST(FacadeTest, RequiresBaseURLThenToken) {
  ClientOptions none;
  // Both values are missing, yet the URL is the one reported: this pins the order of the checks.
  EXPECT_EQ(NewClient(none).error().text(), "the BaseURL parameter is required");
  ClientOptions noToken;
  noToken.BaseURL = MustParse("http://h");
  EXPECT_EQ(NewClient(noToken).error().text(), "the Token parameter is required");
}

TEST(FacadeTest, LegacyKeepsTheBasePathTypedClientDropsIt) {
  Recorder srv([](ht::Peer& p, const Seen&) { p.Respond(200, R"({"id":"u"})"); });
  ClientOptions o;
  o.BaseURL = MustParse(srv.Url("/prefix"));
  o.Token = "tok";
  auto f = NewClient(o);
  ASSERT_TRUE(f.ok()) << f.error().text();
  EXPECT_EQ(srv.connections(), 0);  // building sends nothing

  ASSERT_TRUE((*f)->Legacy()->UserByID(Context(), "me").ok());
  EXPECT_EQ(srv.last().target, "/prefix/api/v0/users/me");

  const auto& rt = RuntimeOf(**f);
  EXPECT_EQ(rt.Host(), srv.HostPort());
  EXPECT_EQ(rt.BasePath(), "/api");
  EXPECT_EQ(rt.Schemes(), std::vector<std::string>{"http"});
  auto* typed = dynamic_cast<const operations::Client*>((*f)->OpenAPI().get());
  EXPECT_EQ(typed->token(), "tok");

  operations::ClientOperation op;
  op.ID = "GetUser";
  op.Method = "GET";
  op.PathPattern = "/v0/users/{user}";
  op.Params = [](operations::ClientRequest& r, const operations::Formats&) -> Error {
    r.path = "/v0/users/me";
    return {};
  };
  op.AuthInfo = operations::APIKeyAuth("Session-Token", typed->token());
  op.Reader = [](const operations::ClientResponse& r,
                 const operations::Formats&) -> Result<std::any> { return std::any(r.body); };
  auto got = typed->transport()->Submit(Context(), op);
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(std::any_cast<std::string>(*got), R"({"id":"u"})");
  Seen s = srv.last();
  EXPECT_EQ(s.target, "/api/v0/users/me");
  EXPECT_EQ(s.Get("Session-Token"), "tok");
  EXPECT_EQ(s.Get("Accept"), "application/json");
}

// Port 8443 has to stay part of the typed host and https its only scheme, while the legacy client
// keeps the whole URL, down to the trailing slash of "/sub/".
TEST(FacadeTest, TypedHostCarriesThePortAndTheScheme) {
  ClientOptions o;
  o.BaseURL = MustParse("https://jovix.example.com:8443/sub/");
  o.Token = "t";
  auto f = NewClient(o);
  ASSERT_TRUE(f.ok());
  const auto& rt = RuntimeOf(**f);
  EXPECT_EQ(rt.Host(), "jovix.example.com:8443");
  EXPECT_EQ(rt.Schemes(), std::vector<std::string>{"https"});
  EXPECT_EQ((*f)->Legacy()->BaseURL().String(), "https://jovix.example.com:8443/sub/");
  EXPECT_EQ((*f)->Legacy()->Token(), "t");
}

TEST(TypedWiringTest, DefaultsAndChaining) {
  auto cfg = client::DefaultTransportConfig();
  EXPECT_EQ(cfg.Host, "localhost");
  EXPECT_EQ(cfg.BasePath, "/api");
  EXPECT_EQ(cfg.Schemes, std::vector<std::string>{"http"});
  EXPECT_EQ(cfg.Token, "");
  // The With methods change cfg in place and can be chained. DefaultSchemes is compared afterwards
  // to show that replacing the schemes of one config leaves the shared default alone.
  cfg.WithHost("h:1").WithSchemes({"https"}).WithToken("k");
  EXPECT_EQ(cfg.Host, "h:1");
  EXPECT_EQ(client::DefaultSchemes, std::vector<std::string>{"http"});

  ASSERT_NE(client::Default, nullptr);
  auto* rt = dynamic_cast<operations::Runtime*>(client::Default->Transport.get());
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->Host(), "localhost");

  // A base path without its leading slash gets one; both holders share the
  // transport, and SetTransport replaces it in both.
  client::TransportConfig bare{"h", "api", {"http"}, ""};
  auto api = client::NewHTTPClientWithConfig(nullptr, &bare);
  EXPECT_EQ(dynamic_cast<operations::Runtime*>(api->Transport.get())->BasePath(), "/api");
  auto* ops = dynamic_cast<operations::Client*>(api->Operations.get());
  // Compares pointers, not contents: the service and its holder must refer to the same transport
  // object.
  EXPECT_EQ(ops->transport(), api->Transport);
  auto other = std::make_shared<operations::Runtime>("o", "/", std::vector<std::string>{});
  api->SetTransport(other);
  EXPECT_EQ(api->Transport, other);
  EXPECT_EQ(ops->transport(), other);
}

// Sends raw bytes and gets a status that the reader does not accept, which has to surface as an
// APIError with code, operation name and body text.
TEST(TypedWiringTest, RawBodiesAndUndeclaredCodes) {
  Recorder srv([](ht::Peer& p, const Seen&) { p.Respond(418, "teapot"); });
  operations::Runtime rt(srv.HostPort(), "/api", {"http"});
  operations::ClientOperation op;
  op.ID = "UpdateUserAvatar";
  op.Method = "PUT";
  op.PathPattern = "/v0/users/me/avatar";
  op.ConsumesMediaTypes = {operations::kOctetStream};
  op.Params = [](operations::ClientRequest& r, const operations::Formats&) -> Error {
    // The length 5 is needed because the first byte is zero; without it the string would end there
    // and be empty.
    r.body = std::string("\x00\x01raw", 5);
    return {};
  };
  op.Reader = [](const operations::ClientResponse& r,
                 const operations::Formats&) -> Result<std::any> {
    // 200 is the only code taken as success, so the 418 from the recorder goes to the APIError
    // below.
    if (r.code == 200) return std::any();
    return platform::errors::Make<operations::APIError>("UpdateUserAvatar", r);
  };
  auto got = rt.Submit(Context(), op);
  ASSERT_FALSE(got.ok());
  const auto* apiErr = platform::errors::As<operations::APIError>(got.error());
  ASSERT_NE(apiErr, nullptr);
  EXPECT_EQ(apiErr->Code(), 418);
  EXPECT_EQ(got.error().text(), "UpdateUserAvatar (status 418): teapot");
  Seen s = srv.last();
  EXPECT_EQ(s.body, std::string("\x00\x01raw", 5));
  EXPECT_EQ(s.Get("Content-Type"), "application/octet-stream");
}

}  // namespace
}  // namespace jovix::jovixsdk
