#include <gtest/gtest.h>

#include "pkg/jovixsdk/legacy/errors.h"
#include "pkg/jovixsdk/legacy/fake_fixture_test.h"
#include "pkg/jovixsdk/legacy/http_error.h"
#include "pkg/jovixsdk/legacy/records_devurls.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_satellites.h"
#include "pkg/jovixsdk/legacy/records_siteconfig.h"
#include "pkg/jovixsdk/legacy/records_templates.h"
#include "pkg/jovixsdk/legacy/records_tokens.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "pkg/jovixsdk/legacy/users.h"

namespace jovix::legacy {
namespace {

namespace errors = platform::errors;

// These identifiers must exist in the fake's sample state. The tests rely on them to resolve, so a
// change to that state has to be matched here.
constexpr const char* kAda = "5e8c1a2f9b3d4e6f7a8b9c01";
constexpr const char* kTeam = "6f9d2b3a0c4e5f6a7b8c9d02";
constexpr const char* kImage = "70b1c2d3e4f5061728394a01";
constexpr const char* kDev = "60a1b2c3d4e5f60718293a01";
constexpr const char* kProvider = "90d1e2f3a4b5c6d7e8f90a01";
constexpr const char* kRegistry = "80c1d2e3f4a5b6c7d8e9f001";

using OpsTest = FakeClientTest;

TEST_F(OpsTest, Users) {
  auto users = client_->Users(ctx_);
  ASSERT_TRUE(users.ok()) << users.error().text();
  ASSERT_EQ(users->size(), 3u);
  // The position counts as well: this expects the sample's users in a fixed order.
  EXPECT_EQ((*users)[1].email, "grace@example.com");

  auto me = client_->Me(ctx_);
  ASSERT_TRUE(me.ok()) << me.error().text();
  // "me" stands for the owner of the session the fixture logs in with, and that is the user kAda.
  EXPECT_EQ(me->id, kAda);
  EXPECT_EQ(only("/api/v0/users/me"), "GET /api/v0/users/me <none>");

  auto key = client_->SSHKey(ctx_);
  ASSERT_TRUE(key.ok()) << key.error().text();
  EXPECT_FALSE(key->public_key.empty());
}

// Addresses are matched exactly, so a capital letter or a leading space is a miss. A miss gives
// the client's own ErrNotFound rather than an HTTPError, because the listing itself succeeded.
TEST_F(OpsTest, UserByEmail) {
  auto me = client_->UserByEmail(ctx_, "me");
  ASSERT_TRUE(me.ok());
  EXPECT_EQ(me->id, kAda);
  EXPECT_TRUE(recorded("/api/v0/users").empty());  // "me" never lists users

  auto grace = client_->UserByEmail(ctx_, "grace@example.com");
  ASSERT_TRUE(grace.ok());
  EXPECT_EQ(grace->email, "grace@example.com");

  for (const char* miss : {"Grace@example.com", " grace@example.com", "nobody@example.com"}) {
    auto r = client_->UserByEmail(ctx_, miss);
    ASSERT_FALSE(r.ok()) << miss;
    // Identity is checked besides the text, since errors::Is is how callers tell this error from
    // others.
    EXPECT_TRUE(errors::Is(r.error(), ErrNotFound));
    EXPECT_EQ(r.error().text(), "resource not found");
  }
}

TEST_F(OpsTest, UserWrites) {
  CreateUserReq c;
  c.email = "new@example.com";
  c.username = "new";
  c.name = "New";
  ASSERT_TRUE(client_->CreateUser(ctx_, c).ok());
  auto reqs = recorded("/api/v0/users");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(tests_support::Text(reqs[0], "method"), "POST");
  EXPECT_EQ(tests_support::Text(reqs[0], "body"), *platform::json::Marshal(c));

  UpdateUserReq u;
  ASSERT_TRUE(client_->UpdateUser(ctx_, kAda, u).ok());
  EXPECT_EQ(only(std::string("/api/v0/users/") + kAda),
            std::string("PATCH /api/v0/users/") + kAda + " " + *platform::json::Marshal(u));
  ASSERT_TRUE(client_->DeleteUser(ctx_, "5e8c1a2f9b3d4e6f7a8b9c03").ok());
  EXPECT_EQ(only("/api/v0/users/5e8c1a2f9b3d4e6f7a8b9c03"),
            "DELETE /api/v0/users/5e8c1a2f9b3d4e6f7a8b9c03 <none>");

  std::map<std::string, platform::json::Value> ux{{"zeta", platform::json::Value(true)},
                                                  {"alpha", platform::json::Value("x")}};
  ASSERT_TRUE(client_->UpdateUXState(ctx_, "me", ux).ok());
  EXPECT_EQ(only("/api/private/users/me/ux-state"),
            R"(PUT /api/private/users/me/ux-state {"alpha":"x","zeta":true})");
}

TEST_F(OpsTest, Organizations) {
  auto orgs = client_->Organizations(ctx_);
  ASSERT_TRUE(orgs.ok()) << orgs.error().text();
  ASSERT_EQ(orgs->size(), 2u);
  auto team = client_->OrganizationByID(ctx_, kTeam);
  ASSERT_TRUE(team.ok()) << team.error().text();
  EXPECT_EQ(team->name, "platform-team");
  auto members = client_->OrganizationMembers(ctx_, "default");
  ASSERT_TRUE(members.ok()) << members.error().text();
  EXPECT_FALSE(members->empty());

  CreateOrganizationReq c;
  c.name = "research";
  ASSERT_TRUE(client_->CreateOrganization(ctx_, c).ok());
  auto posted = recorded("/api/v0/orgs");
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(describe(posted[1]), "POST /api/v0/orgs " + *platform::json::Marshal(c));
  UpdateOrganizationReq u;
  ASSERT_TRUE(client_->UpdateOrganization(ctx_, kTeam, u).ok());
  ASSERT_TRUE(client_->DeleteOrganization(ctx_, kTeam).ok());
  auto reqs = recorded(std::string("/api/v0/orgs/") + kTeam);
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(tests_support::Text(reqs[1], "method"), "PATCH");
  EXPECT_EQ(describe(reqs[2]), std::string("DELETE /api/v0/orgs/") + kTeam + " <none>");
}

TEST_F(OpsTest, ImagesAndTags) {
  auto imgs = client_->OrganizationImages(ctx_, "default");
  ASSERT_TRUE(imgs.ok()) << imgs.error().text();
  ASSERT_EQ(imgs->size(), 1u);
  EXPECT_EQ(only("/api/v0/images"), "GET /api/v0/images?org=default <none>");
  auto img = client_->ImageByID(ctx_, kImage);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img->repository, "jovix/ubuntu-dev");

