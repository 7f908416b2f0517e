// The client core against loopback servers: URL joining, the headers it sets
// and leaves out, the three response disciplines and their error texts, the
// HTTPError envelope, construction and the password login, the version probe.
// The test server's headers go first: they must be read before anything
// declares a namespace called time.
#include "pkg/jovixsdk/legacy/recorder_test.h"
// (the unit under test)
#include "pkg/jovixsdk/legacy/client.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include <cstdlib>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/duration.h"
#include "pkg/jovixsdk/legacy/errors.h"
#include "pkg/jovixsdk/legacy/http_error.h"
#include "pkg/jovixsdk/legacy/login.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "platform/json/parse.h"

namespace jovix::legacy {
namespace {

using testing::Recorder;
using testing::Seen;
namespace ht = platform::http::testing;
namespace errors = platform::errors;
namespace ctxns = platform::context;

platform::url::URL MustParse(const std::string& s) {
  auto u = platform::url::Parse(s);
  EXPECT_TRUE(u.ok()) << s;
  return *u;
}

// The token must not be empty: NewClient would then ask for an email and password, which are not
// set here.
std::shared_ptr<DefaultClient> MakeClient(const std::string& base,
                                          const std::string& token = "tok") {
  ClientOptions o;
  o.BaseURL = MustParse(base);
  o.Token = token;
  auto c = NewClient(std::move(o));
  EXPECT_TRUE(c.ok()) << c.error().text();
  return *c;
}

// The lambda captures by copy, so the responder stays valid after the arguments are gone.
Recorder::Responder Answer(int status, std::string body = "",
                           std::vector<std::pair<std::string, std::string>> headers = {}) {
  return [=](ht::Peer& p, const Seen&) { p.Respond(status, body, headers); };
}

// Puts an environment variable back as it was when the test ends, also when an ASSERT returns
// early. The optional keeps "unset" apart from "set but empty", which the Authorization test
// relies on. name_ is a bare pointer, so the name must outlive the guard, as a string literal
// does.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    // Copied into a string, because a later setenv may overwrite or move the text that getenv
    // points to.
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LegacyClientTest, RESTPathsJoinUnderTheBasePath) {
  Recorder srv(Answer(200, "{}"));
  struct Case {
    std::string base, op, want;
  };
  // One trailing slash is cut from the base, no more: "/x/" joins as "/x" does, while "/x//"
  // leaves "/x/" and so a double slash. Characters that would end the path are escaped, but a "/"
  // inside the operation path stays a separator. A query on the base survives when no query option
  // is given.
  const std::vector<Case> cases = {
      {"", "/api/v0/orgs", "/api/v0/orgs"},
      {"/", "/api/v0/orgs", "/api/v0/orgs"},
      {"/x", "/api/v0/orgs", "/x/api/v0/orgs"},
      {"/x/", "/api/v0/orgs", "/x/api/v0/orgs"},
      {"/x//", "/api/v0/orgs", "/x//api/v0/orgs"},
      {"/x", "/api/v0/users/a b?#", "/x/api/v0/users/a%20b%3F%23"},
      {"/x", "/api/v0/users/a/b", "/x/api/v0/users/a/b"},
      {"/x?keep=1", "/api/v0/orgs", "/x/api/v0/orgs?keep=1"},
  };
  for (const auto& c : cases) {
    auto client = MakeClient(srv.Url(c.base));
    ASSERT_TRUE(client->requestBody(Context(), "GET", c.op).ok()) << c.base;
    EXPECT_EQ(srv.last().target, c.want) << c.base << " + " << c.op;
  }
}

// The base's "drop=me" and the earlier option's "first=loses" both vanish, since a query option
// replaces what came before instead of merging. Keys are sorted, so orgs precedes users although
// it was added later, while the two orgs values keep their order. Encoding turns "b c" into "b+c"
// and "a&d" into "a%26d".
TEST(LegacyClientTest, QueryOptionReplacesTheQueryWithSortedKeys) {
  Recorder srv(Answer(200));
  auto client = MakeClient(srv.Url("/x?drop=me"));
  platform::url::Values q;
  q.Add("users", "me");
  q.Add("orgs", "b c");
  q.Add("orgs", "a&d");
  platform::url::Values other;
  other.Add("first", "loses");
  ASSERT_TRUE(client
                  ->requestBody(Context(), "GET", "/api/v0/workspaces", nullptr, nullptr,
                                {withQueryParams(other), withQueryParams(q)})
                  .ok());
  EXPECT_EQ(srv.last().target, "/x/api/v0/workspaces?orgs=b+c&orgs=a%26d&users=me");
}

TEST(LegacyClientTest, BaseURLOverrideTakesThePlaceOfTheBase) {
  Recorder srv(Answer(200));
  // The client's own base points away from the recorder, so the request can arrive there through
  // the override alone.
  auto client = MakeClient("http://127.0.0.1:1/never");
  ASSERT_TRUE(client
                  ->requestBody(Context(), "GET", "/api/v0/x", nullptr, nullptr,
                                {withBaseURLOverride(MustParse(srv.Url("/other/")))})
                  .ok());
  // The override's path is joined like a base path: "/other/" loses its slash before "/api/v0/x"
  // is added.
  EXPECT_EQ(srv.last().target, "/other/api/v0/x");
}

TEST(LegacyClientTest, HeadersAreTheTokenAndTheOptionalAuthorization) {
  // Declared first, so it is destroyed last and restores the variable after the client and server
  // are gone.
  EnvGuard guard("ENDPOINT_AUTH_HEADER");
  Recorder srv(Answer(200));
  auto client = MakeClient(srv.Url(), "s3cret");

  // The variable may be set in the environment that runs the tests, so it is cleared before
  // absence is checked.
  unsetenv("ENDPOINT_AUTH_HEADER");
  ASSERT_TRUE(client->requestBody(Context(), "GET", "/a").ok());
  Seen s = srv.last();
  EXPECT_EQ(s.Get("Session-Token"), "s3cret");
  EXPECT_FALSE(s.Has("Authorization"));
  // request adds no content type or agent of its own, and neither does the HTTP client below it.
  EXPECT_FALSE(s.Has("Content-Type"));
  EXPECT_FALSE(s.Has("User-Agent"));

  // Present but empty still sends the header; a change is seen at once.
  setenv("ENDPOINT_AUTH_HEADER", "", 1);
  ASSERT_TRUE(client->requestBody(Context(), "GET", "/b").ok());
  s = srv.last();
  EXPECT_TRUE(s.Has("Authorization"));
  EXPECT_EQ(s.Get("Authorization"), "");

  setenv("ENDPOINT_AUTH_HEADER", "Bearer  x y", 1);
  ASSERT_TRUE(client->requestBody(Context(), "GET", "/c").ok());
  // The value goes out byte for byte, the double space included.
  EXPECT_EQ(srv.last().Get("Authorization"), "Bearer  x y");
}

// The option's headers are the starting set and the client's token is written over them
// afterwards. With the order reversed, "forged" would reach the server.
TEST(LegacyClientTest, HeaderOptionStartsTheSetAndTheTokenReplacesItsOwn) {
  Recorder srv(Answer(200));
  auto client = MakeClient(srv.Url(), "real");
  platform::http::Headers h;
  h.Add("X-Extra", "1");
  h.Add("Session-Token", "forged");
  ASSERT_TRUE(client->requestBody(Context(), "GET", "/a", nullptr, nullptr, {withHeaders(h)}).ok());
  Seen s = srv.last();
  EXPECT_EQ(s.Get("X-Extra"), "1");
  EXPECT_EQ(s.Get("Session-Token"), "real");
  // Searching the whole request head also rules out a second Session-Token line next to the real
  // one.
  EXPECT_EQ(s.head.find("forged"), std::string::npos);
}

// A small record for both directions: encoded as a request body and decoded from an answer.
struct Sample {
  std::string name;
  int64_t n = 0;
  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("Name", "name", &Sample::name),
                        json::Field("N", "n", &Sample::n));
  }
};

