#include "pkg/jovixsdk/client/operations/client.h"

#include "pkg/jovixsdk/client/operations/operations.h"

namespace jovix::operations {

CallSite Client::site() const { return CallSite{transport_.get(), formats_, token_}; }

std::shared_ptr<ClientService> New(std::shared_ptr<Transport> transport, Formats formats,
                                   std::string token) {
  return std::make_shared<Client>(std::move(transport), formats, std::move(token));
}

Result<ActivateUserOK> Client::ActivateUser(CallContext ctx, const ActivateUserParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<ActivateUserOK, ActivateUserReader>(site(), kActivateUser, std::move(ctx), params,
                                                  opts);
}

Result<ActiveUsersOK> Client::ActiveUsers(CallContext ctx, const ActiveUsersParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<ActiveUsersOK, ActiveUsersReader>(site(), kActiveUsers, std::move(ctx), params, opts);
}

Result<AddOrgMemberCreated> Client::AddOrgMember(CallContext ctx, const AddOrgMemberParams* params,
                                                 const std::vector<ClientOption>& opts) {
  return Call<AddOrgMemberCreated, AddOrgMemberReader>(site(), kAddOrgMember, std::move(ctx),
                                                       params, opts);
}

Result<CreateOrgCreated> Client::CreateOrg(CallContext ctx, const CreateOrgParams* params,
                                           const std::vector<ClientOption>& opts) {
  return Call<CreateOrgCreated, CreateOrgReader>(site(), kCreateOrg, std::move(ctx), params, opts);
}

Result<CreateRegistryCreated> Client::CreateRegistry(CallContext ctx,
                                                     const CreateRegistryParams* params,
                                                     const std::vector<ClientOption>& opts) {
  return Call<CreateRegistryCreated, CreateRegistryReader>(site(), kCreateRegistry, std::move(ctx),
                                                           params, opts);
}

Result<CreateSatelliteCreated> Client::CreateSatellite(CallContext ctx,
                                                       const CreateSatelliteParams* params,
                                                       const std::vector<ClientOption>& opts) {
  return Call<CreateSatelliteCreated, CreateSatelliteReader>(site(), kCreateSatellite,
                                                             std::move(ctx), params, opts);
}

Result<CreateUserCreated> Client::CreateUser(CallContext ctx, const CreateUserParams* params,
                                             const std::vector<ClientOption>& opts) {
  return Call<CreateUserCreated, CreateUserReader>(site(), kCreateUser, std::move(ctx), params,
                                                   opts);
}

Result<CreateWorkspaceCreated> Client::CreateWorkspace(CallContext ctx,
                                                       const CreateWorkspaceParams* params,
                                                       const std::vector<ClientOption>& opts) {
  return Call<CreateWorkspaceCreated, CreateWorkspaceReader>(site(), kCreateWorkspace,
                                                             std::move(ctx), params, opts);
}

Result<CreateWorkspaceDevurlOK> Client::CreateWorkspaceDevurl(
    CallContext ctx, const CreateWorkspaceDevurlParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<CreateWorkspaceDevurlOK, CreateWorkspaceDevurlReader>(site(), kCreateWorkspaceDevurl,
                                                                    std::move(ctx), params, opts);
}

Result<CreateWorkspaceProviderCreated> Client::CreateWorkspaceProvider(
    CallContext ctx, const CreateWorkspaceProviderParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<CreateWorkspaceProviderCreated, CreateWorkspaceProviderReader>(
      site(), kCreateWorkspaceProvider, std::move(ctx), params, opts);
}

Result<DeleteAPIKeyOK> Client::DeleteAPIKey(CallContext ctx, const DeleteAPIKeyParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<DeleteAPIKeyOK, DeleteAPIKeyReader>(site(), kDeleteAPIKey, std::move(ctx), params,
                                                  opts);
}

Result<DeleteImageOK> Client::DeleteImage(CallContext ctx, const DeleteImageParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<DeleteImageOK, DeleteImageReader>(site(), kDeleteImage, std::move(ctx), params, opts);
}

Result<DeleteImageTagOK> Client::DeleteImageTag(CallContext ctx, const DeleteImageTagParams* params,
                                                const std::vector<ClientOption>& opts) {
  return Call<DeleteImageTagOK, DeleteImageTagReader>(site(), kDeleteImageTag, std::move(ctx),
                                                      params, opts);
}

Result<DeleteOrgOK> Client::DeleteOrg(CallContext ctx, const DeleteOrgParams* params,
                                      const std::vector<ClientOption>& opts) {
  return Call<DeleteOrgOK, DeleteOrgReader>(site(), kDeleteOrg, std::move(ctx), params, opts);
}

Result<DeleteOrgMemberOK> Client::DeleteOrgMember(CallContext ctx,
                                                  const DeleteOrgMemberParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<DeleteOrgMemberOK, DeleteOrgMemberReader>(site(), kDeleteOrgMember, std::move(ctx),
                                                        params, opts);
}

Result<DeleteRegistryOK> Client::DeleteRegistry(CallContext ctx, const DeleteRegistryParams* params,
                                                const std::vector<ClientOption>& opts) {
  return Call<DeleteRegistryOK, DeleteRegistryReader>(site(), kDeleteRegistry, std::move(ctx),
                                                      params, opts);
}

Result<DeleteTLSCertsOK> Client::DeleteTLSCerts(CallContext ctx, const DeleteTLSCertsParams* params,
                                                const std::vector<ClientOption>& opts) {
  return Call<DeleteTLSCertsOK, DeleteTLSCertsReader>(site(), kDeleteTLSCerts, std::move(ctx),
                                                      params, opts);
}

Result<DeleteUserOK> Client::DeleteUser(CallContext ctx, const DeleteUserParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<DeleteUserOK, DeleteUserReader>(site(), kDeleteUser, std::move(ctx), params, opts);
}

Result<DeleteUserAvatarOK> Client::DeleteUserAvatar(CallContext ctx,
                                                    const DeleteUserAvatarParams* params,
                                                    const std::vector<ClientOption>& opts) {
  return Call<DeleteUserAvatarOK, DeleteUserAvatarReader>(site(), kDeleteUserAvatar, std::move(ctx),
                                                          params, opts);
}

Result<DeleteWorkspaceOK> Client::DeleteWorkspace(CallContext ctx,
                                                  const DeleteWorkspaceParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<DeleteWorkspaceOK, DeleteWorkspaceReader>(site(), kDeleteWorkspace, std::move(ctx),
                                                        params, opts);
}

Result<DeleteWorkspaceDevurlOK> Client::DeleteWorkspaceDevurl(
    CallContext ctx, const DeleteWorkspaceDevurlParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<DeleteWorkspaceDevurlOK, DeleteWorkspaceDevurlReader>(site(), kDeleteWorkspaceDevurl,
                                                                    std::move(ctx), params, opts);
}

Result<DeleteWorkspaceProviderOK> Client::DeleteWorkspaceProvider(
    CallContext ctx, const DeleteWorkspaceProviderParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<DeleteWorkspaceProviderOK, DeleteWorkspaceProviderReader>(
      site(), kDeleteWorkspaceProvider, std::move(ctx), params, opts);
}

Result<DeleteWorkspaceProviderIconOK> Client::DeleteWorkspaceProviderIcon(
    CallContext ctx, const DeleteWorkspaceProviderIconParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<DeleteWorkspaceProviderIconOK, DeleteWorkspaceProviderIconReader>(
      site(), kDeleteWorkspaceProviderIcon, std::move(ctx), params, opts);
}

Result<GenerateApplicationAPIKeyCreated> Client::GenerateApplicationAPIKey(
    CallContext ctx, const GenerateApplicationAPIKeyParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GenerateApplicationAPIKeyCreated, GenerateApplicationAPIKeyReader>(
      site(), kGenerateApplicationAPIKey, std::move(ctx), params, opts);
}

Result<GenerateLetsEncryptCertCreated> Client::GenerateLetsEncryptCert(
    CallContext ctx, const GenerateLetsEncryptCertParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GenerateLetsEncryptCertCreated, GenerateLetsEncryptCertReader>(
      site(), kGenerateLetsEncryptCert, std::move(ctx), params, opts);
}

Result<GetAPIKeysOK> Client::GetAPIKeys(CallContext ctx, const GetAPIKeysParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<GetAPIKeysOK, GetAPIKeysReader>(site(), kGetAPIKeys, std::move(ctx), params, opts);
}

Result<GetAuditOK> Client::GetAudit(CallContext ctx, const GetAuditParams* params,
                                    const std::vector<ClientOption>& opts) {
  return Call<GetAuditOK, GetAuditReader>(site(), kGetAudit, std::move(ctx), params, opts);
}

Result<GetAuditCountOK> Client::GetAuditCount(CallContext ctx, const GetAuditCountParams* params,
                                              const std::vector<ClientOption>& opts) {
  return Call<GetAuditCountOK, GetAuditCountReader>(site(), kGetAuditCount, std::move(ctx), params,
                                                    opts);
}

Result<GetChangelogOK> Client::GetChangelog(CallContext ctx, const GetChangelogParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetChangelogOK, GetChangelogReader>(site(), kGetChangelog, std::move(ctx), params,
                                                  opts);
}

Result<GetConfigAppearanceOK> Client::GetConfigAppearance(CallContext ctx,
                                                          const GetConfigAppearanceParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<GetConfigAppearanceOK, GetConfigAppearanceReader>(site(), kGetConfigAppearance,
                                                                std::move(ctx), params, opts);
}

Result<GetConfigSSHOK> Client::GetConfigSSH(CallContext ctx, const GetConfigSSHParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetConfigSSHOK, GetConfigSSHReader>(site(), kGetConfigSSH, std::move(ctx), params,
                                                  opts);
}

Result<GetConfigTLSOK> Client::GetConfigTLS(CallContext ctx, const GetConfigTLSParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetConfigTLSOK, GetConfigTLSReader>(site(), kGetConfigTLS, std::move(ctx), params,
                                                  opts);
}

Result<GetConfigWorkspaceOK> Client::GetConfigWorkspace(CallContext ctx,
                                                        const GetConfigWorkspaceParams* params,
                                                        const std::vector<ClientOption>& opts) {
  return Call<GetConfigWorkspaceOK, GetConfigWorkspaceReader>(site(), kGetConfigWorkspace,
                                                              std::move(ctx), params, opts);
}

Result<GetDevurlHostOK> Client::GetDevurlHost(CallContext ctx, const GetDevurlHostParams* params,
                                              const std::vector<ClientOption>& opts) {
  return Call<GetDevurlHostOK, GetDevurlHostReader>(site(), kGetDevurlHost, std::move(ctx), params,
                                                    opts);
}

Result<GetFeatureFlagsOK> Client::GetFeatureFlags(CallContext ctx,
                                                  const GetFeatureFlagsParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<GetFeatureFlagsOK, GetFeatureFlagsReader>(site(), kGetFeatureFlags, std::move(ctx),
                                                        params, opts);
}

Result<GetIceConfigOK> Client::GetIceConfig(CallContext ctx, const GetIceConfigParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetIceConfigOK, GetIceConfigReader>(site(), kGetIceConfig, std::move(ctx), params,
                                                  opts);
}

Result<GetImageOK> Client::GetImage(CallContext ctx, const GetImageParams* params,
                                    const std::vector<ClientOption>& opts) {
  return Call<GetImageOK, GetImageReader>(site(), kGetImage, std::move(ctx), params, opts);
}

Result<GetImageRegistryTagsOK> Client::GetImageRegistryTags(
    CallContext ctx, const GetImageRegistryTagsParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GetImageRegistryTagsOK, GetImageRegistryTagsReader>(site(), kGetImageRegistryTags,
                                                                  std::move(ctx), params, opts);
}

Result<GetImageTagOK> Client::GetImageTag(CallContext ctx, const GetImageTagParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<GetImageTagOK, GetImageTagReader>(site(), kGetImageTag, std::move(ctx), params, opts);
}

Result<GetImageTagsOK> Client::GetImageTags(CallContext ctx, const GetImageTagsParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetImageTagsOK, GetImageTagsReader>(site(), kGetImageTags, std::move(ctx), params,
                                                  opts);
}

Result<GetImageWorkspacesOK> Client::GetImageWorkspaces(CallContext ctx,
                                                        const GetImageWorkspacesParams* params,
                                                        const std::vector<ClientOption>& opts) {
  return Call<GetImageWorkspacesOK, GetImageWorkspacesReader>(site(), kGetImageWorkspaces,
                                                              std::move(ctx), params, opts);
}

Result<GetOrgOK> Client::GetOrg(CallContext ctx, const GetOrgParams* params,
                                const std::vector<ClientOption>& opts) {
  return Call<GetOrgOK, GetOrgReader>(site(), kGetOrg, std::move(ctx), params, opts);
}

Result<GetOrgMemberOK> Client::GetOrgMember(CallContext ctx, const GetOrgMemberParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetOrgMemberOK, GetOrgMemberReader>(site(), kGetOrgMember, std::move(ctx), params,
                                                  opts);
}

Result<GetRegistryOK> Client::GetRegistry(CallContext ctx, const GetRegistryParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<GetRegistryOK, GetRegistryReader>(site(), kGetRegistry, std::move(ctx), params, opts);
}

Result<GetResourcePoolOK> Client::GetResourcePool(CallContext ctx,
                                                  const GetResourcePoolParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<GetResourcePoolOK, GetResourcePoolReader>(site(), kGetResourcePool, std::move(ctx),
                                                        params, opts);
}

Result<GetTLSCertsOK> Client::GetTLSCerts(CallContext ctx, const GetTLSCertsParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<GetTLSCertsOK, GetTLSCertsReader>(site(), kGetTLSCerts, std::move(ctx), params, opts);
}

Result<GetUserOK> Client::GetUser(CallContext ctx, const GetUserParams* params,
                                  const std::vector<ClientOption>& opts) {
  return Call<GetUserOK, GetUserReader>(site(), kGetUser, std::move(ctx), params, opts);
}

Result<GetUserFeatureFlagsOK> Client::GetUserFeatureFlags(CallContext ctx,
                                                          const GetUserFeatureFlagsParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<GetUserFeatureFlagsOK, GetUserFeatureFlagsReader>(site(), kGetUserFeatureFlags,
                                                                std::move(ctx), params, opts);
}

Result<GetUserOidcAccessTokenOK> Client::GetUserOidcAccessToken(
    CallContext ctx, const GetUserOidcAccessTokenParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GetUserOidcAccessTokenOK, GetUserOidcAccessTokenReader>(
      site(), kGetUserOidcAccessToken, std::move(ctx), params, opts);
}

Result<GetUserSshkeyOK> Client::GetUserSshkey(CallContext ctx, const GetUserSshkeyParams* params,
                                              const std::vector<ClientOption>& opts) {
  return Call<GetUserSshkeyOK, GetUserSshkeyReader>(site(), kGetUserSshkey, std::move(ctx), params,
                                                    opts);
}

Result<GetVersionOK> Client::GetVersion(CallContext ctx, const GetVersionParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<GetVersionOK, GetVersionReader>(site(), kGetVersion, std::move(ctx), params, opts);
}

Result<GetWorkspaceOK> Client::GetWorkspace(CallContext ctx, const GetWorkspaceParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceOK, GetWorkspaceReader>(site(), kGetWorkspace, std::move(ctx), params,
                                                  opts);
}

Result<GetWorkspaceDevurlStatusOK> Client::GetWorkspaceDevurlStatus(
    CallContext ctx, const GetWorkspaceDevurlStatusParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceDevurlStatusOK, GetWorkspaceDevurlStatusReader>(
      site(), kGetWorkspaceDevurlStatus, std::move(ctx), params, opts);
}

Result<GetWorkspaceDevurlsOK> Client::GetWorkspaceDevurls(CallContext ctx,
                                                          const GetWorkspaceDevurlsParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceDevurlsOK, GetWorkspaceDevurlsReader>(site(), kGetWorkspaceDevurls,
                                                                std::move(ctx), params, opts);
}

Result<GetWorkspaceLimitsOK> Client::GetWorkspaceLimits(CallContext ctx,
                                                        const GetWorkspaceLimitsParams* params,
                                                        const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceLimitsOK, GetWorkspaceLimitsReader>(site(), kGetWorkspaceLimits,
                                                              std::move(ctx), params, opts);
}

Result<GetWorkspaceProviderOK> Client::GetWorkspaceProvider(
    CallContext ctx, const GetWorkspaceProviderParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceProviderOK, GetWorkspaceProviderReader>(site(), kGetWorkspaceProvider,
                                                                  std::move(ctx), params, opts);
}

Result<GetWorkspaceProviderInstanceTypesOK> Client::GetWorkspaceProviderInstanceTypes(
    CallContext ctx, const GetWorkspaceProviderInstanceTypesParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceProviderInstanceTypesOK, GetWorkspaceProviderInstanceTypesReader>(
      site(), kGetWorkspaceProviderInstanceTypes, std::move(ctx), params, opts);
}

Result<GetWorkspacesOK> Client::GetWorkspaces(CallContext ctx, const GetWorkspacesParams* params,
                                              const std::vector<ClientOption>& opts) {
  return Call<GetWorkspacesOK, GetWorkspacesReader>(site(), kGetWorkspaces, std::move(ctx), params,
                                                    opts);
}

Result<ImportImageTagOK> Client::ImportImageTag(CallContext ctx, const ImportImageTagParams* params,
                                                const std::vector<ClientOption>& opts) {
  return Call<ImportImageTagOK, ImportImageTagReader>(site(), kImportImageTag, std::move(ctx),
                                                      params, opts);
}

Result<ImportOrgImageCreated> Client::ImportOrgImage(CallContext ctx,
                                                     const ImportOrgImageParams* params,
                                                     const std::vector<ClientOption>& opts) {
  return Call<ImportOrgImageCreated, ImportOrgImageReader>(site(), kImportOrgImage, std::move(ctx),
                                                           params, opts);
}

Result<ListAPIKeysOK> Client::ListAPIKeys(CallContext ctx, const ListAPIKeysParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<ListAPIKeysOK, ListAPIKeysReader>(site(), kListAPIKeys, std::move(ctx), params, opts);
}

Result<ListAllDNSProvidersOK> Client::ListAllDNSProviders(CallContext ctx,
                                                          const ListAllDNSProvidersParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<ListAllDNSProvidersOK, ListAllDNSProvidersReader>(site(), kListAllDNSProviders,
                                                                std::move(ctx), params, opts);
}

Result<ListAllOrgImagesOK> Client::ListAllOrgImages(CallContext ctx,
                                                    const ListAllOrgImagesParams* params,
                                                    const std::vector<ClientOption>& opts) {
  return Call<ListAllOrgImagesOK, ListAllOrgImagesReader>(site(), kListAllOrgImages, std::move(ctx),
                                                          params, opts);
}

Result<ListChangelogVersionsOK> Client::ListChangelogVersions(
    CallContext ctx, const ListChangelogVersionsParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<ListChangelogVersionsOK, ListChangelogVersionsReader>(site(), kListChangelogVersions,
                                                                    std::move(ctx), params, opts);
}

Result<ListGenericAppsOK> Client::ListGenericApps(CallContext ctx,
                                                  const ListGenericAppsParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<ListGenericAppsOK, ListGenericAppsReader>(site(), kListGenericApps, std::move(ctx),
                                                        params, opts);
}

Result<ListOrgRegistriesOK> Client::ListOrgRegistries(CallContext ctx,
                                                      const ListOrgRegistriesParams* params,
                                                      const std::vector<ClientOption>& opts) {
  return Call<ListOrgRegistriesOK, ListOrgRegistriesReader>(site(), kListOrgRegistries,
                                                            std::move(ctx), params, opts);
}

Result<ListOrgUsersOK> Client::ListOrgUsers(CallContext ctx, const ListOrgUsersParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<ListOrgUsersOK, ListOrgUsersReader>(site(), kListOrgUsers, std::move(ctx), params,
                                                  opts);
}

Result<ListOrgsOK> Client::ListOrgs(CallContext ctx, const ListOrgsParams* params,
                                    const std::vector<ClientOption>& opts) {
  return Call<ListOrgsOK, ListOrgsReader>(site(), kListOrgs, std::move(ctx), params, opts);
}

Result<ListUsersOK> Client::ListUsers(CallContext ctx, const ListUsersParams* params,
                                      const std::vector<ClientOption>& opts) {
  return Call<ListUsersOK, ListUsersReader>(site(), kListUsers, std::move(ctx), params, opts);
}

Result<ListWorkspaceDevurlStatusOK> Client::ListWorkspaceDevurlStatus(
    CallContext ctx, const ListWorkspaceDevurlStatusParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<ListWorkspaceDevurlStatusOK, ListWorkspaceDevurlStatusReader>(
      site(), kListWorkspaceDevurlStatus, std::move(ctx), params, opts);
}

Result<ListWorkspaceProvidersOK> Client::ListWorkspaceProviders(
    CallContext ctx, const ListWorkspaceProvidersParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<ListWorkspaceProvidersOK, ListWorkspaceProvidersReader>(
      site(), kListWorkspaceProviders, std::move(ctx), params, opts);
}

Result<ParseTemplateOK> Client::ParseTemplate(CallContext ctx, const ParseTemplateParams* params,
                                              const std::vector<ClientOption>& opts) {
  return Call<ParseTemplateOK, ParseTemplateReader>(site(), kParseTemplate, std::move(ctx), params,
                                                    opts);
}

Result<PatchImageOK> Client::PatchImage(CallContext ctx, const PatchImageParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<PatchImageOK, PatchImageReader>(site(), kPatchImage, std::move(ctx), params, opts);
}

Result<PostAmplitudeEventsOK> Client::PostAmplitudeEvents(CallContext ctx,
                                                          const PostAmplitudeEventsParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<PostAmplitudeEventsOK, PostAmplitudeEventsReader>(site(), kPostAmplitudeEvents,
                                                                std::move(ctx), params, opts);
}

Result<PutFeatureFlagsOK> Client::PutFeatureFlags(CallContext ctx,
                                                  const PutFeatureFlagsParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<PutFeatureFlagsOK, PutFeatureFlagsReader>(site(), kPutFeatureFlags, std::move(ctx),
                                                        params, opts);
}

Result<RefreshImageTagOK> Client::RefreshImageTag(CallContext ctx,
                                                  const RefreshImageTagParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<RefreshImageTagOK, RefreshImageTagReader>(site(), kRefreshImageTag, std::move(ctx),
                                                        params, opts);
}

Result<RegenAPIKeyOK> Client::RegenAPIKey(CallContext ctx, const RegenAPIKeyParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<RegenAPIKeyOK, RegenAPIKeyReader>(site(), kRegenAPIKey, std::move(ctx), params, opts);
}

Result<RegenUserSshkeyOK> Client::RegenUserSshkey(CallContext ctx,
                                                  const RegenUserSshkeyParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<RegenUserSshkeyOK, RegenUserSshkeyReader>(site(), kRegenUserSshkey, std::move(ctx),
                                                        params, opts);
}

Result<SatelliteProxyPreflightOK> Client::SatelliteProxyPreflight(
    CallContext ctx, const SatelliteProxyPreflightParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<SatelliteProxyPreflightOK, SatelliteProxyPreflightReader>(
      site(), kSatelliteProxyPreflight, std::move(ctx), params, opts);
}

Result<SetConfigAppearanceOK> Client::SetConfigAppearance(CallContext ctx,
                                                          const SetConfigAppearanceParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<SetConfigAppearanceOK, SetConfigAppearanceReader>(site(), kSetConfigAppearance,
                                                                std::move(ctx), params, opts);
}

Result<SetConfigSSHOK> Client::SetConfigSSH(CallContext ctx, const SetConfigSSHParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<SetConfigSSHOK, SetConfigSSHReader>(site(), kSetConfigSSH, std::move(ctx), params,
                                                  opts);
}

Result<SetConfigTLSOK> Client::SetConfigTLS(CallContext ctx, const SetConfigTLSParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<SetConfigTLSOK, SetConfigTLSReader>(site(), kSetConfigTLS, std::move(ctx), params,
                                                  opts);
}

Result<SetConfigWorkspacesOK> Client::SetConfigWorkspaces(CallContext ctx,
                                                          const SetConfigWorkspacesParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<SetConfigWorkspacesOK, SetConfigWorkspacesReader>(site(), kSetConfigWorkspaces,
                                                                std::move(ctx), params, opts);
}

Result<SetIceConfigOK> Client::SetIceConfig(CallContext ctx, const SetIceConfigParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<SetIceConfigOK, SetIceConfigReader>(site(), kSetIceConfig, std::move(ctx), params,
                                                  opts);
}

Result<SetUserFeatureFlagsOK> Client::SetUserFeatureFlags(CallContext ctx,
                                                          const SetUserFeatureFlagsParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<SetUserFeatureFlagsOK, SetUserFeatureFlagsReader>(site(), kSetUserFeatureFlags,
                                                                std::move(ctx), params, opts);
}

Result<SignOutOK> Client::SignOut(CallContext ctx, const SignOutParams* params,
                                  const std::vector<ClientOption>& opts) {
  return Call<SignOutOK, SignOutReader>(site(), kSignOut, std::move(ctx), params, opts);
}

Result<StopWorkspaceResult> Client::StopWorkspace(CallContext ctx,
                                                  const StopWorkspaceParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<StopWorkspaceResult, StopWorkspaceReader>(site(), kStopWorkspace, std::move(ctx),
                                                        params, opts);
}

Result<UpdateOrgOK> Client::UpdateOrg(CallContext ctx, const UpdateOrgParams* params,
                                      const std::vector<ClientOption>& opts) {
  return Call<UpdateOrgOK, UpdateOrgReader>(site(), kUpdateOrg, std::move(ctx), params, opts);
}

Result<UpdateOrgMemberOK> Client::UpdateOrgMember(CallContext ctx,
                                                  const UpdateOrgMemberParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<UpdateOrgMemberOK, UpdateOrgMemberReader>(site(), kUpdateOrgMember, std::move(ctx),
                                                        params, opts);
}

Result<UpdateRegistryOK> Client::UpdateRegistry(CallContext ctx, const UpdateRegistryParams* params,
                                                const std::vector<ClientOption>& opts) {
  return Call<UpdateRegistryOK, UpdateRegistryReader>(site(), kUpdateRegistry, std::move(ctx),
                                                      params, opts);
}

Result<UpdateUserOK> Client::UpdateUser(CallContext ctx, const UpdateUserParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<UpdateUserOK, UpdateUserReader>(site(), kUpdateUser, std::move(ctx), params, opts);
}

Result<UpdateUserAvatarOK> Client::UpdateUserAvatar(CallContext ctx,
                                                    const UpdateUserAvatarParams* params,
                                                    const std::vector<ClientOption>& opts) {
  return Call<UpdateUserAvatarOK, UpdateUserAvatarReader>(site(), kUpdateUserAvatar, std::move(ctx),
                                                          params, opts);
}

Result<UpdateWorkspaceOK> Client::UpdateWorkspace(CallContext ctx,
                                                  const UpdateWorkspaceParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<UpdateWorkspaceOK, UpdateWorkspaceReader>(site(), kUpdateWorkspace, std::move(ctx),
                                                        params, opts);
}

Result<UpdateWorkspaceDevurlOK> Client::UpdateWorkspaceDevurl(
    CallContext ctx, const UpdateWorkspaceDevurlParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<UpdateWorkspaceDevurlOK, UpdateWorkspaceDevurlReader>(site(), kUpdateWorkspaceDevurl,
                                                                    std::move(ctx), params, opts);
}

Result<UpdateWorkspaceProviderOK> Client::UpdateWorkspaceProvider(
    CallContext ctx, const UpdateWorkspaceProviderParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<UpdateWorkspaceProviderOK, UpdateWorkspaceProviderReader>(
      site(), kUpdateWorkspaceProvider, std::move(ctx), params, opts);
}

Result<UpdateWorkspaceProviderIconOK> Client::UpdateWorkspaceProviderIcon(
    CallContext ctx, const UpdateWorkspaceProviderIconParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<UpdateWorkspaceProviderIconOK, UpdateWorkspaceProviderIconReader>(
      site(), kUpdateWorkspaceProviderIcon, std::move(ctx), params, opts);
}

Result<UploadTLSCertCreated> Client::UploadTLSCert(CallContext ctx,
                                                   const UploadTLSCertParams* params,
                                                   const std::vector<ClientOption>& opts) {
  return Call<UploadTLSCertCreated, UploadTLSCertReader>(site(), kUploadTLSCert, std::move(ctx),
                                                         params, opts);
}

}  // namespace jovix::operations