  auto tags = client_->ImageTags(ctx_, kImage);
  ASSERT_TRUE(tags.ok()) << tags.error().text();
  EXPECT_EQ(tags->size(), 2u);
  auto tag = client_->ImageTagByID(ctx_, kImage, "22.04");
  ASSERT_TRUE(tag.ok()) << tag.error().text();
  EXPECT_EQ(tag->tag, "22.04");

  CreateImageTagReq c;
  c.tag = "24.04";
  auto created = client_->CreateImageTag(ctx_, kImage, c);
  ASSERT_TRUE(created.ok()) << created.error().text();
  EXPECT_EQ(created->tag, "24.04");
  EXPECT_EQ(created->image_id, kImage);
  ASSERT_TRUE(client_->DeleteImageTag(ctx_, kImage, "24.04").ok());
  EXPECT_EQ(only(std::string("/api/v0/images/") + kImage + "/tags/24.04"),
            std::string("DELETE /api/v0/images/") + kImage + "/tags/24.04 <none>");
  ASSERT_TRUE(client_->UpdateImageTags(ctx_, kImage).ok());
  EXPECT_EQ(only(std::string("/api/v0/images/") + kImage + "/tags/update"),
            std::string("POST /api/v0/images/") + kImage + "/tags/update <none>");
  UpdateImageReq u;
  ASSERT_TRUE(client_->UpdateImage(ctx_, kImage, u).ok());
}

TEST_F(OpsTest, Registries) {
  auto regs = client_->Registries(ctx_, "default");
  ASSERT_TRUE(regs.ok()) << regs.error().text();
  EXPECT_EQ(only("/api/v0/registries"), "GET /api/v0/registries?org=default <none>");
  auto reg = client_->RegistryByID(ctx_, kRegistry);
  ASSERT_TRUE(reg.ok()) << reg.error().text();
  EXPECT_EQ(reg->id, kRegistry);
  ASSERT_TRUE(client_->UpdateRegistry(ctx_, kRegistry, UpdateRegistryReq{}).ok());
  ASSERT_TRUE(client_->DeleteRegistry(ctx_, kRegistry).ok());
  auto after = client_->RegistryByID(ctx_, kRegistry);
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(errors::As<HTTPError>(after.error())->StatusCode(), 404);
}

TEST_F(OpsTest, Workspaces) {
  auto all = client_->Workspaces(ctx_);
  ASSERT_TRUE(all.ok()) << all.error().text();
  EXPECT_EQ(all->size(), 4u);
  auto mine = client_->UserWorkspacesByOrganization(ctx_, kAda, "default");
  ASSERT_TRUE(mine.ok()) << mine.error().text();
  EXPECT_EQ(mine->size(), 2u);
  auto reqs = recorded("/api/v0/workspaces");
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(describe(reqs[1]),
            std::string("GET /api/v0/workspaces?orgs=default&users=") + kAda + " <none>");

  // Appended: the same records after the ones already held, the same request.
  std::vector<Workspace> joined(1);
  joined[0].name = "held";
  ASSERT_TRUE(client_->AppendUserWorkspacesByOrganization(ctx_, kAda, "default", joined).ok());
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined[0].name, "held");
  EXPECT_EQ(joined[1].id, (*mine)[0].id);
  EXPECT_EQ(joined[2].id, (*mine)[1].id);
  reqs = recorded("/api/v0/workspaces");
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(describe(reqs[2]), describe(reqs[1]));