TEST(LegacyClientTest, BodiesAreCompactJSONOrTheStreamOption) {
  Recorder srv(Answer(200));
  auto client = MakeClient(srv.Url());
  // SendJSON keeps a reference, so in must live until the requests below have been made.
  Sample in{"<a&b>", 3};
  ASSERT_TRUE(client->requestBody(Context(), "POST", "/a", SendJSON(in)).ok());
  Seen s = srv.last();
  EXPECT_EQ(s.body, R"({"name":"\u003ca\u0026b\u003e","n":3})");
  EXPECT_EQ(s.Get("Content-Length"), std::to_string(s.body.size()));
  EXPECT_FALSE(s.Has("Content-Type"));

  // A body source that yields its nine bytes on the first Read and then 0, which marks the end.
  // The buffer passed in must hold at least nine bytes.
  class Stream : public platform::http::BodySource {
   public:
    Result<size_t> Read(const Context&, std::span<char> buf) override {
      if (done_) return size_t{0};
      done_ = true;
      std::string_view d = "raw bytes";
      std::copy(d.begin(), d.end(), buf.begin());
      return d.size();
    }

   private:
    bool done_ = false;
  };
  // Both a JSON value and a stream are given; the stream is what gets sent.
  ASSERT_TRUE(client
                  ->requestBody(Context(), "PUT", "/b", SendJSON(in), nullptr,
                                {withBody(std::make_shared<Stream>())})
                  .ok());
  s = srv.last();
  EXPECT_EQ(s.body, "raw bytes");
  // A stream does not tell its length in advance, so the body goes out in chunks instead of with a
  // Content-Length.
  EXPECT_EQ(s.Get("Transfer-Encoding"), "chunked");
}

