// Text forms and conversions of the API records: the policy-template conflict
// texts, the cell texts of tags, OS releases and states, the masked keys of the
// detailed form, and the conversion of the provider lists into generic
// providers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/login.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_siteconfig.h"
#include "pkg/jovixsdk/legacy/records_templates.h"
#include "pkg/jovixsdk/legacy/records_tokens.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/json/format.h"

namespace jovix::legacy {
namespace {

using Conflict = WorkspaceTemplateMergeConflict;

Conflict Make(std::string message, std::vector<std::string> cur_warn,
              std::optional<TplError> cur_err, std::vector<std::string> latest_warn,
              std::optional<TplError> latest_err, bool is_latest) {
  Conflict c;
  c.message = std::move(message);
  c.current_template_warnings = cur_warn;
  c.current_template_error = std::move(cur_err);
  c.latest_template_warnings = latest_warn;
  c.latest_template_error = std::move(latest_err);
  c.current_template_is_latest = is_latest;
  return c;
}

TplError Errs(std::vector<std::string> msgs) {
  return TplError{json::List<std::string>(std::move(msgs))};
}

TEST(MergeConflictTest, String) {
  struct Case {
    const char* name;
    Conflict conflict;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"no findings, no message", Make("", {}, {}, {}, {}, false), "No workspace conflicts\n"},
      {"message then the no-conflict line", Make("M", {}, {}, {}, {}, true),
       "MNo workspace conflicts\n"},
      {"only latest warnings while on the latest: the message alone",
       Make("M", {}, {}, {"w"}, {}, true), "M"},
      {"only latest warnings while on the latest, no message", Make("", {}, {}, {"w"}, {}, true),
       ""},
      {"current warnings joined by line feeds", Make("", {"a", "b"}, {}, {}, {}, true),
       "Warnings: \na\nb\n"},
      {"current errors", Make("", {}, Errs({"x", "y"}), {}, {}, true), "Errors: \nx\ny\n"},
      {"an error record without messages still counts", Make("", {}, Errs({}), {}, {}, true),
       "Errors: \n\n"},
      {"warnings before errors", Make("m\n", {"w"}, Errs({"e"}), {}, {}, false),
       "m\nWarnings: \nw\nErrors: \ne\n"},
      {"latest findings when not on the latest", Make("", {}, {}, {"lw"}, Errs({"le"}), false),
       "If workspace is updated to the latest template:\nWarnings: \nlw\nErrors: \nle\n"},
      {"both templates", Make("", {"cw"}, {}, {}, Errs({"le1", "le2"}), false),
       "Warnings: \ncw\nIf workspace is updated to the latest template:\nErrors: \nle1\nle2\n"},
      {"latest findings hidden when on the latest",
       Make("", {"cw"}, {}, {"lw"}, Errs({"le"}), true), "Warnings: \ncw\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.conflict.String(), c.want) << c.name;
}

TEST(MergeConflictTest, Summary) {
  EXPECT_EQ(WorkspaceTemplateMergeConflicts{}.Summary(), "No workspace conflicts\n");
  EXPECT_EQ((WorkspaceTemplateMergeConflicts{std::nullopt, std::nullopt}.Summary()),
            "No workspace conflicts\n");
  EXPECT_EQ(WorkspaceTemplateMergeConflicts{Make("M", {}, {}, {}, {}, false)}.Summary(),
            "No workspace conflicts\n");
  EXPECT_EQ(WorkspaceTemplateMergeConflicts{Make("", {}, Errs({"e"}), {}, {}, false)}.Summary(),
            "1 workspaces will not be able to be rebuilt\n");

  // Each conflict adds at most one per count, null entries nothing, and
  // being on the latest template changes nothing.
  WorkspaceTemplateMergeConflicts all{
      Make("", {"a", "b"}, Errs({"e1", "e2"}), {"c"}, Errs({}), true),
      std::nullopt,
      Make("", {"a"}, {}, {"d", "e"}, {}, false),
      Make("", {}, Errs({}), {}, {}, false),
      Make("", {}, {}, {}, Errs({"x"}), true),
  };
  EXPECT_EQ(all.Summary(),
            "2 workspaces will not be able to be rebuilt\n"
            "2 workspaces will not be able to be rebuilt if updated to the latest version\n"
            "2 workspaces will be impacted\n"
            "2 workspaces will be impacted if updated to the latest version\n");

  WorkspaceTemplateMergeConflicts latest_only{Make("", {}, {}, {"w"}, {}, true)};
  EXPECT_EQ(latest_only.Summary(),
            "1 workspaces will be impacted if updated to the latest version\n");
}

TEST(MergeConflictTest, DecodedNullEntriesAreSkipped) {
  SetPolicyTemplateResponse resp;
  ASSERT_TRUE(
      json::Unmarshal(
          R"({"merge_conflicts":[null,{"workspace_id":"w","latest_template_errors":{"messages":null}},null]})",
          resp)
          .ok());
  ASSERT_EQ(resp.merge_conflicts.size(), 3u);
  EXPECT_FALSE(resp.merge_conflicts[0].has_value());
  EXPECT_EQ(resp.merge_conflicts.Summary(),
            "1 workspaces will not be able to be rebuilt if updated to the latest version\n");
  EXPECT_EQ(resp.merge_conflicts[1]->String(),
            "If workspace is updated to the latest template:\nErrors: \n\n");
}

// An OS release shows its second member, the readable name, not its identifier or link; a state
// that was never filled in gives an empty cell.
TEST(RecordTextTest, CellTexts) {
  ImageTag tag;
  tag.tag = "20.04";
  EXPECT_EQ(tag.String(), "20.04");
  OSRelease os{"ubuntu", "Ubuntu 20.04.6 LTS", "https://ubuntu.com"};
  EXPECT_EQ(os.String(), "Ubuntu 20.04.6 LTS");
  WorkspaceStat stat;
  stat.container_status = "ON";
  EXPECT_EQ(stat.String(), "ON");
  EXPECT_EQ(WorkspaceStat{}.String(), "");
}

// A set key shows masked in the detailed text form, which reaches logs and
// error texts; JSON keeps it and an unset one shows as usual.
TEST(RecordTextTest, DetailedTextMasksKeys) {
  createAPITokenResp token;
  token.key = "api-secret";
  SSHKey ssh{"ssh-ed25519 AAAA", "ssh-private"};
  ConfigSAML saml;
  saml.private_key = "saml-private";
  saml.name_id_format = "email";
  ConfigOIDC oidc;
  oidc.client_secret = "oidc-secret";
  LoginRequest login;
  login.email = "ann@example.com";
  login.password = "login-secret";
  CreateUserReq user;
  user.password = "user-secret";
  UserPasswordSettings change;
  change.old_password = "old-secret";
  change.password = "new-secret";
  NewRegistryRequest registry;
  registry.password = "registry-secret";
  UpdateRegistryReq registryUpdate;
  registryUpdate.password = "registry-update-secret";
  struct Case {
    const char* name;
    std::function<std::string()> text;
    std::function<Result<std::string>()> json;
    std::string want_text;
    std::string secret;
  };
  const Case cases[] = {
      {"API token key", [&] { return json::FormatDetailed(token); },
       [&] { return json::Marshal(token); }, "{Key:********}", "api-secret"},
      {"SSH private key", [&] { return json::FormatDetailed(ssh); },
       [&] { return json::Marshal(ssh); }, "{PublicKey:ssh-ed25519 AAAA PrivateKey:********}",
       "ssh-private"},
      {"SAML private key", [&] { return json::FormatDetailed(saml); },
       [&] { return json::Marshal(saml); },
       "NameIDFormat:email PrivateKey:******** PublicKeyCertificate:<nil>", "saml-private"},
      {"OIDC client secret", [&] { return json::FormatDetailed(oidc); },
       [&] { return json::Marshal(oidc); }, "ClientSecret:********", "oidc-secret"},
      {"login password", [&] { return json::FormatDetailed(login); },
       [&] { return json::Marshal(login); }, "{Email:ann@example.com Password:********}",
       "login-secret"},
      {"new user password", [&] { return json::FormatDetailed(user); },
       [&] { return json::Marshal(user); }, "Password:********", "user-secret"},
      {"old password", [&] { return json::FormatDetailed(change); },
       [&] { return json::Marshal(change); }, "OldPassword:********", "old-secret"},
      {"changed password", [&] { return json::FormatDetailed(change); },
       [&] { return json::Marshal(change); }, "Password:********", "new-secret"},
      {"registry password", [&] { return json::FormatDetailed(registry); },
       [&] { return json::Marshal(registry); }, "Password:********", "registry-secret"},
      {"registry update password", [&] { return json::FormatDetailed(registryUpdate); },
       [&] { return json::Marshal(registryUpdate); }, "Password:********",
       "registry-update-secret"},
  };
  for (const auto& c : cases) {
    std::string text = c.text();
    EXPECT_NE(text.find(c.want_text), std::string::npos) << c.name << ": " << text;
    EXPECT_EQ(text.find(c.secret), std::string::npos) << c.name << ": " << text;
    auto j = c.json();
    ASSERT_TRUE(j.ok()) << c.name;
    EXPECT_NE(j->find(c.secret), std::string::npos) << c.name << ": " << *j;
  }
  EXPECT_EQ(json::FormatDetailed(createAPITokenResp{}), "{Key:}");
  EXPECT_NE(json::FormatDetailed(ConfigSAML{}).find("PrivateKey:<nil>"), std::string::npos);
}

GenericProviderFields Fields(std::string id, std::string name) {
  GenericProviderFields f;
  f.id = std::move(id);
  f.name = std::move(name);
  f.type = "kubernetes";
  f.status = "ready";
  f.org_whitelist = json::List<std::string>{"o1"};
  return f;
}

TEST(ProvidersTest, ToGenericKeepsOrderAndReplacesDockerConfig) {
  WorkspaceProviders providers;
  ASSERT_TRUE(
      json::Unmarshal(
          R"({"kubernetes":[{"id":"k1","name":"kube","type":"kubernetes","config":{"cluster_address":"https://k",)"
          R"("default_namespace":"ns","storage_class":"sc","cluster_domain_suffix":".local","ssh_enabled":true,"x":1}},)"
          R"({"id":"k2","name":"kube2"}],)"
          R"("ec2":[{"id":"e1","name":"ec2","config":{"region":"eu","availability_zone":"eu-1a","access_key_id":"AK",)"
          R"("root_volume_size":10,"privileged":true}}],)"
          R"("docker":[{"id":"d1","name":"dock","config":{"ssh_enabled":false,"host":"tcp://x"}},{"id":"d2","name":"d2"}]})",
          providers)
          .ok());
  auto generic = providers.ToGeneric();
  ASSERT_TRUE(generic.ok()) << generic.error().text();
  ASSERT_EQ(generic->size(), 5u);
  std::vector<std::string> ids, configs;
  for (const auto& g : *generic) {
    ids.push_back(g.fields.id);
    configs.push_back(g.config.text);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"k1", "k2", "e1", "d1", "d2"}));
  EXPECT_EQ(configs[0],
            R"({"cluster_address":"https://k","default_namespace":"ns","storage_class":"sc",)"
            R"("cluster_domain_suffix":".local","ssh_enabled":true})");
  EXPECT_EQ(
      configs[1],
      R"({"cluster_address":"","default_namespace":"","storage_class":"","cluster_domain_suffix":"",)"
      R"("ssh_enabled":false})");
  EXPECT_EQ(
      configs[2],
      R"({"region":"eu","availability_zone":"eu-1a","access_key_id":"AK","ami_id":"","ami_username":"",)"
      R"("vpc_id":"","subnet_id":"","root_volume_size":10,"docker_volume_size":0,"privileged":true,)"
      R"("ssh_enabled":false})");
  EXPECT_EQ(configs[3], R"({"ssh_enabled":true})");
  EXPECT_EQ(configs[4], R"({"ssh_enabled":true})");
  EXPECT_EQ((*generic)[0].fields.name, "kube");
  EXPECT_EQ((*generic)[3].fields.name, "dock");

