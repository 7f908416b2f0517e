// A legacy client for in-process command tests: each operation runs the
// function a test put in `on`, and fails with "not faked: <operation>" when
// there is none, so a command that calls more than a test expects fails
// loudly. BaseURL and Token answer empty values unless set.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/client_interface.h"

namespace jovix::legacy {

class FakeClient : public Client {
 public:
  struct Operations {
    std::function<Result<APIToken>(const Context&, sv, sv)> APITokenByID;
    std::function<Result<std::vector<APIToken>>(const Context&, sv)> APITokens;
    std::function<Result<std::string>(const Context&)> APIVersion;
    std::function<platform::url::URL()> BaseURL;
    std::function<Error(const Context&, sv, sv)> CordonWorkspaceProvider;
    std::function<Result<std::string>(const Context&, sv, const CreateAPITokenReq&)> CreateAPIToken;
    std::function<Error(const Context&, sv, const CreateDevURLReq&)> CreateDevURL;
    std::function<Result<ImageTag>(const Context&, sv, const CreateImageTagReq&)> CreateImageTag;
    std::function<Error(const Context&, const CreateOrganizationReq&)> CreateOrganization;
    std::function<Result<Satellite>(const Context&, const CreateSatelliteReq&)> CreateSatellite;
    std::function<Error(const Context&, const CreateUserReq&)> CreateUser;
    std::function<Result<Workspace>(const Context&, const CreateWorkspaceRequest&)> CreateWorkspace;
    std::function<Result<Workspace>(const Context&, sv, const TemplateVersion&)>
        CreateWorkspaceFromRepo;
    std::function<Error(const Context&, sv, sv)> DeleteAPIToken;
    std::function<Error(const Context&, sv, sv)> DeleteDevURL;
    std::function<Error(const Context&, sv, sv)> DeleteImageTag;
    std::function<Error(const Context&, sv)> DeleteOrganization;
    std::function<Error(const Context&, sv)> DeleteRegistry;
    std::function<Error(const Context&, sv)> DeleteSatelliteByID;
    std::function<Error(const Context&, sv)> DeleteUser;
    std::function<Error(const Context&, sv)> DeleteWorkspace;
    std::function<Error(const Context&, sv)> DeleteWorkspaceProviderByID;
    std::function<Result<std::vector<DevURL>>(const Context&, sv)> DevURLs;
    std::function<Result<std::unique_ptr<wsep::Execer>>(const Context&, const BaseURLArg&, sv)>
        DialExecutor;
    std::function<Result<platform::websocket::Conn>(const Context&, const BaseURLArg&, sv)>
        DialIDEStatus;
    std::function<Result<platform::websocket::Conn>(const Context&, sv)> DialResourceLoad;
    std::function<Result<platform::websocket::Conn>(const Context&, sv)> DialWorkspaceBuildLog;
    std::function<Result<platform::websocket::Conn>(const Context&, sv)> DialWorkspaceStats;
    std::function<Result<platform::websocket::Conn>(const Context&, const BaseURLArg&, sv)>
        DialWsep;
    std::function<Error(const Context&, sv, const UpdateWorkspaceReq&)> EditWorkspace;
    std::function<Result<TavpackDownload>(const Context&)> Tavpack;
    std::function<Result<std::unique_ptr<BuildLogFollower>>(const Context&, sv)>
        FollowWorkspaceBuildLog;
    std::function<Result<std::vector<platform::json::RawMessage>>(const Context&)> ICEServers;
    std::function<Result<Image>(const Context&, sv)> ImageByID;
    std::function<Result<ImageTag>(const Context&, sv, sv)> ImageTagByID;
    std::function<Result<std::vector<ImageTag>>(const Context&, sv)> ImageTags;
    std::function<Result<Image>(const Context&, const ImportImageReq&)> ImportImage;
    std::function<Result<User>(const Context&)> Me;
    std::function<Result<Organization>(const Context&, sv)> OrganizationByID;
    std::function<Result<std::vector<Image>>(const Context&, sv)> OrganizationImages;
    std::function<Result<std::vector<OrganizationUser>>(const Context&, sv)> OrganizationMembers;
    std::function<Result<std::vector<Organization>>(const Context&)> Organizations;
    std::function<Result<TemplateVersion>(const Context&, const ParseTemplateRequest&)>
        ParseTemplate;
    std::function<Error(const Context&, sv, sv)> PushActivity;
    std::function<Error(const Context&, sv, sv, const PutDevURLReq&)> PutDevURL;
    std::function<Error(const Context&, const ConfigAuth&)> PutSiteConfigAuth;
    std::function<Error(const Context&, const ConfigExtensionMarketplace&)>
        PutSiteConfigExtensionMarketplace;
    std::function<Error(const Context&, const ConfigOAuth&)> PutSiteConfigOAuth;
    std::function<Error(const Context&, sv)> RebuildWorkspace;
    std::function<Result<std::string>(const Context&, sv, sv)> RegenerateAPIToken;
    std::function<Result<std::vector<Registry>>(const Context&, sv)> Registries;
    std::function<Result<Registry>(const Context&, sv)> RegistryByID;
    std::function<Error(const Context&, sv, sv)> RenameWorkspaceProvider;
    std::function<Result<legacy::SSHKey>(const Context&)> SSHKey;
    std::function<Result<std::vector<Satellite>>(const Context&)> Satellites;
    std::function<Result<SetPolicyTemplateResponse>(const Context&, sv, const TemplateScope&, bool)>
        SetPolicyTemplate;
    std::function<Result<ConfigAuth>(const Context&)> SiteConfigAuth;
    std::function<Result<ConfigExtensionMarketplace>(const Context&)>
        SiteConfigExtensionMarketplace;
    std::function<Result<ConfigOAuth>(const Context&)> SiteConfigOAuth;
    std::function<Result<ConfigWorkspaces>(const Context&)> SiteConfigWorkspaces;
    std::function<Result<bool>(const Context&)> SiteSetupModeEnabled;
    std::function<Error(const Context&, sv)> StopWorkspace;
    std::function<std::string()> Token;
    std::function<Error(const Context&, sv)> UnCordonWorkspaceProvider;
    std::function<Error(const Context&, sv, const UpdateImageReq&)> UpdateImage;
    std::function<Error(const Context&, sv)> UpdateImageTags;
    std::function<Error(const Context&, sv)> UpdateLastConnectionAt;
    std::function<Error(const Context&, sv, const UpdateOrganizationReq&)> UpdateOrganization;
    std::function<Error(const Context&, sv, const UpdateRegistryReq&)> UpdateRegistry;
    std::function<Error(const Context&, sv, const std::map<std::string, platform::json::Value>&)>
        UpdateUXState;
    std::function<Error(const Context&, sv, const UpdateUserReq&)> UpdateUser;
    std::function<Result<User>(const Context&, sv)> UserByEmail;
    std::function<Result<User>(const Context&, std::string_view)> UserByID;
    std::function<Result<std::vector<Workspace>>(const Context&, sv, sv)>
        UserWorkspacesByOrganization;
    std::function<Result<std::vector<User>>(const Context&)> Users;
    std::function<Error(const Context&, sv)> WaitForWorkspaceReady;
    std::function<Result<Workspace>(const Context&, sv)> WorkspaceByID;
    std::function<Result<GenericProvider>(const Context&, sv)> WorkspaceProviderByID;
    std::function<Result<legacy::WorkspaceProviders>(const Context&)> WorkspaceProviders;
    std::function<Result<std::vector<Workspace>>(const Context&)> Workspaces;
    std::function<Result<std::vector<Workspace>>(const Context&, sv)> WorkspacesByWorkspaceProvider;
  };
  Operations on;