// The method is checked after the URL and body are built but before the HTTP client is called, so
// no connection is opened. request returns the wrapped error, while requestBody quotes its text,
// which is why the inner quotes appear escaped.
TEST(LegacyClientTest, BadMethodFailsBeforeSending) {
  Recorder srv(Answer(200));
  auto client = MakeClient(srv.Url());
  auto r = client->request(Context(), "BAD METHOD", "/a");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "create request: invalid method \"BAD METHOD\"");
  Error err = client->requestBody(Context(), "BAD METHOD", "/a");
  EXPECT_EQ(err.text(), "Execute request: \"create request: invalid method \\\"BAD METHOD\\\"\"");
  EXPECT_EQ(srv.connections(), 0);
}

TEST(LegacyClientTest, TransportFailureIsQuotedNotWrappedInA2xxCall) {
  // Hangs up without an answer.
  Recorder srv([](ht::Peer& p, const Seen&) {
    boost::system::error_code ignored;
    p.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  });
  auto client = MakeClient(srv.Url());
  auto [ctx, cancel] = ctxns::WithCancel(Context());
  // Cancelled before the first call, so the three calls that use ctx fail with the same cause and
  // differ just in how they report it.
  cancel();
  Error err = client->requestBody(ctx, "GET", "/a");
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text().rfind("Execute request: \"", 0), 0u) << err.text();
  EXPECT_NE(err.text().find("context canceled"), std::string::npos) << err.text();
  // The words "context canceled" are in the text, yet the cause can no longer be matched, because
  // requestBody made a new error from the quoted text.
  EXPECT_FALSE(errors::Is(err, ctxns::Canceled));

  // The other disciplines hand the client's error back as it is.
  Error exact = client->requestExact200(ctx, "GET", "/a");
  // requestExact200 and APIVersion return the error object itself, so the cause still matches.
  EXPECT_TRUE(errors::Is(exact, ctxns::Canceled)) << exact.text();
  auto version = client->APIVersion(ctx);
  ASSERT_FALSE(version.ok());
  EXPECT_TRUE(errors::Is(version.error(), ctxns::Canceled));

  // With a live context the request reaches the server, and its hang-up is reported in the same
  // quoted form.
  err = client->requestBody(Context(), "GET", "/a");
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text().rfind("Execute request: \"", 0), 0u) << err.text();
}