  // The generic form writes the configuration it holds.
  EXPECT_EQ(
      *json::Marshal((*generic)[3]),
      R"({"id":"d1","name":"dock","type":"","status":"","built_in":false,"org_whitelist":null,)"
      R"("error_message":"","cordon_reason":"","description":"","avatar_hash":"","config":{"ssh_enabled":true}})");
}

TEST(ProvidersTest, ToGenericOfOneProvider) {
  KubernetesProvider k{Fields("k", "kube"), KubeProviderConfig{"a", "b", "c", "d", true}};
  auto g = k.ToGeneric();
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->fields.name, "kube");
  EXPECT_EQ(g->fields.org_whitelist, (std::vector<std::string>{"o1"}));
  EXPECT_EQ(
      g->config.text,
      R"({"cluster_address":"a","default_namespace":"b","storage_class":"c","cluster_domain_suffix":"d",)"
      R"("ssh_enabled":true})");

  EC2Provider e{Fields("e", "ec2"), {}};
  e.config.vpc_id = "<vpc>";
  auto ge = e.ToGeneric();
  ASSERT_TRUE(ge.ok());
  EXPECT_NE(ge->config.text.find(R"("vpc_id":"\u003cvpc\u003e")"), std::string::npos)
      << ge->config.text;
}

TEST(ProvidersTest, EmptyListsGiveAnEmptyList) {
  auto none = WorkspaceProviders{}.ToGeneric();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  WorkspaceProviders empty;
  ASSERT_TRUE(json::Unmarshal(R"({"kubernetes":[],"ec2":null,"docker":[]})", empty).ok());
  auto also_none = empty.ToGeneric();
  ASSERT_TRUE(also_none.ok());
  EXPECT_TRUE(also_none->empty());
}

}  // namespace
}  // namespace jovix::legacy