  Result<APIToken> APITokenByID(const Context& ctx, sv user, sv token) const override;
  Result<std::vector<APIToken>> APITokens(const Context& ctx, sv user) const override;
  Result<std::string> APIVersion(const Context& ctx) const override;
  platform::url::URL BaseURL() const override;
  Error CordonWorkspaceProvider(const Context& ctx, sv id, sv reason) const override;
  Result<std::string> CreateAPIToken(const Context& ctx, sv user,
                                     const CreateAPITokenReq& req) const override;
  Error CreateDevURL(const Context& ctx, sv workspace, const CreateDevURLReq& req) const override;
  Result<ImageTag> CreateImageTag(const Context& ctx, sv image,
                                  const CreateImageTagReq& req) const override;
  Error CreateOrganization(const Context& ctx, const CreateOrganizationReq& req) const override;
  Result<Satellite> CreateSatellite(const Context& ctx,
                                    const CreateSatelliteReq& req) const override;
  Error CreateUser(const Context& ctx, const CreateUserReq& req) const override;
  Result<Workspace> CreateWorkspace(const Context& ctx,
                                    const CreateWorkspaceRequest& req) const override;
  Result<Workspace> CreateWorkspaceFromRepo(const Context& ctx, sv org,
                                            const TemplateVersion& req) const override;
  Error DeleteAPIToken(const Context& ctx, sv user, sv token) const override;
  Error DeleteDevURL(const Context& ctx, sv workspace, sv url) const override;
  Error DeleteImageTag(const Context& ctx, sv image, sv tag) const override;
  Error DeleteOrganization(const Context& ctx, sv org) const override;
  Error DeleteRegistry(const Context& ctx, sv registry) const override;
  Error DeleteSatelliteByID(const Context& ctx, sv id) const override;
  Error DeleteUser(const Context& ctx, sv user) const override;
  Error DeleteWorkspace(const Context& ctx, sv workspace) const override;
  Error DeleteWorkspaceProviderByID(const Context& ctx, sv id) const override;
  Result<std::vector<DevURL>> DevURLs(const Context& ctx, sv workspace) const override;
  Result<std::unique_ptr<wsep::Execer>> DialExecutor(const Context& ctx, const BaseURLArg& baseURL,
                                                     sv workspace) const override;
  Result<platform::websocket::Conn> DialIDEStatus(const Context& ctx, const BaseURLArg& baseURL,
                                                  sv workspace) const override;
  Result<platform::websocket::Conn> DialResourceLoad(const Context& ctx,
                                                     sv workspace) const override;
  Result<platform::websocket::Conn> DialWorkspaceBuildLog(const Context& ctx,
                                                          sv workspace) const override;
  Result<platform::websocket::Conn> DialWorkspaceStats(const Context& ctx,
                                                       sv workspace) const override;
  Result<platform::websocket::Conn> DialWsep(const Context& ctx, const BaseURLArg& baseURL,
                                             sv workspace) const override;
  Error EditWorkspace(const Context& ctx, sv workspace,
                      const UpdateWorkspaceReq& req) const override;
  Result<TavpackDownload> Tavpack(const Context& ctx) const override;
  Result<std::unique_ptr<BuildLogFollower>> FollowWorkspaceBuildLog(const Context& ctx,
                                                                    sv workspace) const override;
  Result<std::vector<platform::json::RawMessage>> ICEServers(const Context& ctx) const override;
  Result<Image> ImageByID(const Context& ctx, sv id) const override;
  Result<ImageTag> ImageTagByID(const Context& ctx, sv image, sv tag) const override;
  Result<std::vector<ImageTag>> ImageTags(const Context& ctx, sv image) const override;
  Result<Image> ImportImage(const Context& ctx, const ImportImageReq& req) const override;
  Result<User> Me(const Context& ctx) const override;
  Result<Organization> OrganizationByID(const Context& ctx, sv org) const override;
  Result<std::vector<Image>> OrganizationImages(const Context& ctx, sv org) const override;
  Result<std::vector<OrganizationUser>> OrganizationMembers(const Context& ctx,
                                                            sv org) const override;
  Result<std::vector<Organization>> Organizations(const Context& ctx) const override;
  Result<TemplateVersion> ParseTemplate(const Context& ctx,
                                        const ParseTemplateRequest& req) const override;
  Error PushActivity(const Context& ctx, sv source, sv workspace) const override;
  Error PutDevURL(const Context& ctx, sv workspace, sv url, const PutDevURLReq& req) const override;
  Error PutSiteConfigAuth(const Context& ctx, const ConfigAuth& req) const override;
  Error PutSiteConfigExtensionMarketplace(const Context& ctx,
                                          const ConfigExtensionMarketplace& req) const override;
  Error PutSiteConfigOAuth(const Context& ctx, const ConfigOAuth& req) const override;
  Error RebuildWorkspace(const Context& ctx, sv workspace) const override;
  Result<std::string> RegenerateAPIToken(const Context& ctx, sv user, sv token) const override;
  Result<std::vector<Registry>> Registries(const Context& ctx, sv org) const override;
  Result<Registry> RegistryByID(const Context& ctx, sv registry) const override;
  Error RenameWorkspaceProvider(const Context& ctx, sv id, sv name) const override;
  Result<legacy::SSHKey> SSHKey(const Context& ctx) const override;
  Result<std::vector<Satellite>> Satellites(const Context& ctx) const override;
  Result<SetPolicyTemplateResponse> SetPolicyTemplate(const Context& ctx, sv templateID,
                                                      const TemplateScope& scope,
                                                      bool dryRun) const override;
  Result<ConfigAuth> SiteConfigAuth(const Context& ctx) const override;
  Result<ConfigExtensionMarketplace> SiteConfigExtensionMarketplace(
      const Context& ctx) const override;
  Result<ConfigOAuth> SiteConfigOAuth(const Context& ctx) const override;
  Result<ConfigWorkspaces> SiteConfigWorkspaces(const Context& ctx) const override;
  Result<bool> SiteSetupModeEnabled(const Context& ctx) const override;
  Error StopWorkspace(const Context& ctx, sv workspace) const override;
  std::string Token() const override;
  Error UnCordonWorkspaceProvider(const Context& ctx, sv id) const override;
  Error UpdateImage(const Context& ctx, sv image, const UpdateImageReq& req) const override;
  Error UpdateImageTags(const Context& ctx, sv image) const override;
  Error UpdateLastConnectionAt(const Context& ctx, sv workspace) const override;
  Error UpdateOrganization(const Context& ctx, sv org,
                           const UpdateOrganizationReq& req) const override;
  Error UpdateRegistry(const Context& ctx, sv registry,
                       const UpdateRegistryReq& req) const override;
  Error UpdateUXState(const Context& ctx, sv user,
                      const std::map<std::string, platform::json::Value>& state) const override;
  Error UpdateUser(const Context& ctx, sv user, const UpdateUserReq& req) const override;
  Result<User> UserByEmail(const Context& ctx, sv email) const override;
  Result<User> UserByID(const Context& ctx, std::string_view id) const override;
  Result<std::vector<Workspace>> UserWorkspacesByOrganization(const Context& ctx, sv user,
                                                              sv org) const override;
  Result<std::vector<User>> Users(const Context& ctx) const override;
  Error WaitForWorkspaceReady(const Context& ctx, sv workspace) const override;
  Result<Workspace> WorkspaceByID(const Context& ctx, sv id) const override;
  Result<GenericProvider> WorkspaceProviderByID(const Context& ctx, sv id) const override;
  Result<legacy::WorkspaceProviders> WorkspaceProviders(const Context& ctx) const override;
  Result<std::vector<Workspace>> Workspaces(const Context& ctx) const override;
  Result<std::vector<Workspace>> WorkspacesByWorkspaceProvider(const Context& ctx,
                                                               sv provider) const override;

 private:
  static Error notFaked(std::string_view operation);
};

}  // namespace jovix::legacy