  auto ws = client_->WorkspaceByID(ctx_, kDev);
  ASSERT_TRUE(ws.ok()) << ws.error().text();
  EXPECT_EQ(ws->name, "dev");
  auto byProvider = client_->WorkspacesByWorkspaceProvider(ctx_, kProvider);
  ASSERT_TRUE(byProvider.ok()) << byProvider.error().text();
}

TEST_F(OpsTest, WorkspaceLifecycle) {
  CreateWorkspaceRequest c;
  c.name = "fresh";
  c.image_id = kImage;
  c.image_tag = "22.04";
  c.org_id = "default";
  c.cpu_cores = 2;
  c.memory_gb = 4;
  c.disk_gb = 10;
  auto created = client_->CreateWorkspace(ctx_, c);
  ASSERT_TRUE(created.ok()) << created.error().text();
  EXPECT_EQ(created->name, "fresh");
  ASSERT_FALSE(created->id.empty());

  ASSERT_TRUE(client_->RebuildWorkspace(ctx_, created->id).ok());
  EXPECT_EQ(
      only("/api/v0/workspaces/" + created->id),
      "PATCH /api/v0/workspaces/" + created->id +
          R"( {"image_id":null,"image_tag":null,"cpu_cores":null,"memory_gb":null,"disk_gb":null,)"
          R"("gpus":null,"template_id":null,"workspace_auto_off_threshold":null})");
  ASSERT_TRUE(client_->StopWorkspace(ctx_, created->id).ok());
  EXPECT_EQ(only("/api/v0/workspaces/" + created->id + "/stop"),
            "PUT /api/v0/workspaces/" + created->id + "/stop <none>");
  UpdateWorkspaceReq edit;
  edit.cpu_cores = 3.5f;
  ASSERT_TRUE(client_->EditWorkspace(ctx_, created->id, edit).ok());
  auto edited = client_->WorkspaceByID(ctx_, created->id);
  ASSERT_TRUE(edited.ok());
  EXPECT_EQ(edited->cpu_cores, 3.5f);
  ASSERT_TRUE(client_->DeleteWorkspace(ctx_, created->id).ok());
  auto gone = client_->WorkspaceByID(ctx_, created->id);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(errors::As<HTTPError>(gone.error())->StatusCode(), 404);

  TemplateVersion tv;
  tv.template_id = "tpl";
  auto fromRepo = client_->CreateWorkspaceFromRepo(ctx_, "default", tv);
  ASSERT_TRUE(fromRepo.ok()) << fromRepo.error().text();
  EXPECT_FALSE(fromRepo->id.empty());
}