// The error text comes from the envelope's msg when there is one, else from the URL and status
// line. An empty msg, a body that is not JSON and a body with two JSON values all take the second
// form. 304 is an error too, since it is above 299, and 599 has no reason phrase, so its text ends
// in a space.
TEST(LegacyClientTest, StatusAbove299WrapsTheHTTPError) {
  struct Case {
    int status;
    std::string body;
    std::string want;  // with U for the request URL
  };
  const std::vector<Case> cases = {
      {500, R"({"error":{"msg":"boom","code":"x"}})", "unexpected status code 500: boom"},
      {404, R"({"error":{"msg":"","code":"x"}})", "unexpected status code 404: U: 404 Not Found"},
      {404, "not json", "unexpected status code 404: U: 404 Not Found"},
      {400, R"({"error":{"msg":"a"}} {"error":{"msg":"b"}})",
       "unexpected status code 400: U: 400 Bad Request"},
      {304, "", "unexpected status code 304: U: 304 Not Modified"},
      {599, "", "unexpected status code 599: U: 599 "},
  };
  for (const auto& c : cases) {
    Recorder srv(Answer(c.status, c.body));
    auto client = MakeClient(srv.Url("/base/"));
    // The "?" belongs to the path here, so it is escaped and shows up as "%3F" in the error's URL.
    Error err = client->requestBody(Context(), "GET", "/api/v0/users/me?");
    std::string want = c.want;
    // Swaps the placeholder after ": " for the real URL, which is known once the server has its
    // port. The row that expects "boom" has no placeholder and stays as it is.
    if (auto at = want.find('U');
        at != std::string::npos && c.want.find(": U") != std::string::npos) {
      want.replace(want.find(": U") + 2, 1, srv.Url("/base/api/v0/users/me%3F"));
    }
    EXPECT_EQ(err.text(), want) << c.status << " " << c.body;
    // As looks through the wrapping "unexpected status code" text to the HTTPError inside.
    const auto* h = errors::As<HTTPError>(err);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->StatusCode(), c.status);
    // The raw body is kept even when it could not be decoded as an envelope.
    EXPECT_EQ(h->Body(), c.body);
  }
}

// One server answers by target: no body, a wrong type, or a good value with junk after it. A 201
// counts as success here, unlike in requestExact200.
TEST(LegacyClientTest, AnswersDecodeFromTheStream) {
  Recorder srv([](ht::Peer& p, const Seen& s) {
    if (s.target == "/empty") {
      p.Respond(204);
    } else if (s.target == "/wrong") {
      p.Respond(200, R"({"n":"text"})");
    } else {
      // Trailing data after the first value is never read.
      p.Respond(201, R"({"name":"a","n":7} trailing garbage)");
    }
  });
  auto client = MakeClient(srv.Url());
  Sample out;
  ASSERT_TRUE(client->requestBody(Context(), "GET", "/ok", nullptr, Into(out)).ok());
  EXPECT_EQ(out.name, "a");
  EXPECT_EQ(out.n, 7);

  // A 204 passes the status check, but decoding finds the end of input before a value. The same
  // answer succeeds below when no destination is given.
  Error err = client->requestBody(Context(), "GET", "/empty", nullptr, Into(out));
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text().rfind("decode response body: ", 0), 0u) << err.text();
  // This failure is wrapped, not quoted, so its identity survives the added prefix.
  EXPECT_TRUE(errors::Is(err, platform::json::EndOfInput())) << err.text();
  EXPECT_TRUE(client->requestBody(Context(), "GET", "/empty").ok());

  err = client->requestBody(Context(), "GET", "/wrong", nullptr, Into(out));
  EXPECT_EQ(err.text().rfind("decode response body: ", 0), 0u) << err.text();
}

// A 201 is refused even though it is a 2xx status, and the body of the accepted 200 is not
// decoded, so plain text does no harm.
TEST(LegacyClientTest, Exact200CallReturnsTheHTTPErrorItself) {
  Recorder srv([](ht::Peer& p, const Seen& s) {
    if (s.target == "/ok") {
      p.Respond(200, "ignored");
    } else {
      p.Respond(201, R"({"error":{"msg":"only 200 counts"}})");
    }
  });
  auto client = MakeClient(srv.Url());
  EXPECT_TRUE(client->requestExact200(Context(), "POST", "/ok").ok());
  Error err = client->requestExact200(Context(), "POST", "/created");
  EXPECT_EQ(err.text(), "only 200 counts");
  ASSERT_NE(err.payload(), nullptr);
  // The cast looks at the outermost payload alone, so it would fail if the HTTPError had been
  // wrapped; errors::As would not show that difference.
  EXPECT_NE(dynamic_cast<const HTTPError*>(err.payload()), nullptr);
}

// A 500 still yields its version and a 401 without the header gives "unknown", as does an empty
// header value. The name matches in either letter case.
TEST(LegacyClientTest, APIVersionReadsTheHeaderWhateverTheStatus) {
  struct Case {
    int status;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string want;
  };
  const std::vector<Case> cases = {
      {200, {{"jovix-version", "1.34.2"}}, "1.34.2"},
      {500, {{"Jovix-Version", "v1.2.3"}}, "v1.2.3"},
      {401, {}, "unknown"},
      {200, {{"jovix-version", ""}}, "unknown"},
  };
  for (const auto& c : cases) {
    Recorder srv(Answer(c.status, "body never read", c.headers));
    auto client = MakeClient(srv.Url("/x/"), "tk");
    auto v = client->APIVersion(Context());
    ASSERT_TRUE(v.ok()) << v.error().text();
    EXPECT_EQ(*v, c.want);
    // The base "/x/" and the path "/api" join with a single slash.
    EXPECT_EQ(srv.last().target, "/x/api");
    EXPECT_EQ(srv.last().Get("Session-Token"), "tk");
  }
}

