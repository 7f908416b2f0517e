// Client: the legacy API client's interface, the one that commands receive
// from the facade: one operation per endpoint of the deployment's REST API
// and its streams. DefaultClient is its only implementation.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/jovixsdk/legacy/declarations.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::legacy {

// A base URL for one dial in place of the client's own; nullopt keeps it.
using BaseURLArg = std::optional<platform::url::URL>;
using sv = std::string_view;

class Client {
 public:
  // Lets an implementation be destroyed through a Client pointer.
  virtual ~Client() = default;

  virtual Result<APIToken> APITokenByID(const Context& ctx, sv user, sv token) const = 0;
  virtual Result<std::vector<APIToken>> APITokens(const Context& ctx, sv user) const = 0;
  // The deployment's version header, "unknown" when it sends none.
  virtual Result<std::string> APIVersion(const Context& ctx) const = 0;
  // A copy the caller may change freely.
  virtual platform::url::URL BaseURL() const = 0;
  virtual Error CordonWorkspaceProvider(const Context& ctx, sv id, sv reason) const = 0;
  // The new key text.
  virtual Result<std::string> CreateAPIToken(const Context& ctx, sv user,
                                             const CreateAPITokenReq& req) const = 0;
  virtual Error CreateDevURL(const Context& ctx, sv workspace,
                             const CreateDevURLReq& req) const = 0;
  virtual Result<ImageTag> CreateImageTag(const Context& ctx, sv image,
                                          const CreateImageTagReq& req) const = 0;
  virtual Error CreateOrganization(const Context& ctx, const CreateOrganizationReq& req) const = 0;
  virtual Result<Satellite> CreateSatellite(const Context& ctx,
                                            const CreateSatelliteReq& req) const = 0;
  virtual Error CreateUser(const Context& ctx, const CreateUserReq& req) const = 0;
  virtual Result<Workspace> CreateWorkspace(const Context& ctx,
                                            const CreateWorkspaceRequest& req) const = 0;
  virtual Result<Workspace> CreateWorkspaceFromRepo(const Context& ctx, sv org,
                                                    const TemplateVersion& req) const = 0;
  virtual Error DeleteAPIToken(const Context& ctx, sv user, sv token) const = 0;
  virtual Error DeleteDevURL(const Context& ctx, sv workspace, sv url) const = 0;
  virtual Error DeleteImageTag(const Context& ctx, sv image, sv tag) const = 0;
  virtual Error DeleteOrganization(const Context& ctx, sv org) const = 0;
  virtual Error DeleteRegistry(const Context& ctx, sv registry) const = 0;
  virtual Error DeleteSatelliteByID(const Context& ctx, sv id) const = 0;
  virtual Error DeleteUser(const Context& ctx, sv user) const = 0;
  virtual Error DeleteWorkspace(const Context& ctx, sv workspace) const = 0;
  virtual Error DeleteWorkspaceProviderByID(const Context& ctx, sv id) const = 0;
  virtual Result<std::vector<DevURL>> DevURLs(const Context& ctx, sv workspace) const = 0;
  // The workspace's remote-exec socket, wrapped in an Execer that owns it.
  virtual Result<std::unique_ptr<wsep::Execer>> DialExecutor(const Context& ctx,
                                                             const BaseURLArg& baseURL,
                                                             sv workspace) const = 0;
  virtual Result<platform::websocket::Conn> DialIDEStatus(const Context& ctx,
                                                          const BaseURLArg& baseURL,
                                                          sv workspace) const = 0;
  virtual Result<platform::websocket::Conn> DialResourceLoad(const Context& ctx,
                                                             sv workspace) const = 0;
  virtual Result<platform::websocket::Conn> DialWorkspaceBuildLog(const Context& ctx,
                                                                  sv workspace) const = 0;
  virtual Result<platform::websocket::Conn> DialWorkspaceStats(const Context& ctx,
                                                               sv workspace) const = 0;
  // The workspace's remote-exec socket.
  virtual Result<platform::websocket::Conn> DialWsep(const Context& ctx, const BaseURLArg& baseURL,
                                                     sv workspace) const = 0;
  virtual Error EditWorkspace(const Context& ctx, sv workspace,
                              const UpdateWorkspaceReq& req) const = 0;
  virtual Result<TavpackDownload> Tavpack(const Context& ctx) const = 0;
  // Reads the build log on a thread that lives until the stream fails or
  // ctx ends (or the follower is destroyed).
  virtual Result<std::unique_ptr<BuildLogFollower>> FollowWorkspaceBuildLog(const Context& ctx,
                                                                            sv workspace) const = 0;
  // The ICE server records as the deployment sent them.
  virtual Result<std::vector<platform::json::RawMessage>> ICEServers(const Context& ctx) const = 0;
  virtual Result<Image> ImageByID(const Context& ctx, sv id) const = 0;
  virtual Result<ImageTag> ImageTagByID(const Context& ctx, sv image, sv tag) const = 0;
  virtual Result<std::vector<ImageTag>> ImageTags(const Context& ctx, sv image) const = 0;
  virtual Result<Image> ImportImage(const Context& ctx, const ImportImageReq& req) const = 0;
  virtual Result<User> Me(const Context& ctx) const = 0;
  virtual Result<Organization> OrganizationByID(const Context& ctx, sv org) const = 0;
  virtual Result<std::vector<Image>> OrganizationImages(const Context& ctx, sv org) const = 0;
  virtual Result<std::vector<OrganizationUser>> OrganizationMembers(const Context& ctx,
                                                                    sv org) const = 0;
  virtual Result<std::vector<Organization>> Organizations(const Context& ctx) const = 0;
  virtual Result<TemplateVersion> ParseTemplate(const Context& ctx,
                                                const ParseTemplateRequest& req) const = 0;
  virtual Error PushActivity(const Context& ctx, sv source, sv workspace) const = 0;
  virtual Error PutDevURL(const Context& ctx, sv workspace, sv url,
                          const PutDevURLReq& req) const = 0;
  virtual Error PutSiteConfigAuth(const Context& ctx, const ConfigAuth& req) const = 0;
  virtual Error PutSiteConfigExtensionMarketplace(const Context& ctx,
                                                  const ConfigExtensionMarketplace& req) const = 0;
  virtual Error PutSiteConfigOAuth(const Context& ctx, const ConfigOAuth& req) const = 0;
  virtual Error RebuildWorkspace(const Context& ctx, sv workspace) const = 0;
  // The new key text.
  virtual Result<std::string> RegenerateAPIToken(const Context& ctx, sv user, sv token) const = 0;
  virtual Result<std::vector<Registry>> Registries(const Context& ctx, sv org) const = 0;
  virtual Result<Registry> RegistryByID(const Context& ctx, sv registry) const = 0;
  virtual Error RenameWorkspaceProvider(const Context& ctx, sv id, sv name) const = 0;
  virtual Result<legacy::SSHKey> SSHKey(const Context& ctx) const = 0;
  virtual Result<std::vector<Satellite>> Satellites(const Context& ctx) const = 0;
  virtual Result<SetPolicyTemplateResponse> SetPolicyTemplate(const Context& ctx, sv templateID,
                                                              const TemplateScope& scope,
                                                              bool dryRun) const = 0;
  virtual Result<ConfigAuth> SiteConfigAuth(const Context& ctx) const = 0;
  virtual Result<ConfigExtensionMarketplace> SiteConfigExtensionMarketplace(
      const Context& ctx) const = 0;
  virtual Result<ConfigOAuth> SiteConfigOAuth(const Context& ctx) const = 0;
  virtual Result<ConfigWorkspaces> SiteConfigWorkspaces(const Context& ctx) const = 0;
  virtual Result<bool> SiteSetupModeEnabled(const Context& ctx) const = 0;
  virtual Error StopWorkspace(const Context& ctx, sv workspace) const = 0;
  virtual std::string Token() const = 0;
  virtual Error UnCordonWorkspaceProvider(const Context& ctx, sv id) const = 0;
  virtual Error UpdateImage(const Context& ctx, sv image, const UpdateImageReq& req) const = 0;
  virtual Error UpdateImageTags(const Context& ctx, sv image) const = 0;
  virtual Error UpdateLastConnectionAt(const Context& ctx, sv workspace) const = 0;
  virtual Error UpdateOrganization(const Context& ctx, sv org,
                                   const UpdateOrganizationReq& req) const = 0;
  virtual Error UpdateRegistry(const Context& ctx, sv registry,
                               const UpdateRegistryReq& req) const = 0;
  virtual Error UpdateUXState(const Context& ctx, sv user,
                              const std::map<std::string, platform::json::Value>& state) const = 0;
  virtual Error UpdateUser(const Context& ctx, sv user, const UpdateUserReq& req) const = 0;
  // "me" is the caller; another text is matched byte for byte against the
  // e-mail addresses of all users (ErrNotFound when none has it).
  virtual Result<User> UserByEmail(const Context& ctx, sv email) const = 0;
  // The user with that identifier; "me" is the caller.
  virtual Result<User> UserByID(const Context& ctx, std::string_view id) const = 0;
  virtual Result<std::vector<Workspace>> UserWorkspacesByOrganization(const Context& ctx, sv user,
                                                                      sv org) const = 0;
  // The same list decoded onto the end of out, so that lists fetched one
  // organization after another are joined without a second copy of each; on
  // a failure out keeps just what it held.
  virtual Error AppendUserWorkspacesByOrganization(const Context& ctx, sv user, sv org,
                                                   std::vector<Workspace>& out) const;
  virtual Result<std::vector<User>> Users(const Context& ctx) const = 0;
  // Returns once the build log shows a "done" entry.
  virtual Error WaitForWorkspaceReady(const Context& ctx, sv workspace) const = 0;
  virtual Result<Workspace> WorkspaceByID(const Context& ctx, sv id) const = 0;
  virtual Result<GenericProvider> WorkspaceProviderByID(const Context& ctx, sv id) const = 0;
  virtual Result<legacy::WorkspaceProviders> WorkspaceProviders(const Context& ctx) const = 0;
  virtual Result<std::vector<Workspace>> Workspaces(const Context& ctx) const = 0;
  virtual Result<std::vector<Workspace>> WorkspacesByWorkspaceProvider(const Context& ctx,
                                                                       sv provider) const = 0;
};

}  // namespace jovix::legacy