// A stream body of a known size for uploads.
class stringSource : public platform::http::BodySource {
 public:
  explicit stringSource(std::string s) : s_(std::move(s)) {}
  Result<size_t> Read(const Context&, std::span<char> buf) override {
    // Hands out what fits and advances off_; once everything is read it returns 0. For the 13
    // bytes of "version: 0.2\n" and an 8-byte buffer, the reads return 8, 5 and then 0.
    size_t n = std::min(buf.size(), s_.size() - off_);
    std::copy_n(s_.data() + off_, n, buf.data());
    off_ += n;
    return n;
  }
  // The full size, not the rest still unread, so the answer stays the same at any point of the
  // upload.
  std::optional<uint64_t> Length() const override { return s_.size(); }

 private:
  std::string s_;
  // Bytes handed out so far. Read never moves it beyond s_.size(), which keeps the unsigned
  // subtraction there from wrapping.
  size_t off_ = 0;
};

TEST_F(OpsTest, ParseTemplate) {
  ParseTemplateRequest repo;
  repo.repo_url = "https://git.example.com/t.git";
  repo.ref = "main";
  repo.filepath = ".jovix/template.yaml";
  repo.org_id = "default";
  auto v = client_->ParseTemplate(ctx_, repo);
  ASSERT_TRUE(v.ok()) << v.error().text();
  EXPECT_EQ(
      only("/api/private/workspaces/template/parse"),
      "POST /api/private/workspaces/template/parse?org-id=default "
      R"({"repo_url":"https://git.example.com/t.git","ref":"main","filepath":".jovix/template.yaml"})");

  ASSERT_TRUE(fake_->ClearRequests().ok());
  ParseTemplateRequest local;
  local.org_id = "default";
  local.repo_url = "ignored";
  local.local = std::make_shared<stringSource>("version: 0.2\n");
  auto lv = client_->ParseTemplate(ctx_, local);
  ASSERT_TRUE(lv.ok()) << lv.error().text();
  auto reqs = recorded("/api/private/workspaces/template/parse");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(describe(reqs[0]),
            "POST /api/private/workspaces/template/parse?org-id=default version: 0.2\n");
  std::string ct;
  EXPECT_TRUE(tests_support::HasHeader(reqs[0], "Content-Type", &ct));
  EXPECT_EQ(ct, "application/octet-stream");
}

TEST_F(OpsTest, SetPolicyTemplate) {
  // The base URL's own query never reaches this request.
  auto u = fake_->URL("/?keep=1");
  auto c = clientAt(u);
  auto r = c->SetPolicyTemplate(ctx_, "tpl1", "site", false);
  ASSERT_TRUE(r.ok()) << r.error().text();
  auto dry = c->SetPolicyTemplate(ctx_, "tpl1", "site", true);
  ASSERT_TRUE(dry.ok()) << dry.error().text();
  auto reqs = recorded("/api/private/workspaces/template/policy");
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(describe(reqs[0]),
            R"(POST /api/private/workspaces/template/policy {"template_id":"tpl1","type":"site"})");
  EXPECT_EQ(
      describe(reqs[1]),
      R"(POST /api/private/workspaces/template/policy?dry-run=true {"template_id":"tpl1","type":"site"})");
}

TEST_F(OpsTest, ExactStatusCalls) {
  ASSERT_TRUE(client_->PushActivity(ctx_, "sync", kDev).ok());
  EXPECT_EQ(
      only("/api/private/metrics/usage/push"),
      std::string(R"(POST /api/private/metrics/usage/push {"source":"sync","workspace_id":")") +
          kDev + "\"}");
  ASSERT_TRUE(client_->UpdateLastConnectionAt(ctx_, kDev).ok());
  EXPECT_EQ(only(std::string("/api/private/tavrun/") + kDev + "/update-last-connection-at"),
            std::string("POST /api/private/tavrun/") + kDev + "/update-last-connection-at <none>");

  // Only 200 counts; the error is the HTTPError itself, not wrapped.
  ASSERT_TRUE(
      fake_
          ->AddOverride(
              R"({"path": "/api/private/metrics/usage/push", "status": 204, "body_text": ""})")
          .ok());
  Error err = client_->PushActivity(ctx_, "sync", kDev);
  ASSERT_FALSE(err.ok());
  const auto* h = errors::As<HTTPError>(err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->StatusCode(), 204);
  EXPECT_EQ(err.text(), h->Error());
}

TEST_F(OpsTest, DevURLs) {
  auto urls = client_->DevURLs(ctx_, kDev);
  ASSERT_TRUE(urls.ok()) << urls.error().text();
  ASSERT_EQ(urls->size(), 1u);
  CreateDevURLReq c;
  c.workspace_id = kDev;
  c.port = 8080;
  c.access = "PRIVATE";
  c.name = "api";
  c.scheme = "http";
  ASSERT_TRUE(client_->CreateDevURL(ctx_, kDev, c).ok());
  PutDevURLReq p = c;
  p.port = 8081;
  ASSERT_TRUE(client_->PutDevURL(ctx_, kDev, "c0a1b2c3d4e5", p).ok());
  ASSERT_TRUE(client_->DeleteDevURL(ctx_, kDev, "c0a1b2c3d4e5").ok());
  auto reqs = recorded(std::string("/api/v0/workspaces/") + kDev + "/devurls/c0a1b2c3d4e5");
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(tests_support::Text(reqs[0], "method"), "PUT");
  // A DELETE that carries a body.
  EXPECT_EQ(describe(reqs[1]), std::string("DELETE /api/v0/workspaces/") + kDev +
                                   "/devurls/c0a1b2c3d4e5 " + R"({"workspace_id":")" + kDev +
                                   R"(","url_id":"c0a1b2c3d4e5"})");
  auto after = client_->DevURLs(ctx_, kDev);
  ASSERT_TRUE(after.ok());
  ASSERT_EQ(after->size(), 1u);
  EXPECT_EQ((*after)[0].name, "api");
}

