// The operation template against a loopback server: what a call sends, how
// declared and undeclared answers are read, and what the runtime adds
// (scheme, path escaping, media types, time limit, options).
#include "pkg/jovixsdk/client/operations/recorder_test.h"
// (the unit under test)
#include "pkg/jovixsdk/client/operations/operations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::operations {
namespace {

using testing::Answer;
using testing::Recorder;
using testing::Seen;
namespace errors = platform::errors;
namespace ctxns = platform::context;

// Typed calls run through a real Client and Runtime against a Recorder on loopback, which returns
// a preset answer and keeps what arrived. Most tests build the server first, pass it to this
// helper, make one or more calls and then compare both the typed result and the recorded request.
// The server has to stay alive while the client is used, because the runtime is bound to its host
// and port. Client options and replaced transports are used where a test must change one stage of
// a call, such as the writer, the reader or the HTTP client.
std::shared_ptr<Client> ClientFor(Recorder& srv, std::string token = "tok",
                                  std::vector<std::string> schemes = {"http"}) {
  // The base path "/api" goes in front of each operation's pattern, so "/v0/users/{id}" is
  // expected on the wire as "/api/v0/users/...".
  auto rt = std::make_shared<Runtime>(srv.HostPort(), "/api", std::move(schemes));
  return std::make_shared<Client>(rt, DefaultFormats(), std::move(token));
}

TEST(FamilyTest, ActivateUserWithoutParamsSendsAnEmptySegmentAndTheToken) {
  Recorder srv(Answer(200, R"({"id":"u1","email":"a@b.c"})"));
  auto c = ClientFor(srv);
  // Without a params record the id counts as empty text. The segment is still written, which gives
  // the two slashes in "users//activate" instead of an error.
  auto got = c->ActivateUser(Context());
  ASSERT_TRUE(got.ok()) << got.error().text();
  ASSERT_TRUE(got->Payload.has_value());
  EXPECT_EQ(got->Payload->id, "u1");
  Seen s = srv.last();
  EXPECT_EQ(s.method, "PATCH");
  EXPECT_EQ(s.target, "/api/v0/users//activate");
  EXPECT_EQ(s.Get("Session-Token"), "tok");
  EXPECT_EQ(s.Get("Accept"), "application/json");
  // A write without a body still names the consumed type.
  EXPECT_EQ(s.Get("Content-Type"), "application/json");
  EXPECT_TRUE(s.body.empty());
}

TEST(FamilyTest, EmptyTokenIsStillSent) {
  Recorder srv(Answer(200, "{}"));
  auto c = ClientFor(srv, "");
  ASSERT_TRUE(c->GetVersion(Context()).ok());
  Seen s = srv.last();
  // Presence is checked apart from the value: comparing with "" alone would not show that the
  // header was on the wire.
  EXPECT_TRUE(s.Has("Session-Token"));
  EXPECT_EQ(s.Get("Session-Token"), "");
  EXPECT_FALSE(s.Has("Content-Type"));  // a GET without a body
}

TEST(FamilyTest, QueryParametersAreSentByKind) {
  Recorder srv(Answer(200, "{}"));
  auto c = ClientFor(srv);
  struct Case {
    const char* name;
    // The operations return different result types, so each case is wrapped in a call that gives
    // back a plain Error and fits one table.
    std::function<Error()> call;
    const char* target;
  };
  // Reduces any operation's result to its error, with an empty Error standing for success.
  auto ok = [](const auto& r) { return r.ok() ? Error{} : r.error(); };
  Case cases[] = {
      {"flag false is sent, unset flag is not",
       [&] {
         GetImageParams p;
         p.ID = "i1";
         // Presence decides for a flag, not its value: false was assigned and is sent, while
         // Workspaces stays unset and is left out.
         p.UserIds = false;
         return ok(c->GetImage(Context(), &p));
       },
       "/api/v0/images/i1?user_ids=false"},
      {"integer zero is sent, empty optional text is not",
       [&] {
         ListUsersParams p;
         // Optional text that is set but empty is dropped, whereas the number 0 on the next line
         // is kept, so the query is just "limit=0".
         p.After = "";
         p.Limit = 0;
         return ok(c->ListUsers(Context(), &p));
       },
       "/api/v0/users?limit=0"},
      {"empty required text is not sent",
       [&] {
         // Org is a plain string here and stays empty. It is left out of the query without an
         // error.
         ListAllOrgImagesParams p;
         p.Workspaces = true;
         return ok(c->ListAllOrgImages(Context(), &p));
       },
       "/api/v0/images?workspaces=true"},
      {"values are form-encoded, keys in order",
       [&] {
         // The fields are assigned in a different order from the expected query, so the order
         // cannot come from the assignments. In the query a space becomes "+" and "&" becomes
         // "%26", which keeps "a&b" one value.
         GetAuditParams p;
         p.UserID = "u 1";
         p.Action = "a&b";
         p.RangeStart = -5;
         p.Skip = 10;
         return ok(c->GetAudit(Context(), &p));
       },
       "/api/v0/audit?action=a%26b&range_start=-5&skip=10&user_id=u+1"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Every list and record answer reads "{}" or fails; only the request
    // matters here.
    (void)tc.call();
    // The target is recorded even when the answer could not be read as the operation's type, so
    // the check holds for failed calls too.
    EXPECT_EQ(srv.last().target, tc.target);
  }
}

TEST(FamilyTest, AmplitudeHeaderSentWhenSetEvenEmpty) {
  Recorder srv(Answer(200, R"({"msg":"stopping"})"));
  auto c = ClientFor(srv);
  StopWorkspaceParams p;
  p.ID = "w1";
  ASSERT_TRUE(c->StopWorkspace(Context(), &p).ok());
  // An unset optional header is absent. The same record is used for all three calls, so the header
  // field is the one thing that changes between them.
  EXPECT_FALSE(srv.last().Has("X-Jovix-Amplitude"));
  // Unlike optional query text, a header that is set to empty text is still sent; the optional's
  // presence alone decides.
  p.XJovixAmplitude = "";
  ASSERT_TRUE(c->StopWorkspace(Context(), &p).ok());
  EXPECT_TRUE(srv.last().Has("X-Jovix-Amplitude"));
  EXPECT_EQ(srv.last().Get("X-Jovix-Amplitude"), "");
  p.XJovixAmplitude = "{\"k\":1}";
  ASSERT_TRUE(c->StopWorkspace(Context(), &p).ok());
  EXPECT_EQ(srv.last().Get("X-Jovix-Amplitude"), "{\"k\":1}");
}

TEST(FamilyTest, RecordBodyIsJSONWithoutHTMLEscapes) {
  Recorder srv(Answer(201, R"({"data":{"id":"s1","name":"a<b&c>"}})"));
  auto c = ClientFor(srv);
  CreateSatelliteParams p;
  // Request is an optional body and starts empty, so it must be created before its fields are
  // written through the arrow.
  p.Request.emplace();
  p.Request->name = "a<b&c>";
  p.Request->public_key = "k\\u003c";
  auto got = c->CreateSatellite(Context(), &p);
  ASSERT_TRUE(got.ok()) << got.error().text();
  ASSERT_TRUE(got->Payload && got->Payload->data);
  EXPECT_EQ(got->Payload->data->name, "a<b&c>");
  Seen s = srv.last();
  EXPECT_EQ(s.method, "POST");
  EXPECT_EQ(s.target, "/api/private/satellites");
  EXPECT_EQ(s.body, R"({"name":"a<b&c>","public_key":"k\\u003c"})");
  EXPECT_EQ(s.Get("Content-Type"), "application/json");
}

TEST(FamilyTest, PathParametersAreEscapedAsOneSegment) {
  Recorder srv(Answer(200, "{}"));
  auto c = ClientFor(srv);
  DeleteImageTagParams p;
  // The slash and question mark belong to the value, so they become "%2F" and "%3F" and cannot
  // start a new segment or a query. A space is "%20" in a path, not the "+" used in a query.
  p.ID = "a/b c?";
  p.Tag = "v1%";
  ASSERT_TRUE(c->DeleteImageTag(Context(), &p).ok());
  EXPECT_EQ(srv.last().target, "/api/v0/images/a%2Fb%20c%3F/tags/v1%25");

  // Dots are not changed by percent-encoding, and a "." or ".." segment has a special meaning in a
  // URL path. Such an id is therefore refused with an error that names the parameter.
  for (const char* dots : {".", ".."}) {
    SCOPED_TRACE(dots);
    GetUserParams g;
    g.ID = dots;
    // The count is taken before the call so that the comparison below proves the refusal came
    // before any request went out.
    size_t before = srv.count();
    auto got = c->GetUser(Context(), &g);
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().text().find("path parameter id"), std::string::npos)
        << got.error().text();
    EXPECT_EQ(srv.count(), before);  // nothing sent
  }
}

TEST(FamilyTest, EmptyBodiesGiveEmptyPayloads) {
  // Status 200 with a body of no bytes at all, which is not valid JSON, must still count as
  // success.
  Recorder srv([](testing::ht::Peer& p, const Seen&) { p.Respond(200, ""); });
  auto c = ClientFor(srv);
  auto user = c->GetUser(Context());
  ASSERT_TRUE(user.ok()) << user.error().text();
  // A record payload is present with default fields rather than missing; the two calls below give
  // empty containers.
  ASSERT_TRUE(user->Payload.has_value());
  EXPECT_EQ(user->Payload->id, "");
  auto tags = c->GetImageTags(Context());
  ASSERT_TRUE(tags.ok()) << tags.error().text();
  EXPECT_TRUE(tags->Payload.empty());
  auto flags = c->GetUserFeatureFlags(Context());
  ASSERT_TRUE(flags.ok()) << flags.error().text();
  EXPECT_TRUE(flags->Payload.empty());
}

TEST(FamilyTest, UndeclaredStatusCodesAreAPIErrors) {
  // 201 is in the list because a success code is no better than 404 when the operation does not
  // declare it. The outcome depends on the declared codes, not on the 2xx range.
  for (int code : {204, 404, 500, 201}) {
    SCOPED_TRACE(code);
    // HTTP allows no body with 204, so the expected error text for it ends right after "(status
    // 204): ".
    std::string body = code == 204 ? "" : R"({"error":{"msg":"no"}})";
    Recorder srv(Answer(code, body));
    auto c = ClientFor(srv);
    auto got = c->GetWorkspace(Context());
    ASSERT_FALSE(got.ok());
    // As looks for an error of this type and gives null when there is none, so the pointer is
    // checked before use. The error keeps the status and the raw body for the caller.
    const auto* api = errors::As<APIError>(got.error());
    ASSERT_NE(api, nullptr) << got.error().text();
    EXPECT_EQ(api->Code(), code);
    EXPECT_EQ(api->Response().body, body);
    EXPECT_EQ(got.error().text(),
              "response status code does not match any response statuses defined for this "
              "endpoint in the swagger spec (status " +
                  std::to_string(code) + "): " + body);
  }
}

TEST(FamilyTest, StopWorkspaceHasTwoSuccessAnswers) {
  for (int code : {200, 202}) {
    SCOPED_TRACE(code);
    Recorder srv(Answer(code, R"({"msg":"ok"})"));
    auto c = ClientFor(srv);
    auto got = c->StopWorkspace(Context());
    ASSERT_TRUE(got.ok()) << got.error().text();
    if (code == 200) {
      // The result holds a variant with one alternative for each success code. get_if gives null
      // for the other alternative, so a 200 read as the 202 record fails here. The pointer points
      // into got and is valid as long as got is.
      const auto* r = std::get_if<StopWorkspaceOK>(&*got);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->Payload->msg, "ok");
    } else {
      const auto* r = std::get_if<StopWorkspaceAccepted>(&*got);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->Payload->msg, "ok");
      // Error() on a success record is just its text form: method and pattern, status, response
      // name, two spaces, payload. The pattern keeps "{id}" although the request was sent with an
      // empty segment.
      EXPECT_EQ(r->Error(), "[PUT /v0/workspaces/{id}/stop][202] stopWorkspaceAccepted  &{Msg:ok}");
    }
    EXPECT_EQ(srv.last().method, "PUT");
    EXPECT_EQ(srv.last().target, "/api/v0/workspaces//stop");
  }
}

