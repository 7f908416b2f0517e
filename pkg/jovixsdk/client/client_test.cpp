// One request and answer per API area through the wired client: method,
// path with its parameters, query, body, and the decoded answer.
#include "pkg/jovixsdk/client/operations/recorder_test.h"
// (the unit under test)
#include "pkg/jovixsdk/client/client.h"

#include <gtest/gtest.h>

#include "pkg/jovixsdk/client/operations/operations.h"

#include "platform/errors/errors.h"
#include "tests/support/fake_deploy.h"

namespace jovix::operations {
namespace {

using testing::Recorder;
using testing::Seen;

// One row of the catalogue: the status and answer the server gives, the call to make, and the
// method, target and body the server must have received. area only labels a failure. An empty sent
// means that the request must carry no body.
struct Case {
  const char* area;
  int status;
  std::string answer;
  // Makes the call and checks what it decoded.
  std::function<Error(ClientService&)> call;
  const char* method;
  const char* target;
  std::string sent;
};

// Drops the typed payload and keeps only the error, so calls with different result types fit the
// single signature of Case::call. An empty Error stands for success.
template <class R>
Error Check(const R& r) {
  return r.ok() ? Error{} : r.error();
}

// The lambdas look at a payload only after ok(), since a failed result has none to read. The error
// itself goes back to the test loop, which reports it, so a failed call is not lost when the
// payload checks are skipped.
std::vector<Case> Cases() {
  return {
      {"users", 200, R"({"id":"u1","username":"ann"})",
       [](ClientService& c) {
         UpdateUserParams p;
         p.ID = "u1";
         // The body is optional and has to be created before its fields can be set. Rows that
         // leave it out expect an empty body.
         p.Request.emplace();
         // roles is left unset and is still expected in the body, as null.
         p.Request->name = "Ann";
         auto r = c.UpdateUser(Context(), &p);
         if (r.ok()) {
           EXPECT_EQ(r->Payload->username, "ann");
         }
         return Check(r);
       },
       "PATCH", "/api/v0/users/u1", R"({"name":"Ann","roles":null})"},
      {"users, paged", 200, R"({"data":[{"id":"u1"},{"id":"u2"}],"pager":{"total":2}})",
       [](ClientService& c) {
         ListUsersParams p;
         // The limit is set first, but the expected query has before in front of it: parameters
         // are compared in alphabetical order, not in the order they were assigned here.
         p.Limit = 2;
         p.Before = "u9";
         auto r = c.ListUsers(Context(), &p);
         if (r.ok()) {
           // The decoded page has two parts: the users from "data" are in all_of1, and the total
           // from "pager" is in paged_response.
           EXPECT_EQ(r->Payload->all_of1.data.size(), 2u);
           EXPECT_EQ(r->Payload->paged_response.pager->total, 2);
         }
         return Check(r);
       },
       "GET", "/api/v0/users?before=u9&limit=2", ""},
      {"API keys", 200, R"([{"id":"k1"}])",
       [](ClientService& c) {
         GetAPIKeysParams p;
         // The key's own id is the last path segment and the user comes before it, giving me/k1.
         p.ID = "k1";
         p.UserID = "me";
         auto r = c.GetAPIKeys(Context(), &p);
         if (r.ok()) {
           // This answer is a bare JSON array, so Payload is itself the list. at() throws on an
           // empty list, which fails the test instead of reading past the end.
           EXPECT_EQ(r->Payload.at(0)->id, "k1");
         }
         return Check(r);
       },
       "GET", "/api/v0/api-keys/me/k1", ""},
      {"organizations", 200, R"({"id":"u2","organization_roles":["admin"]})",
       [](ClientService& c) {
         // ID names the organization and UserID the member: orgs/o1/members/u2. Swapping them
         // would still compile, since both are set from strings.
         UpdateOrgMemberParams p;
         p.ID = "o1";
         p.UserID = "u2";
         p.Request.emplace();
         p.Request->roles = {"admin"};
         return Check(c.UpdateOrgMember(Context(), &p));
       },
       "PATCH", "/api/v0/orgs/o1/members/u2", R"({"roles":["admin"]})"},
      {"images", 200, R"({"id":"i1","repository":"ubuntu"})",
       [](ClientService& c) {
         PatchImageParams p;
         p.ID = "i1";
         p.UserIds = true;
         // An explicit false is still sent as workspaces=false, so false is not treated like a
         // parameter that was never set.
         p.Workspaces = false;
         auto r = c.PatchImage(Context(), &p);
         if (r.ok()) {
           EXPECT_EQ(r->Payload->id, "i1");
         }
         return Check(r);
       },
       "PATCH", "/api/v0/images/i1?user_ids=true&workspaces=false", ""},
      {"image tags", 200, R"({"tag":"latest"})",
       [](ClientService& c) {
         ImportImageTagParams p;
         p.ID = "i1";
         // The optional body is called Body here, where the other rows with a body use Request.
         p.Body.emplace();
         p.Body->tag = "latest";
         auto r = c.ImportImageTag(Context(), &p);
         if (r.ok()) {
           EXPECT_EQ(r->Payload->tag, "latest");
         }
         return Check(r);
       },
       "POST", "/api/v0/images/i1/tags", R"({"tag":"latest"})"},
      {"registries", 200, R"([{"id":"r1"}])",
       [](ClientService& c) {
         ListOrgRegistriesParams p;
         // The organization goes into the query here, whereas the member update above has it in
         // the path.
         p.Org = "o1";
         return Check(c.ListOrgRegistries(Context(), &p));
       },
       "GET", "/api/v0/registries?org=o1", ""},
      {"workspaces", 200, R"({"data":[{"id":"w1","name":"dev"}],"pager":{"total":1}})",
       [](ClientService& c) {
         GetWorkspacesParams p;
         p.After = "w0";
         p.Limit = 1;
         // The list travels as one value, so its comma must arrive escaped as %2C.
         p.Orgs = "o1,o2";
         p.Users = "u1";
         auto r = c.GetWorkspaces(Context(), &p);
         if (r.ok()) {
           EXPECT_EQ(r->Payload->all_of1.data.at(0)->name, "dev");
         }
         return Check(r);
       },
       "GET", "/api/v0/workspaces?after=w0&limit=1&orgs=o1%2Co2&users=u1", ""},
      {"DevURLs", 200, R"({"id":"d1","port":8080})",
       [](ClientService& c) {
         UpdateWorkspaceDevurlParams p;
         // Two ids go into the path, the workspace first and then the DevURL, while the host goes
         // into the query under the hyphenated name devurl-host.
         p.Devurl = "d1";
         p.DevurlHost = "dev.example";
         p.ID = "w1";
         p.Request.emplace();
         p.Request->port = 8080;
         auto r = c.UpdateWorkspaceDevurl(Context(), &p);
         if (r.ok()) {
           EXPECT_EQ(r->Payload->port, 8080);
         }
         return Check(r);
       },
       "PUT", "/api/v0/workspaces/w1/devurls/d1?devurl-host=dev.example", R"({"port":8080})"},
      {"metrics", 200, R"({"activity":[]})",
       [](ClientService& c) {
         ActiveUsersParams p;
         // End is assigned before Start and also comes first in the expected query, as "end" sorts
         // before "start".
         p.End = "2026-01-02";
         p.Start = "2026-01-01";
         return Check(c.ActiveUsers(Context(), &p));
       },
       "GET", "/api/v0/metrics/usage/active-users?end=2026-01-02&start=2026-01-01", ""},
      {"audit", 200, R"({"count":3})",
       [](ClientService& c) {
         GetAuditCountParams p;
         p.ResourceType = "workspace";
         // A numeric parameter is written in decimal. It comes before resource_type in the target
         // because "ra" sorts before "re".
         p.RangeEnd = 99;
         return Check(c.GetAuditCount(Context(), &p));
       },
       "GET", "/api/v0/audit/count?range_end=99&resource_type=workspace", ""},
      {"avatars", 200, R"({})",
       [](ClientService& c) {
         DeleteUserAvatarParams p;
         // The configured base path is just /api, so the private part of this target, like v0 in
         // the rows above, belongs to the operation's own path.
         p.ID = "u1";
         return Check(c.DeleteUserAvatar(Context(), &p));
       },
       "DELETE", "/api/private/users/u1/avatar", ""},
      {"templates", 200, R"({})",
       [](ClientService& c) {
         ParseTemplateParams p;
         p.OrgID = "o1";
         p.Request.emplace();
         p.Request->repo_url = "https://git.example/r?x=1&y=<2>";
         return Check(c.ParseTemplate(Context(), &p));
       },
       "PUT", "/api/private/workspaces/template/parse?org-id=o1",
       R"({"repo_url":"https://git.example/r?x=1&y=<2>"})"},
      {"resource pools", 200, R"({"instance_types":[]})",
       [](ClientService& c) {
         GetWorkspaceProviderInstanceTypesParams p;
         p.ID = "p1";
         auto r = c.GetWorkspaceProviderInstanceTypes(Context(), &p);
         if (r.ok()) {
           // An empty JSON array decodes to an empty list.
           EXPECT_TRUE(r->Payload->instance_types.empty());
         }
         return Check(r);
       },
       "GET", "/api/private/resource-pools/p1/instance-types", ""},
      {"satellites", 200, R"({"ok":true})",
       [](ClientService& c) {
         // No field is set, so this POST is expected with neither a query nor a body.
         SatelliteProxyPreflightParams p;
         return Check(c.SatelliteProxyPreflight(Context(), &p));
       },
       "POST", "/api/private/satellite-internal/proxy-preflight", ""},
      {"configuration", 200, R"({})",
       [](ClientService& c) {
         SetIceConfigParams p;
         // The body is created but none of its fields are set. It is then sent as "{}", unlike the
         // row above, where there is no body at all.
         p.Request.emplace();
         return Check(c.SetIceConfig(Context(), &p));
       },
       "PATCH", "/api/private/webrtc/config", "{}"},
      {"feature flags", 200, R"({})",
       [](ClientService& c) {
         GetFeatureFlagsParams p;
         // A boolean parameter is written as the word true.
         p.Experimental = true;
         return Check(c.GetFeatureFlags(Context(), &p));
       },
       "GET", "/api/private/feature-flags?experimental=true", ""},
      {"TLS", 201, R"({"success":true})",
       [](ClientService& c) {
         UploadTLSCertParams p;
         p.Request.emplace();
         // Bytes are expected as JSON arrays of numbers, [1,2] and [3], and not as base64 text.
         // This is also the one row whose server answers 201.
         p.Request->cert = {1, 2};
         p.Request->key = {3};
         auto r = c.UploadTLSCert(Context(), &p);
         if (r.ok()) {
           EXPECT_TRUE(r->Payload->success);
         }
         return Check(r);
       },
       "PUT", "/api/private/tls/custom", R"({"cert":[1,2],"key":[3]})"},
      {"changelog", 200, R"({})",
       [](ClientService& c) {
         GetChangelogParams p;
         p.Version = "1.2.3";
         return Check(c.GetChangelog(Context(), &p));
       },
       "GET", "/api/private/docs/changelogs?version=1.2.3", ""},
  };
}

TEST(CatalogueTest, OneCallPerArea) {
  for (const auto& tc : Cases()) {
    SCOPED_TRACE(tc.area);
    Recorder srv([&](testing::ht::Peer& p, const Seen&) {
      p.Respond(tc.status, tc.answer, {{"Content-Type", "application/json; charset=utf-8"}});
    });
    client::TransportConfig cfg = client::DefaultTransportConfig();
    cfg.WithHost(srv.HostPort()).WithToken("sekrit");
    auto api = client::NewHTTPClientWithConfig(nullptr, &cfg);
    Error err = tc.call(*api->Operations);
    EXPECT_TRUE(err.ok()) << err.text();
    Seen s = srv.last();
    EXPECT_EQ(s.method, tc.method);
    EXPECT_EQ(s.target, tc.target);
    EXPECT_EQ(s.body, tc.sent);
    EXPECT_EQ(s.Get("Session-Token"), "sekrit");
    EXPECT_EQ(s.Get("Accept"), "application/json");
  }
}

// The creating operations answer 201, except the two that answer 200.
TEST(CatalogueTest, CreatedVersusOK) {
  // The server answers 201 with an empty object whatever is asked, so ok() shows whether an
  // operation counts 201 as its success.
  Recorder created([](testing::ht::Peer& p, const Seen&) { p.Respond(201, "{}"); });
  client::TransportConfig cfg = client::DefaultTransportConfig();
  cfg.WithHost(created.HostPort());
  auto api = client::NewHTTPClientWithConfig(nullptr, &cfg);
  auto& c = *api->Operations;
  EXPECT_TRUE(c.CreateOrg(Context()).ok());
  EXPECT_TRUE(c.GenerateApplicationAPIKey(Context()).ok());
  EXPECT_TRUE(c.CreateWorkspace(Context()).ok());
  EXPECT_TRUE(c.GenerateLetsEncryptCert(Context()).ok());
  // These three reject the same answer that the four calls above accept, which shows that success
  // depends on the operation and not just on a status in the 200 range.
  EXPECT_FALSE(c.ImportImageTag(Context()).ok());
  EXPECT_FALSE(c.CreateWorkspaceDevurl(Context()).ok());
  EXPECT_FALSE(c.RegenAPIKey(Context()).ok());
}

// Against the fake deployment: its session check, records and error answers.
TEST(CatalogueTest, FakeDeployment) {
  auto fake = tests_support::FakeDeploy::Start();
  // Stops the test here on a failed start, because the next step dereferences the result.
  ASSERT_TRUE(fake.ok()) << fake.error().text();
  auto& f = **fake;
  client::TransportConfig cfg = client::DefaultTransportConfig();
  // The token comes from the fake deployment itself, so the session check accepts this client.
  cfg.WithHost(f.URL().host).WithToken(f.token());
  auto api = client::NewHTTPClientWithConfig(nullptr, &cfg);
  auto& c = *api->Operations;

  GetUserParams me;
  // "me" is sent as an ordinary path value; the log of requests below is looked up under
  // /users/me.
  me.ID = "me";
  auto user = c.GetUser(Context(), &me);
  ASSERT_TRUE(user.ok()) << user.error().text();
  EXPECT_EQ(user->Payload->email, "ada@example.com");
  EXPECT_EQ(user->Payload->roles, (platform::json::List<std::string>{"site-admin"}));
  auto version = c.GetVersion(Context());
  ASSERT_TRUE(version.ok()) << version.error().text();
  EXPECT_EQ(version->Payload->version, "1.34.2");

  auto seen = f.RequestsTo("/api/v0/users/me");
  ASSERT_TRUE(seen.ok()) << seen.error().text();
  // Exactly one request: the client neither repeats the call nor sends a probe to that path first.
  ASSERT_EQ(seen->size(), 1u);
  std::string token;
  EXPECT_TRUE(tests_support::HasHeader(seen->front(), "Session-Token", &token));
  EXPECT_EQ(token, f.token());

  GetWorkspaceParams missing;
  missing.ID = "nope";
  auto ws = c.GetWorkspace(Context(), &missing);
  ASSERT_FALSE(ws.ok());
  // The result holds a general error; As looks for the typed API error inside it and gives null
  // when there is none, hence the check before Code() is used.
  const auto* api404 = platform::errors::As<APIError>(ws.error());
  ASSERT_NE(api404, nullptr) << ws.error().text();
  EXPECT_EQ(api404->Code(), 404);

  // Changing cfg does not touch api, because the constructor copied the configuration. The new
  // token takes effect only in a client built from cfg afterwards.
  cfg.WithToken("wrong");
  auto stranger = client::NewHTTPClientWithConfig(nullptr, &cfg);
  auto denied = stranger->Operations->GetUser(Context(), &me);
  ASSERT_FALSE(denied.ok());
  ASSERT_NE(platform::errors::As<APIError>(denied.error()), nullptr);
  // The same request that succeeded above now gives 401, so the refusal comes from the token and
  // not from the path.
  EXPECT_EQ(platform::errors::As<APIError>(denied.error())->Code(), 401);
}

}  // namespace
}  // namespace jovix::operations