TEST_F(OpsTest, APITokens) {
  auto list = client_->APITokens(ctx_, "me");
  ASSERT_TRUE(list.ok()) << list.error().text();
  ASSERT_EQ(list->size(), 1u);
  auto one = client_->APITokenByID(ctx_, "me", "b0f1a2b3c4");
  ASSERT_TRUE(one.ok()) << one.error().text();
  EXPECT_EQ(one->name, "ci");
  auto key = client_->CreateAPIToken(ctx_, "me", CreateAPITokenReq{"deploy"});
  ASSERT_TRUE(key.ok()) << key.error().text();
  EXPECT_FALSE(key->empty());
  auto regen = client_->RegenerateAPIToken(ctx_, "me", "b0f1a2b3c4");
  ASSERT_TRUE(regen.ok()) << regen.error().text();
  EXPECT_FALSE(regen->empty());
  EXPECT_EQ(only("/api/v0/api-keys/me/b0f1a2b3c4/regen"),
            "POST /api/v0/api-keys/me/b0f1a2b3c4/regen <none>");
  ASSERT_TRUE(client_->DeleteAPIToken(ctx_, "me", "b0f1a2b3c4").ok());
}

TEST_F(OpsTest, SatellitesAndICEServers) {
  auto sats = client_->Satellites(ctx_);
  ASSERT_TRUE(sats.ok()) << sats.error().text();
  ASSERT_EQ(sats->size(), 1u);
  EXPECT_EQ((*sats)[0].name, "eu-satellite");
  auto created = client_->CreateSatellite(ctx_, CreateSatelliteReq{"us", "PUBKEY"});
  ASSERT_TRUE(created.ok()) << created.error().text();
  EXPECT_EQ(created->name, "us");
  ASSERT_TRUE(client_->DeleteSatelliteByID(ctx_, created->id).ok());

  ASSERT_TRUE(
      fake_
          ->AddOverride(
              R"({"path": "/api/private/satellites", "status": 200, "body": {"data": null}})")
          .ok());
  auto none = client_->Satellites(ctx_);
  ASSERT_TRUE(none.ok()) << none.error().text();
  EXPECT_TRUE(none->empty());

  auto ice = client_->ICEServers(ctx_);
  ASSERT_TRUE(ice.ok()) << ice.error().text();
  ASSERT_EQ(ice->size(), 1u);
  EXPECT_EQ((*ice)[0].text, R"({"urls":["stun:stun.example.com:3478"]})");
}