TEST(LegacyClientTest, APIVersionLeavesItsConnectionForTheNextRequest) {
  Recorder srv(Answer(200, R"({"message":"the answer's short body"})", {{"jovix-version", "1.0"}}));
  auto client = MakeClient(srv.Url(), "tk");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client->APIVersion(Context()).ok());
  // Three calls in a row share one connection, which works because APIVersion reads the short body
  // to its end before closing it.
  EXPECT_EQ(srv.connections(), 1);
}

// "me" passes through as an ordinary path segment; the server gives it its meaning.
TEST(LegacyClientTest, UserByIDDecodesAUser) {
  Recorder srv(Answer(
      200,
      R"({"id":"u1","email":"a@b","roles":["site-admin"],"created_at":"2021-01-02T03:04:05Z"})"));
  auto client = MakeClient(srv.Url());
  auto u = client->UserByID(Context(), "me");
  ASSERT_TRUE(u.ok()) << u.error().text();
  EXPECT_EQ(srv.last().target, "/api/v0/users/me");
  EXPECT_EQ(u->id, "u1");
  EXPECT_EQ(u->email, "a@b");
  EXPECT_EQ(u->roles, std::vector<std::string>{"site-admin"});

  // An identifier cannot leave its path segment.
  for (const char* id : {"", ".", "..", "../orgs"}) {
    auto bad = client->UserByID(Context(), id);
    EXPECT_FALSE(bad.ok()) << id;
  }
  // Still the one request from above: the four refused identifiers failed before anything was
  // sent.
  EXPECT_EQ(srv.seen().size(), 1u);
}

// Payload decodes the envelope and Error builds its text from the result: the msg when decoding
// worked, else the URL and status.
TEST(HTTPErrorTest, PayloadIsDecodedOnceAndTheTextFollowsIt) {
  HTTPError good("http://h/x", 418,
                 R"({"error":{"msg":"m","code":"verbose","details":{"verbose":"v"}}})");
  auto p1 = good.Payload();
  ASSERT_TRUE(p1.ok());
  EXPECT_EQ(p1->err.msg, "m");
  EXPECT_EQ(p1->err.code, "verbose");
  // The details stay as raw JSON text, not decoded any further.
  EXPECT_EQ(p1->err.details.text, R"({"verbose":"v"})");
  EXPECT_EQ(good.Error(), "m");

  HTTPError bad("http://h/x", 404, "{not json");
  auto e1 = bad.Payload();
  auto e2 = bad.Payload();
  ASSERT_FALSE(e1.ok());
  ASSERT_FALSE(e2.ok());
  // Both calls return the very same error object, which shows that the failure is remembered and
  // not produced anew.
  EXPECT_TRUE(e1.error().same(e2.error()));
  EXPECT_EQ(bad.Error(), "http://h/x: 404 Not Found");

  // A body that could not be read: the read failure is the payload's.
  Error readErr = errors::New("connection reset");
  HTTPError unread("http://h/y", 502, "", readErr);
  // The read failure takes the place of a decode error, and the text below falls back to the URL
  // and status.
  EXPECT_TRUE(unread.Payload().error().same(readErr));
  EXPECT_EQ(unread.Error(), "http://h/y: 502 Bad Gateway");
}

TEST(HTTPErrorTest, UnreadableBodyKeepsURLAndStatusAndHidesPasswords) {
  Recorder srv([](ht::Peer& p, const Seen&) {
    // Promises 100 bytes, sends the five of "short" and then shuts down, so the status arrives but
    // the body cannot be read to its end.
    p.Write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 100\r\n\r\nshort");
    boost::system::error_code ignored;
    p.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  });
  auto base = MustParse(srv.Url("/"));
  // Puts a password into the base URL, because the fallback error text contains the request URL.
  base.user = platform::url::Userinfo{"ann", std::string("pa55word")};
  ClientOptions o;
  o.BaseURL = base;
  o.Token = "t";
  auto client = *NewClient(std::move(o));
  Error err = client->requestBody(Context(), "GET", "/api");
  const auto* h = errors::As<HTTPError>(err);
  ASSERT_NE(h, nullptr) << err.text();
  EXPECT_EQ(h->StatusCode(), 503);
  EXPECT_FALSE(h->Payload().ok());
  EXPECT_EQ(err.text().find("pa55word"), std::string::npos) << err.text();
  EXPECT_NE(err.text().find(": 503 Service Unavailable"), std::string::npos) << err.text();
}

TEST(NewClientTest, RequiresABaseURLAndCredentials) {
  ClientOptions none;
  // Nothing at all is set here, which shows that the base URL is checked before the credentials.
  EXPECT_EQ(NewClient(none).error().text(), "the BaseURL parameter is required");

  struct Case {
    std::string email, password;
  };
  // Half a pair counts as none: an email without a password fails like a password without an
  // email.
  for (const auto& c : std::vector<Case>{{"", ""}, {"a@b", ""}, {"", "pw"}}) {
    ClientOptions o;
    o.BaseURL = MustParse("http://127.0.0.1:1");
    o.Email = c.email;
    o.Password = c.password;
    EXPECT_EQ(NewClient(o).error().text(),
              "either an API Token or email/password pair are required");
  }
}

TEST(NewClientTest, WithATokenNothingIsSent) {
  Recorder srv(Answer(200));
  auto client = MakeClient(srv.Url("/x"), "given");
  EXPECT_EQ(client->Token(), "given");
  EXPECT_EQ(srv.connections(), 0);
  // BaseURL hands out a copy.
  auto u = client->BaseURL();
  // Changing the copy must leave the client's own URL alone, since clients may be shared between
  // threads.
  u.path = "/changed";
  EXPECT_EQ(client->BaseURL().path, "/x");
}

// The login path is joined to the base path "/sub/" without "/api", and the base's query "q=1" is
// kept. The 401 is deliberate: the token is taken from the body whatever the status.
TEST(NewClientTest, PasswordLoginPostsOutsideTheAPI) {
  EnvGuard guard("ENDPOINT_AUTH_HEADER");
  // Set so that its absence from the login request proves something; request would have sent it.
  setenv("ENDPOINT_AUTH_HEADER", "never sent", 1);
  Recorder srv(Answer(401, R"({"session_token":"from-login"})"));
  ClientOptions o;
  o.BaseURL = MustParse(srv.Url("/sub/?q=1"));
  o.Email = "ann@example.com";
  o.Password = "pw\"1";
  auto client = NewClient(o);
  ASSERT_TRUE(client.ok()) << client.error().text();
  EXPECT_EQ((*client)->Token(), "from-login");
  Seen s = srv.last();
  EXPECT_EQ(s.method, "POST");
  EXPECT_EQ(s.target, "/sub/auth/basic/login?q=1");
  // The quote inside the password is escaped, and the login body ends in a newline, unlike the
  // bodies that SendJSON makes.
  EXPECT_EQ(s.body, "{\"email\":\"ann@example.com\",\"password\":\"pw\\\"1\"}\n");
  EXPECT_FALSE(s.Has("Session-Token"));
  EXPECT_FALSE(s.Has("Authorization"));
  EXPECT_FALSE(s.Has("Content-Type"));
}

// A token that is empty, null or missing gives the same message, because each leaves the field
// empty. A body that is not JSON, or no body, fails earlier, in decoding.
TEST(NewClientTest, PasswordLoginFailures) {
  struct Case {
    std::string body;
    std::string want_prefix;
  };
  const std::vector<Case> cases = {
      {R"({"session_token":""})", "server returned an empty session token"},
      {R"({"session_token":null})", "server returned an empty session token"},
      {R"({})", "server returned an empty session token"},
      {"", "failed to login with email/password: failed to decode response: "},
      {"<html>", "failed to login with email/password: failed to decode response: "},
  };
  for (const auto& c : cases) {
    Recorder srv(Answer(200, c.body));
    ClientOptions o;
    o.BaseURL = MustParse(srv.Url());
    o.Email = "a";
    o.Password = "b";
    auto r = NewClient(o);
    ASSERT_FALSE(r.ok()) << c.body;
    // Compares the start of the text alone, since the decoder's own words follow the prefix.
    EXPECT_EQ(r.error().text().rfind(c.want_prefix, 0), 0u) << r.error().text();
  }

  ClientOptions o;
  // Nothing is expected to listen on this port, so the login fails in the exchange itself, before
  // there is an answer to decode.
  o.BaseURL = MustParse("http://127.0.0.1:1");
  o.Email = "a";
  o.Password = "b";
  auto r = NewClient(o);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text().rfind(
                "failed to login with email/password: error processing login request: ", 0),
            0u)
      << r.error().text();
}