TEST(FamilyTest, PreconditionFailedIsTheError) {
  Recorder srv(Answer(412, R"({"reason":["a","b"]})"));
  auto c = ClientFor(srv);
  auto got = c->PostAmplitudeEvents(Context());
  ASSERT_FALSE(got.ok());
  // 412 is declared for this operation, so the error carries its own record with a parsed payload.
  const auto* pf = errors::As<PostAmplitudeEventsPreconditionFailed>(got.error());
  ASSERT_NE(pf, nullptr) << got.error().text();
  ASSERT_TRUE(pf->Payload.is_object());
  EXPECT_EQ(
      got.error().text(),
      R"([POST /private/amplitude/events][412] postAmplitudeEventsPreconditionFailed  {"reason":["a","b"]})");

  // The payload is free-form JSON: a bare number is accepted just as the object above is, and
  // keeps its kind.
  Recorder scalar(Answer(412, "7"));
  auto c2 = ClientFor(scalar);
  auto got2 = c2->PostAmplitudeEvents(Context());
  ASSERT_FALSE(got2.ok());
  ASSERT_NE(errors::As<PostAmplitudeEventsPreconditionFailed>(got2.error()), nullptr);
  EXPECT_TRUE(errors::As<PostAmplitudeEventsPreconditionFailed>(got2.error())->Payload.is_number());
}