TEST_F(OpsTest, Providers) {
  auto all = client_->WorkspaceProviders(ctx_);
  ASSERT_TRUE(all.ok()) << all.error().text();
  EXPECT_EQ(all->kubernetes.size(), 1u);
  auto one = client_->WorkspaceProviderByID(ctx_, kProvider);
  ASSERT_TRUE(one.ok()) << one.error().text();
  EXPECT_EQ(one->fields.id, kProvider);
  ASSERT_TRUE(client_->CordonWorkspaceProvider(ctx_, kProvider, "maintenance").ok());
  EXPECT_EQ(only(std::string("/api/private/resource-pools/") + kProvider + "/cordon"),
            std::string("POST /api/private/resource-pools/") + kProvider +
                R"(/cordon {"reason":"maintenance"})");
  ASSERT_TRUE(client_->UnCordonWorkspaceProvider(ctx_, kProvider).ok());
  EXPECT_EQ(only(std::string("/api/private/resource-pools/") + kProvider + "/uncordon"),
            std::string("POST /api/private/resource-pools/") + kProvider + "/uncordon <none>");
  ASSERT_TRUE(client_->RenameWorkspaceProvider(ctx_, kProvider, "renamed").ok());
  EXPECT_EQ(only(std::string("/api/private/workspace-providers/") + kProvider),
            std::string("PUT /api/private/workspace-providers/") + kProvider +
                R"( {"name":"renamed"})");
  Error del = client_->DeleteWorkspaceProviderByID(ctx_, "90d1e2f3a4b5c6d7e8f90a03");
  ASSERT_TRUE(del.ok()) << del.text();
  EXPECT_EQ(only("/api/private/resource-pools/90d1e2f3a4b5c6d7e8f90a03"),
            "DELETE /api/private/resource-pools/90d1e2f3a4b5c6d7e8f90a03 <none>");
}