TEST(NewClientTest, PasswordLoginGivesUpAfterFiveSeconds) {
  // These three come before srv, whose responder refers to them, so they are destroyed after it.
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  Recorder srv([&](ht::Peer&, const Seen&) {
    std::unique_lock lk(mu);
    // Holds the answer back for up to 30 s, far beyond the login's 5 s, unless the test releases
    // it sooner.
    cv.wait_for(lk, std::chrono::seconds(30), [&] { return done; });
  });
  ClientOptions o;
  o.BaseURL = MustParse(srv.Url());
  o.Email = "a";
  o.Password = "b";
  auto r = NewClient(o);
  {
    // The flag changes under the mutex, so the responder cannot miss the wake-up between testing
    // it and going to sleep. Without the release it would sit out its 30 s.
    std::lock_guard lk(mu);
    done = true;
  }
  cv.notify_all();
  ASSERT_FALSE(r.ok());
  // The deadline is still recognisable through the texts wrapped around it.
  EXPECT_TRUE(errors::Is(r.error(), ctxns::DeadlineExceeded)) << r.error().text();
}

// Gives Duration a field to sit in, so that its JSON form is tested as part of a record.
struct Holder {
  Duration d;
  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(json::Field("D", "d", &Holder::d));
  }
};

// Writing cuts toward zero: 1500000 ns is 1.5 ms and gives 1, -1500000 gives -1 and not -2, and
// 999999 gives 0.
TEST(DurationTest, JSONIsWholeMilliseconds) {
  struct WriteCase {
    int64_t ns;
    std::string want;
  };
  for (const auto& c : std::vector<WriteCase>{{1500000, R"({"d":1})"},
                                              {-1500000, R"({"d":-1})"},
                                              {999999, R"({"d":0})"},
                                              {0, R"({"d":0})"}}) {
    EXPECT_EQ(*platform::json::Marshal(Holder{Duration{c.ns}}), c.want) << c.ns;
  }
  Holder h;
  ASSERT_TRUE(platform::json::Unmarshal(R"({"d":2500})", h).ok());
  // 2500 ms times 1000000 is 2500000000 ns, printed as "2.5s".
  EXPECT_EQ(h.d.nanoseconds, 2500000000);
  EXPECT_EQ(h.d.String(), "2.5s");
  // Reading takes a plain integer: a fraction, a string, null, an exponent and a leading plus sign
  // are all refused, even where the value would be whole, as in 1e3.
  for (const char* bad :
       {R"({"d":1.5})", R"({"d":"2500"})", R"({"d":null})", R"({"d":1e3})", R"({"d":+1})"}) {
    Holder x;
    EXPECT_FALSE(platform::json::Unmarshal(bad, x).ok()) << bad;
  }
  // 3723.5 s is 3600 + 120 + 3.5, hence one hour, two minutes and 3.5 seconds. From a minute
  // upward the seconds are printed even when zero, as in "2m0s"; below a second the unit gets
  // smaller.
  EXPECT_EQ(Duration{3723500000000}.String(), "1h2m3.5s");
  EXPECT_EQ(Duration{120000000000}.String(), "2m0s");
  EXPECT_EQ(Duration{40000000}.String(), "40ms");
  EXPECT_EQ(Duration{0}.String(), "0s");
}

TEST(ErrorValuesTest, TextsAndIdentity) {
  EXPECT_EQ(ErrNotFound.text(), "resource not found");
  EXPECT_EQ(ErrPermissions.text(), "insufficient permissions");
  EXPECT_EQ(ErrAuthentication.text(), "invalid authentication");
  Error wrapped = errors::Wrap(ErrNotFound, "find user");
  EXPECT_TRUE(errors::Is(wrapped, ErrNotFound));
  // Is goes by identity: a new error with the same text does not match, while the wrapped original
  // does.
  EXPECT_FALSE(errors::Is(errors::New("resource not found"), ErrNotFound));
}

}  // namespace
}  // namespace jovix::legacy
