#include "service/cli/cmd/testing/fake_legacy_client.h"

#include <string>

#include "pkg/jovixsdk/legacy/build_log.h"
#include "pkg/jovixsdk/legacy/records_devurls.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_misc.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_satellites.h"
#include "pkg/jovixsdk/legacy/records_siteconfig.h"
#include "pkg/jovixsdk/legacy/records_templates.h"
#include "pkg/jovixsdk/legacy/records_tokens.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "pkg/jovixsdk/legacy/tavpack_download.h"
#include "wsep/wsep.h"

namespace jovix::legacy {

Error FakeClient::notFaked(std::string_view operation) {
  return platform::errors::New("not faked: " + std::string(operation));
}

Result<APIToken> FakeClient::APITokenByID(const Context& ctx, sv user, sv token) const {
  if (on.APITokenByID) return on.APITokenByID(ctx, user, token);
  return notFaked("APITokenByID");
}

Result<std::vector<APIToken>> FakeClient::APITokens(const Context& ctx, sv user) const {
  if (on.APITokens) return on.APITokens(ctx, user);
  return notFaked("APITokens");
}

Result<std::string> FakeClient::APIVersion(const Context& ctx) const {
  if (on.APIVersion) return on.APIVersion(ctx);
  return notFaked("APIVersion");
}

platform::url::URL FakeClient::BaseURL() const {
  if (on.BaseURL) return on.BaseURL();
  return {};
}

Error FakeClient::CordonWorkspaceProvider(const Context& ctx, sv id, sv reason) const {
  if (on.CordonWorkspaceProvider) return on.CordonWorkspaceProvider(ctx, id, reason);
  return notFaked("CordonWorkspaceProvider");
}

Result<std::string> FakeClient::CreateAPIToken(const Context& ctx, sv user,
                                               const CreateAPITokenReq& req) const {
  if (on.CreateAPIToken) return on.CreateAPIToken(ctx, user, req);
  return notFaked("CreateAPIToken");
}

Error FakeClient::CreateDevURL(const Context& ctx, sv workspace, const CreateDevURLReq& req) const {
  if (on.CreateDevURL) return on.CreateDevURL(ctx, workspace, req);
  return notFaked("CreateDevURL");
}

Result<ImageTag> FakeClient::CreateImageTag(const Context& ctx, sv image,
                                            const CreateImageTagReq& req) const {
  if (on.CreateImageTag) return on.CreateImageTag(ctx, image, req);
  return notFaked("CreateImageTag");
}

Error FakeClient::CreateOrganization(const Context& ctx, const CreateOrganizationReq& req) const {
  if (on.CreateOrganization) return on.CreateOrganization(ctx, req);
  return notFaked("CreateOrganization");
}

Result<Satellite> FakeClient::CreateSatellite(const Context& ctx,
                                              const CreateSatelliteReq& req) const {
  if (on.CreateSatellite) return on.CreateSatellite(ctx, req);
  return notFaked("CreateSatellite");
}

Error FakeClient::CreateUser(const Context& ctx, const CreateUserReq& req) const {
  if (on.CreateUser) return on.CreateUser(ctx, req);
  return notFaked("CreateUser");
}

Result<Workspace> FakeClient::CreateWorkspace(const Context& ctx,
                                              const CreateWorkspaceRequest& req) const {
  if (on.CreateWorkspace) return on.CreateWorkspace(ctx, req);
  return notFaked("CreateWorkspace");
}

Result<Workspace> FakeClient::CreateWorkspaceFromRepo(const Context& ctx, sv org,
                                                      const TemplateVersion& req) const {
  if (on.CreateWorkspaceFromRepo) return on.CreateWorkspaceFromRepo(ctx, org, req);
  return notFaked("CreateWorkspaceFromRepo");
}

Error FakeClient::DeleteAPIToken(const Context& ctx, sv user, sv token) const {
  if (on.DeleteAPIToken) return on.DeleteAPIToken(ctx, user, token);
  return notFaked("DeleteAPIToken");
}

Error FakeClient::DeleteDevURL(const Context& ctx, sv workspace, sv url) const {
  if (on.DeleteDevURL) return on.DeleteDevURL(ctx, workspace, url);
  return notFaked("DeleteDevURL");
}

Error FakeClient::DeleteImageTag(const Context& ctx, sv image, sv tag) const {
  if (on.DeleteImageTag) return on.DeleteImageTag(ctx, image, tag);
  return notFaked("DeleteImageTag");
}

Error FakeClient::DeleteOrganization(const Context& ctx, sv org) const {
  if (on.DeleteOrganization) return on.DeleteOrganization(ctx, org);
  return notFaked("DeleteOrganization");
}

Error FakeClient::DeleteRegistry(const Context& ctx, sv registry) const {
  if (on.DeleteRegistry) return on.DeleteRegistry(ctx, registry);
  return notFaked("DeleteRegistry");
}

Error FakeClient::DeleteSatelliteByID(const Context& ctx, sv id) const {
  if (on.DeleteSatelliteByID) return on.DeleteSatelliteByID(ctx, id);
  return notFaked("DeleteSatelliteByID");
}

Error FakeClient::DeleteUser(const Context& ctx, sv user) const {
  if (on.DeleteUser) return on.DeleteUser(ctx, user);
  return notFaked("DeleteUser");
}

Error FakeClient::DeleteWorkspace(const Context& ctx, sv workspace) const {
  if (on.DeleteWorkspace) return on.DeleteWorkspace(ctx, workspace);
  return notFaked("DeleteWorkspace");
}

Error FakeClient::DeleteWorkspaceProviderByID(const Context& ctx, sv id) const {
  if (on.DeleteWorkspaceProviderByID) return on.DeleteWorkspaceProviderByID(ctx, id);
  return notFaked("DeleteWorkspaceProviderByID");
}

Result<std::vector<DevURL>> FakeClient::DevURLs(const Context& ctx, sv workspace) const {
  if (on.DevURLs) return on.DevURLs(ctx, workspace);
  return notFaked("DevURLs");
}

Result<std::unique_ptr<wsep::Execer>> FakeClient::DialExecutor(const Context& ctx,
                                                               const BaseURLArg& baseURL,
                                                               sv workspace) const {
  if (on.DialExecutor) return on.DialExecutor(ctx, baseURL, workspace);
  return notFaked("DialExecutor");
}

Result<platform::websocket::Conn> FakeClient::DialIDEStatus(const Context& ctx,
                                                            const BaseURLArg& baseURL,
                                                            sv workspace) const {
  if (on.DialIDEStatus) return on.DialIDEStatus(ctx, baseURL, workspace);
  return notFaked("DialIDEStatus");
}

Result<platform::websocket::Conn> FakeClient::DialResourceLoad(const Context& ctx,
                                                               sv workspace) const {
  if (on.DialResourceLoad) return on.DialResourceLoad(ctx, workspace);
  return notFaked("DialResourceLoad");
}

Result<platform::websocket::Conn> FakeClient::DialWorkspaceBuildLog(const Context& ctx,
                                                                    sv workspace) const {
  if (on.DialWorkspaceBuildLog) return on.DialWorkspaceBuildLog(ctx, workspace);
  return notFaked("DialWorkspaceBuildLog");
}

Result<platform::websocket::Conn> FakeClient::DialWorkspaceStats(const Context& ctx,
                                                                 sv workspace) const {
  if (on.DialWorkspaceStats) return on.DialWorkspaceStats(ctx, workspace);
  return notFaked("DialWorkspaceStats");
}

Result<platform::websocket::Conn> FakeClient::DialWsep(const Context& ctx,
                                                       const BaseURLArg& baseURL,
                                                       sv workspace) const {
  if (on.DialWsep) return on.DialWsep(ctx, baseURL, workspace);
  return notFaked("DialWsep");
}

Error FakeClient::EditWorkspace(const Context& ctx, sv workspace,
                                const UpdateWorkspaceReq& req) const {
  if (on.EditWorkspace) return on.EditWorkspace(ctx, workspace, req);
  return notFaked("EditWorkspace");
}

Result<TavpackDownload> FakeClient::Tavpack(const Context& ctx) const {
  if (on.Tavpack) return on.Tavpack(ctx);
  return notFaked("Tavpack");
}

Result<std::unique_ptr<BuildLogFollower>> FakeClient::FollowWorkspaceBuildLog(const Context& ctx,
                                                                              sv workspace) const {
  if (on.FollowWorkspaceBuildLog) return on.FollowWorkspaceBuildLog(ctx, workspace);
  return notFaked("FollowWorkspaceBuildLog");
}

Result<std::vector<platform::json::RawMessage>> FakeClient::ICEServers(const Context& ctx) const {
  if (on.ICEServers) return on.ICEServers(ctx);
  return notFaked("ICEServers");
}

Result<Image> FakeClient::ImageByID(const Context& ctx, sv id) const {
  if (on.ImageByID) return on.ImageByID(ctx, id);
  return notFaked("ImageByID");
}

Result<ImageTag> FakeClient::ImageTagByID(const Context& ctx, sv image, sv tag) const {
  if (on.ImageTagByID) return on.ImageTagByID(ctx, image, tag);
  return notFaked("ImageTagByID");
}

Result<std::vector<ImageTag>> FakeClient::ImageTags(const Context& ctx, sv image) const {
  if (on.ImageTags) return on.ImageTags(ctx, image);
  return notFaked("ImageTags");
}

Result<Image> FakeClient::ImportImage(const Context& ctx, const ImportImageReq& req) const {
  if (on.ImportImage) return on.ImportImage(ctx, req);
  return notFaked("ImportImage");
}

Result<User> FakeClient::Me(const Context& ctx) const {
  if (on.Me) return on.Me(ctx);
  return notFaked("Me");
}

Result<Organization> FakeClient::OrganizationByID(const Context& ctx, sv org) const {
  if (on.OrganizationByID) return on.OrganizationByID(ctx, org);
  return notFaked("OrganizationByID");
}

Result<std::vector<Image>> FakeClient::OrganizationImages(const Context& ctx, sv org) const {
  if (on.OrganizationImages) return on.OrganizationImages(ctx, org);
  return notFaked("OrganizationImages");
}

Result<std::vector<OrganizationUser>> FakeClient::OrganizationMembers(const Context& ctx,
                                                                      sv org) const {
  if (on.OrganizationMembers) return on.OrganizationMembers(ctx, org);
  return notFaked("OrganizationMembers");
}

Result<std::vector<Organization>> FakeClient::Organizations(const Context& ctx) const {
  if (on.Organizations) return on.Organizations(ctx);
  return notFaked("Organizations");
}

Result<TemplateVersion> FakeClient::ParseTemplate(const Context& ctx,
                                                  const ParseTemplateRequest& req) const {
  if (on.ParseTemplate) return on.ParseTemplate(ctx, req);
  return notFaked("ParseTemplate");
}

Error FakeClient::PushActivity(const Context& ctx, sv source, sv workspace) const {
  if (on.PushActivity) return on.PushActivity(ctx, source, workspace);
  return notFaked("PushActivity");
}

Error FakeClient::PutDevURL(const Context& ctx, sv workspace, sv url,
                            const PutDevURLReq& req) const {
  if (on.PutDevURL) return on.PutDevURL(ctx, workspace, url, req);
  return notFaked("PutDevURL");
}

Error FakeClient::PutSiteConfigAuth(const Context& ctx, const ConfigAuth& req) const {
  if (on.PutSiteConfigAuth) return on.PutSiteConfigAuth(ctx, req);
  return notFaked("PutSiteConfigAuth");
}

Error FakeClient::PutSiteConfigExtensionMarketplace(const Context& ctx,
                                                    const ConfigExtensionMarketplace& req) const {
  if (on.PutSiteConfigExtensionMarketplace) return on.PutSiteConfigExtensionMarketplace(ctx, req);
  return notFaked("PutSiteConfigExtensionMarketplace");
}

Error FakeClient::PutSiteConfigOAuth(const Context& ctx, const ConfigOAuth& req) const {
  if (on.PutSiteConfigOAuth) return on.PutSiteConfigOAuth(ctx, req);
  return notFaked("PutSiteConfigOAuth");
}

Error FakeClient::RebuildWorkspace(const Context& ctx, sv workspace) const {
  if (on.RebuildWorkspace) return on.RebuildWorkspace(ctx, workspace);
  return notFaked("RebuildWorkspace");
}

Result<std::string> FakeClient::RegenerateAPIToken(const Context& ctx, sv user, sv token) const {
  if (on.RegenerateAPIToken) return on.RegenerateAPIToken(ctx, user, token);
  return notFaked("RegenerateAPIToken");
}

Result<std::vector<Registry>> FakeClient::Registries(const Context& ctx, sv org) const {
  if (on.Registries) return on.Registries(ctx, org);
  return notFaked("Registries");
}

Result<Registry> FakeClient::RegistryByID(const Context& ctx, sv registry) const {
  if (on.RegistryByID) return on.RegistryByID(ctx, registry);
  return notFaked("RegistryByID");
}

Error FakeClient::RenameWorkspaceProvider(const Context& ctx, sv id, sv name) const {
  if (on.RenameWorkspaceProvider) return on.RenameWorkspaceProvider(ctx, id, name);
  return notFaked("RenameWorkspaceProvider");
}

Result<legacy::SSHKey> FakeClient::SSHKey(const Context& ctx) const {
  if (on.SSHKey) return on.SSHKey(ctx);
  return notFaked("SSHKey");
}

Result<std::vector<Satellite>> FakeClient::Satellites(const Context& ctx) const {
  if (on.Satellites) return on.Satellites(ctx);
  return notFaked("Satellites");
}

Result<SetPolicyTemplateResponse> FakeClient::SetPolicyTemplate(const Context& ctx, sv templateID,
                                                                const TemplateScope& scope,
                                                                bool dryRun) const {
  if (on.SetPolicyTemplate) return on.SetPolicyTemplate(ctx, templateID, scope, dryRun);
  return notFaked("SetPolicyTemplate");
}

Result<ConfigAuth> FakeClient::SiteConfigAuth(const Context& ctx) const {
  if (on.SiteConfigAuth) return on.SiteConfigAuth(ctx);
  return notFaked("SiteConfigAuth");
}

Result<ConfigExtensionMarketplace> FakeClient::SiteConfigExtensionMarketplace(
    const Context& ctx) const {
  if (on.SiteConfigExtensionMarketplace) return on.SiteConfigExtensionMarketplace(ctx);
  return notFaked("SiteConfigExtensionMarketplace");
}

Result<ConfigOAuth> FakeClient::SiteConfigOAuth(const Context& ctx) const {
  if (on.SiteConfigOAuth) return on.SiteConfigOAuth(ctx);
  return notFaked("SiteConfigOAuth");
}

Result<ConfigWorkspaces> FakeClient::SiteConfigWorkspaces(const Context& ctx) const {
  if (on.SiteConfigWorkspaces) return on.SiteConfigWorkspaces(ctx);
  return notFaked("SiteConfigWorkspaces");
}

Result<bool> FakeClient::SiteSetupModeEnabled(const Context& ctx) const {
  if (on.SiteSetupModeEnabled) return on.SiteSetupModeEnabled(ctx);
  return notFaked("SiteSetupModeEnabled");
}

Error FakeClient::StopWorkspace(const Context& ctx, sv workspace) const {
  if (on.StopWorkspace) return on.StopWorkspace(ctx, workspace);
  return notFaked("StopWorkspace");
}

std::string FakeClient::Token() const {
  if (on.Token) return on.Token();
  return {};
}

Error FakeClient::UnCordonWorkspaceProvider(const Context& ctx, sv id) const {
  if (on.UnCordonWorkspaceProvider) return on.UnCordonWorkspaceProvider(ctx, id);
  return notFaked("UnCordonWorkspaceProvider");
}

Error FakeClient::UpdateImage(const Context& ctx, sv image, const UpdateImageReq& req) const {
  if (on.UpdateImage) return on.UpdateImage(ctx, image, req);
  return notFaked("UpdateImage");
}

Error FakeClient::UpdateImageTags(const Context& ctx, sv image) const {
  if (on.UpdateImageTags) return on.UpdateImageTags(ctx, image);
  return notFaked("UpdateImageTags");
}

Error FakeClient::UpdateLastConnectionAt(const Context& ctx, sv workspace) const {
  if (on.UpdateLastConnectionAt) return on.UpdateLastConnectionAt(ctx, workspace);
  return notFaked("UpdateLastConnectionAt");
}

Error FakeClient::UpdateOrganization(const Context& ctx, sv org,
                                     const UpdateOrganizationReq& req) const {
  if (on.UpdateOrganization) return on.UpdateOrganization(ctx, org, req);
  return notFaked("UpdateOrganization");
}

Error FakeClient::UpdateRegistry(const Context& ctx, sv registry,
                                 const UpdateRegistryReq& req) const {
  if (on.UpdateRegistry) return on.UpdateRegistry(ctx, registry, req);
  return notFaked("UpdateRegistry");
}

Error FakeClient::UpdateUXState(const Context& ctx, sv user,
                                const std::map<std::string, platform::json::Value>& state) const {
  if (on.UpdateUXState) return on.UpdateUXState(ctx, user, state);
  return notFaked("UpdateUXState");
}

Error FakeClient::UpdateUser(const Context& ctx, sv user, const UpdateUserReq& req) const {
  if (on.UpdateUser) return on.UpdateUser(ctx, user, req);
  return notFaked("UpdateUser");
}

Result<User> FakeClient::UserByEmail(const Context& ctx, sv email) const {
  if (on.UserByEmail) return on.UserByEmail(ctx, email);
  return notFaked("UserByEmail");
}

Result<User> FakeClient::UserByID(const Context& ctx, std::string_view id) const {
  if (on.UserByID) return on.UserByID(ctx, id);
  return notFaked("UserByID");
}

Result<std::vector<Workspace>> FakeClient::UserWorkspacesByOrganization(const Context& ctx, sv user,
                                                                        sv org) const {
  if (on.UserWorkspacesByOrganization) return on.UserWorkspacesByOrganization(ctx, user, org);
  return notFaked("UserWorkspacesByOrganization");
}

Result<std::vector<User>> FakeClient::Users(const Context& ctx) const {
  if (on.Users) return on.Users(ctx);
  return notFaked("Users");
}

Error FakeClient::WaitForWorkspaceReady(const Context& ctx, sv workspace) const {
  if (on.WaitForWorkspaceReady) return on.WaitForWorkspaceReady(ctx, workspace);
  return notFaked("WaitForWorkspaceReady");
}

Result<Workspace> FakeClient::WorkspaceByID(const Context& ctx, sv id) const {
  if (on.WorkspaceByID) return on.WorkspaceByID(ctx, id);
  return notFaked("WorkspaceByID");
}

Result<GenericProvider> FakeClient::WorkspaceProviderByID(const Context& ctx, sv id) const {
  if (on.WorkspaceProviderByID) return on.WorkspaceProviderByID(ctx, id);
  return notFaked("WorkspaceProviderByID");
}

Result<legacy::WorkspaceProviders> FakeClient::WorkspaceProviders(const Context& ctx) const {
  if (on.WorkspaceProviders) return on.WorkspaceProviders(ctx);
  return notFaked("WorkspaceProviders");
}

Result<std::vector<Workspace>> FakeClient::Workspaces(const Context& ctx) const {
  if (on.Workspaces) return on.Workspaces(ctx);
  return notFaked("Workspaces");
}

Result<std::vector<Workspace>> FakeClient::WorkspacesByWorkspaceProvider(const Context& ctx,
                                                                         sv provider) const {
  if (on.WorkspacesByWorkspaceProvider) return on.WorkspacesByWorkspaceProvider(ctx, provider);
  return notFaked("WorkspacesByWorkspaceProvider");
}

}  // namespace jovix::legacy