TEST_F(OpsTest, SiteConfiguration) {
  auto auth = client_->SiteConfigAuth(ctx_);
  ASSERT_TRUE(auth.ok()) << auth.error().text();
  ASSERT_TRUE(client_->PutSiteConfigAuth(ctx_, *auth).ok());
  auto oauth = client_->SiteConfigOAuth(ctx_);
  ASSERT_TRUE(oauth.ok()) << oauth.error().text();
  ASSERT_TRUE(client_->PutSiteConfigOAuth(ctx_, *oauth).ok());
  auto ext = client_->SiteConfigExtensionMarketplace(ctx_);
  ASSERT_TRUE(ext.ok()) << ext.error().text();
  ASSERT_TRUE(client_->PutSiteConfigExtensionMarketplace(ctx_, *ext).ok());
  auto ws = client_->SiteConfigWorkspaces(ctx_);
  ASSERT_TRUE(ws.ok()) << ws.error().text();
  ASSERT_TRUE(client_->PutSiteConfigWorkspaces(ctx_, *ws).ok());
  auto dormancy = client_->SiteConfigDormancy(ctx_);
  ASSERT_TRUE(dormancy.ok()) << dormancy.error().text();
  ASSERT_TRUE(client_->PutSiteConfigDormancy(ctx_, *dormancy).ok());
  auto devurls = client_->SiteConfigDevURLAccess(ctx_);
  ASSERT_TRUE(devurls.ok()) << devurls.error().text();
  ASSERT_TRUE(client_->PutSiteConfigDevURLAccess(ctx_, *devurls).ok());
  auto ssh = client_->SiteConfigSSHSettings(ctx_);
  ASSERT_TRUE(ssh.ok()) << ssh.error().text();
  ASSERT_TRUE(client_->PutSiteConfigSSHSettings(ctx_, *ssh).ok());
  auto setup = client_->SiteSetupModeEnabled(ctx_);
  ASSERT_TRUE(setup.ok()) << setup.error().text();

  auto reqs = recorded();
  ASSERT_EQ(reqs.size(), 15u);
  std::vector<std::string> seen;
  for (const auto& r : reqs)
    seen.push_back(tests_support::Text(r, "method") + " " + tests_support::Text(r, "path"));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "GET /api/private/auth/config", "PUT /api/private/auth/config",
                      "GET /api/private/oauth/config", "PUT /api/private/oauth/config",
                      "GET /api/private/extensions/config", "PUT /api/private/extensions/config",
                      "GET /api/v0/workspaces/config", "PUT /api/v0/workspaces/config",
                      "GET /api/private/dormancy/config", "PUT /api/private/dormancy/config",
                      "GET /api/private/devurls/config", "PUT /api/private/devurls/config",
                      "GET /api/private/ssh/config", "PUT /api/private/ssh/config",
                      "GET /api/private/config/setup-mode"}));
  // What was read is what is written back.
  EXPECT_EQ(tests_support::Text(reqs[1], "body"), *platform::json::Marshal(*auth));
}

TEST_F(OpsTest, PathSegmentsAreCheckedBeforeAnyRequest) {
  for (const char* bad : {"", ".", "..", "a/b", "../users"}) {
    SCOPED_TRACE(bad);
    auto ws = client_->WorkspaceByID(ctx_, bad);
    ASSERT_FALSE(ws.ok());
    EXPECT_NE(ws.error().text().find("invalid path segment"), std::string::npos)
        << ws.error().text();
    EXPECT_FALSE(client_->DeleteImageTag(ctx_, kImage, bad).ok());
    EXPECT_FALSE(client_->DeleteDevURL(ctx_, bad, "x").ok());
    auto conn = client_->DialWsep(ctx_, std::nullopt, bad);
    EXPECT_FALSE(conn.ok());
  }
  EXPECT_TRUE(recorded().empty());

  // Other bytes stay inside their one segment.
  auto odd = client_->WorkspaceByID(ctx_, "a b?c#d%e");
  ASSERT_FALSE(odd.ok());
  auto reqs = recorded();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(tests_support::Text(reqs[0], "decoded_path"), "/api/v0/workspaces/a b?c#d%e");
  EXPECT_EQ(tests_support::Text(reqs[0], "path"), "/api/v0/workspaces/a%20b%3Fc%23d%25e");
}

TEST_F(OpsTest, StatusAndDecodeFailures) {
  ASSERT_TRUE(
      fake_
          ->AddOverride(
              R"({"path": "/api/v0/workspaces", "status": 204, "body_text": "", "count": 1})")
          .ok());
  auto empty = client_->Workspaces(ctx_);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().text().rfind("decode response body: ", 0), 0u) << empty.error().text();

  ASSERT_TRUE(
      fake_
          ->AddOverride(
              R"({"path": "/api/v0/workspaces", "status": 200, "body": {"name": 5}, "count": 1})")
          .ok());
  auto wrongKind = client_->Workspaces(ctx_);
  ASSERT_FALSE(wrongKind.ok());
  EXPECT_EQ(wrongKind.error().text().rfind("decode response body: ", 0), 0u)
      << wrongKind.error().text();

  auto missing = client_->ImageByID(ctx_, "nope");
  ASSERT_FALSE(missing.ok());
  const auto* h = errors::As<HTTPError>(missing.error());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->StatusCode(), 404);
  EXPECT_EQ(missing.error().text().rfind("unexpected status code 404: ", 0), 0u)
      << missing.error().text();
}

}  // namespace
}  // namespace jovix::legacy