TEST(FamilyTest, BodiesThatDoNotParseAreErrors) {
  struct Case {
    const char* name;
    const char* content_type;
    const char* body;
  };
  Case cases[] = {
      {"wrong kind of field", "application/json", R"({"id":5})"},
      {"cut short", "application/json", R"({"id":"u)"},
      {"not JSON", "application/json", "<html>"},
      {"text answer for a record", "text/plain", "hello"},
      {"media type without a parser", "application/xml", "<a/>"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The handler refers to the current case, which is fine because the server is created and
    // destroyed within the same pass of the loop.
    Recorder srv([&](testing::ht::Peer& p, const Seen&) {
      p.Respond(200, tc.body, {{"Content-Type", tc.content_type}});
    });
    auto c = ClientFor(srv);
    auto got = c->GetUser(Context());
    EXPECT_FALSE(got.ok());
    // The status was the declared 200 and the body is what failed, so the error must not be the
    // type used for undeclared statuses.
    EXPECT_EQ(errors::As<APIError>(got.error()), nullptr);
  }
  // A list operation answered with an object.
  Recorder srv(Answer(200, R"({"id":"k"})"));
  EXPECT_FALSE(ClientFor(srv)->ListAPIKeys(Context()).ok());
}

TEST(FamilyTest, CallWithoutContextEndsAtItsTimeLimit) {
  // The server reads the request and never answers until the client leaves.
  Recorder srv([](testing::ht::Peer& p, const Seen&) {
    char buf[64];
    // Keeps the connection open without an answer. The loop ends when the client gives up and
    // closes, which lets the handler return.
    while (p.ReadSome(buf, sizeof buf) > 0) {
    }
  });
  auto c = ClientFor(srv);
  // The writer sets the default limit; an option shortens it afterwards.
  ClientOption shorten = [](ClientOperation& op) {
    // The original writer is copied into the closure before op.Params is replaced. Calling
    // op.Params from inside the new writer would call itself instead.
    op.Params = [inner = op.Params](ClientRequest& r, const Formats& f) {
      Error err = inner(r, f);
      EXPECT_EQ(r.timeout, kDefaultTimeout);
      // This has to follow the inner writer, which has just set the default limit; set earlier,
      // the 50 ms would be overwritten and the test would wait for the default.
      r.timeout = std::chrono::milliseconds(50);
      return err;
    };
  };
  // With no context given there is no outside deadline or cancellation, so the time limit is what
  // ends the call. It is reported as the same DeadlineExceeded a context would give.
  auto got = c->GetVersion(std::nullopt, nullptr, {shorten});
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(errors::Is(got.error(), ctxns::DeadlineExceeded)) << got.error().text();
}

TEST(FamilyTest, CancelledContextEndsTheCall) {
  Recorder srv(Answer(200, "{}"));
  auto c = ClientFor(srv);
  auto [ctx, cancel] = ctxns::WithCancel(Context());
  // Cancelling before the call starts removes any race with the server's quick answer.
  cancel();
  auto got = c->GetVersion(ctx);
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(errors::Is(got.error(), ctxns::Canceled)) << got.error().text();
}

TEST(FamilyTest, OptionsSeeTheDescriptorAndApplyInOrder) {
  Recorder srv(Answer(200, "{}"));
  auto c = ClientFor(srv);
  std::vector<std::string> order;
  ClientOption first = [&](ClientOperation& op) {
    order.push_back("first");
    EXPECT_EQ(op.ID, "get-config-ssh");
    EXPECT_EQ(op.Method, "GET");
    EXPECT_EQ(op.PathPattern, "/private/ssh/config");
    EXPECT_EQ(op.Schemes, std::vector<std::string>{"http"});
    EXPECT_EQ(op.ConsumesMediaTypes, std::vector<std::string>{kJSON});
    EXPECT_TRUE(op.Ctx.has_value());
    // Options change the descriptor in place. The second option sees this new path, and the
    // request goes to it, still below the "/api" base path.
    op.PathPattern = "/private/other";
  };
  ClientOption second = [&](ClientOperation& op) {
    order.push_back("second");
    EXPECT_EQ(op.PathPattern, "/private/other");
  };
  ASSERT_TRUE(c->GetConfigSSH(Context(), nullptr, {first, second}).ok());
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(srv.last().target, "/api/private/other");
}

TEST(FamilyTest, AForeignSuccessResultIsAnError) {
  Recorder srv(Answer(200, "{}"));
  auto c = ClientFor(srv);
  ClientOption replaceReader = [](ClientOperation& op) {
    // The reader hands back a std::any, so a wrong type is found at run time when the operation
    // looks for its own record. Here it finds a string and must return an error instead of failing
    // on the cast.
    op.Reader = [](const ClientResponse&, const Formats&) -> Result<std::any> {
      return std::any(std::string("x"));
    };
  };
  auto got = c->GetUser(Context(), nullptr, {replaceReader});
  ASSERT_FALSE(got.ok());
  // rfind with position 0 matches at the start or not at all, which makes this a prefix test. The
  // rest of the message is the type name of std::string, which differs between standard libraries.
  EXPECT_EQ(got.error().text().rfind(
                "unexpected success response for get-user: API contract not enforced by "
                "server. Client expected to get an error, but got: ",
                0),
            0u)
      << got.error().text();

  // A replaced transport; StopWorkspace names the package instead.
  struct Fixed : Transport {
    using Transport::Submit;
    // Answers directly, without any request. The using line keeps the base class's other Submit
    // overloads visible, which this override would otherwise hide.
    Result<std::any> Submit(const ClientOperation&) override { return std::any(42); }
  };
  // The swap applies to later calls on this client, so the recorder plays no part from here on.
  c->SetTransport(std::make_shared<Fixed>());
  auto stop = c->StopWorkspace(Context());
  ASSERT_FALSE(stop.ok());
  EXPECT_EQ(stop.error().text(),
            "unexpected success response for operations: API contract not enforced by server. "
            "Client expected to get an error, but got: int");
  // Another operation's record is foreign too.
  struct Other : Transport {
    using Transport::Submit;
    Result<std::any> Submit(const ClientOperation&) override { return std::any(GetVersionOK{}); }
  };
  c->SetTransport(std::make_shared<Other>());
  EXPECT_FALSE(c->GetUser(Context()).ok());
}

// A body source that hands out a string piece by piece, to exercise the streamed form of a raw
// body. It never rewinds, so one object can supply its bytes once.
class StringSource : public platform::http::BodySource {
 public:
  explicit StringSource(std::string s) : s_(std::move(s)) {}
  Result<size_t> Read(const Context&, std::span<char> buf) override {
    // Copies as much as fits or as much as is left. Seven bytes read through a 4-byte buffer come
    // out as 4, 3 and then 0, and 0 marks the end.
    size_t n = std::min(buf.size(), s_.size() - pos_);
    std::memcpy(buf.data(), s_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string s_;
  // Never passes s_.size(), so the unsigned subtraction in Read cannot wrap around.
  size_t pos_ = 0;
};

TEST(FamilyTest, RawBodiesAreSentAsTheyAre) {
  Recorder srv(Answer(200, R"({"new_hash":"h"})"));
  auto c = ClientFor(srv);
  struct Case {
    const char* name;
    std::optional<RawBody> body;
    std::string sent;
  };
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end. The seven bytes are three binary ones, a space and "png".
  std::string bytes("\x00\x01\xff png", 7);
  Case cases[] = {
      {"text", RawBody(bytes), bytes},
      {"byte list", RawBody(std::vector<uint8_t>(bytes.begin(), bytes.end())), bytes},
      {"stream", RawBody(std::make_shared<StringSource>(bytes)), bytes},
      {"none", std::nullopt, ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    UpdateUserAvatarParams p;
    p.ID = "u1";
    p.Request = tc.body;
    auto got = c->UpdateUserAvatar(Context(), &p);
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_EQ(got->Payload->new_hash, "h");
    Seen s = srv.last();
    EXPECT_EQ(s.method, "PUT");
    EXPECT_EQ(s.target, "/api/private/users/u1/avatar");
    EXPECT_EQ(s.body, tc.sent);
    // Holds for the case without a body as well: the operation's consumed type is named either
    // way.
    EXPECT_EQ(s.Get("Content-Type"), "application/octet-stream");
    EXPECT_EQ(s.Get("Accept"), "application/json");
  }
}

TEST(FamilyTest, TransportSchemeWinsOverTheDescriptors) {
  auto certs = testing::ht::TestCerts::Generate({"localhost"}, {"127.0.0.1"});
  Recorder srv(Answer(200, R"({"version":"1.2.3"})"), &certs);
  platform::http::ClientOptions o;
  // The server's certificate comes from a CA made for this test, so the client must be told to
  // accept it or the handshake would fail.
  o.extra_ca_pem = certs.ca_pem;
  auto trusting = platform::http::Client::Make(o);
  ASSERT_TRUE(trusting.ok());
  ClientOption useClient = [&](ClientOperation& op) { op.HTTPClient = *trusting; };
  // Both schemes are offered and "https" is chosen although it stands second. The server speaks
  // TLS, so a plain request would not succeed.
  auto c = ClientFor(srv, "tok", {"http", "https"});
  auto got = c->GetVersion(Context(), nullptr, {useClient});
  ASSERT_TRUE(got.ok()) << got.error().text();
  EXPECT_EQ(got->Payload->version, "1.2.3");
  EXPECT_TRUE(srv.last().tls);

  // A transport without schemes falls back to the descriptor's.
  Recorder plain(Answer(200, "{}"));
  // An empty scheme list on the runtime leaves the choice to the operation's descriptor, which
  // gives plain HTTP.
  auto bare = ClientFor(plain, "tok", {});
  ASSERT_TRUE(bare->GetVersion(Context()).ok());
  EXPECT_FALSE(plain.last().tls);
}

TEST(FamilyTest, CallsRunAtTheSameTimeOnOneClient) {
  Recorder srv(Answer(200, R"({"id":"u"})"));
  auto c = ClientFor(srv);
  std::atomic<int> good{0};
  {
    // A jthread joins when destroyed, so the end of this block waits for all four threads before
    // the totals are read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      // t is captured by value because the loop goes on changing it while the threads run; the
      // client and the counter are shared by reference.
      threads.emplace_back([&, t] {
        for (int i = 0; i < 5; ++i) {
          GetUserParams p;
          p.ID = "u" + std::to_string(t);
          if (c->GetUser(Context(), &p).ok()) ++good;
        }
      });
    }
  }
  // 4 threads with 5 calls each make 20, on the client's side and on the server's.
  EXPECT_EQ(good.load(), 20);
  EXPECT_EQ(srv.count(), 20u);
}

TEST(FamilyTest, ResponseTexts) {
  DeleteUserOK ok;
  ok.Payload = models::SuccessMsg{"gone"};
  EXPECT_EQ(ok.Error(), "[DELETE /v0/users/{id}][200] deleteUserOK  &{Msg:gone}");
  // No payload was set, and the text shows that as "<nil>" instead of reading an empty optional.
  CreateRegistryCreated none;
  EXPECT_EQ(none.Error(), "[POST /v0/registries][201] createRegistryCreated  <nil>");
  GetImageRegistryTagsOK tags;
  tags.Payload = {"a", "b"};
  EXPECT_EQ(tags.Error(), "[GET /v0/images/{id}/registry-tags][200] getImageRegistryTagsOK  [a b]");
  // A response text may end up in a log: the secret it carries is masked.
  GenerateApplicationAPIKeyCreated key;
  // The secret has six characters and the mask eight, so the mask does not give away the length.
  key.Payload = models::GenerateApplicationAPIKeyResponse{"s3cret"};
  EXPECT_EQ(key.Error(),
            "[POST /v0/api-keys/{user_id}][201] generateApplicationApiKeyCreated  &{Key:********}");

  struct Case {
    const char* id;
    const char* name;
  };
  for (auto [id, name] :
       {Case{"delete-api-key", "deleteApiKey"}, Case{"get-config-ssh", "getConfigSsh"},
        Case{"list-all-dns-providers", "listAllDnsProviders"},
        Case{"get-user-oidc-access-token", "getUserOidcAccessToken"}}) {
    // The name is built from the operation id: the first word stays lower case and each later one
    // gets a single capital. "get-config-ssh" gives "getConfigSsh", not the "SSH" spelling of the
    // client's method.
    EXPECT_EQ(ResponseName(id), name);
  }
}

}  // namespace
}  // namespace jovix::operations
