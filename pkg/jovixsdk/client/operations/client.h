// The typed client of the deployment's API: a transport, the string-format
// registry and the session token, behind the ClientService interface with
// one slot per operation.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/runtime.h"

namespace jovix::operations {

// Abstract interface to the API, so that callers can depend on it and be given another
// implementation, for instance a fake in a test. The slots share one shape: a context by value, an
// optional parameter record by pointer, a list of options, and a Result of the operation's own
// success type. They are sorted by name in byte order, where capitals come before small letters.
// Adding a pure virtual slot breaks every concrete implementer until it overrides the slot, and
// shifts the virtual table, so dependent code has to be rebuilt.
class ClientService {
 public:
  // Virtual so that deleting an implementation through a ClientService pointer also runs the
  // derived destructor, which for Client releases the transport reference and the token string.
  virtual ~ClientService() = default;

  // The default arguments are chosen by the static type of the object, not by the override that
  // runs. A call through ClientService uses the defaults written here, and a call through Client
  // uses those written there, so the two sets must stay equal. The same holds for the slots below.
  virtual Result<ActivateUserOK> ActivateUser(CallContext ctx,
                                              const ActivateUserParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  // One letter apart from ActivateUser. The parameter types differ, so passing the wrong record
  // does not compile, but a call that leaves params at its default is told apart only by the
  // method name and the result type.
  virtual Result<ActiveUsersOK> ActiveUsers(CallContext ctx,
                                            const ActiveUsersParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) = 0;
  // The success type is a Created type although the name does not begin with Create. Take the type
  // from the declaration and do not derive it from the verb.
  virtual Result<AddOrgMemberCreated> AddOrgMember(CallContext ctx,
                                                   const AddOrgMemberParams* params = nullptr,
                                                   const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<CreateOrgCreated> CreateOrg(CallContext ctx,
                                             const CreateOrgParams* params = nullptr,
                                             const std::vector<ClientOption>& opts = {}) = 0;
  // The record is taken by pointer, so this header needs no more than a declaration of its type. A
  // caller that fills a record must include the header that defines it, as api_keys.h does for
  // DeleteAPIKeyParams.
  virtual Result<CreateRegistryCreated> CreateRegistry(
      CallContext ctx, const CreateRegistryParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<CreateSatelliteCreated> CreateSatellite(
      CallContext ctx, const CreateSatelliteParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<CreateUserCreated> CreateUser(CallContext ctx,
                                               const CreateUserParams* params = nullptr,
                                               const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<CreateWorkspaceCreated> CreateWorkspace(
      CallContext ctx, const CreateWorkspaceParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // The exception among the Create slots: its success type ends in OK, while those for
  // organisations, registries, satellites, users, workspaces and workspace providers end in
  // Created.
  virtual Result<CreateWorkspaceDevurlOK> CreateWorkspaceDevurl(
      CallContext ctx, const CreateWorkspaceDevurlParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<CreateWorkspaceProviderCreated> CreateWorkspaceProvider(
      CallContext ctx, const CreateWorkspaceProviderParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // Needs both halves of the key's address, UserID and ID. The default of nullptr compiles here
  // too, as it does for operations without fields, so the compiler does not remind a caller who
  // forgets the record.
  virtual Result<DeleteAPIKeyOK> DeleteAPIKey(CallContext ctx,
                                              const DeleteAPIKeyParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<DeleteImageOK> DeleteImage(CallContext ctx,
                                            const DeleteImageParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) = 0;
  // Separate from DeleteImage, with its own record and result type; the two are not overloads, so
  // neither can be picked by accident through argument conversion.
  virtual Result<DeleteImageTagOK> DeleteImageTag(CallContext ctx,
                                                  const DeleteImageTagParams* params = nullptr,
                                                  const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<DeleteOrgOK> DeleteOrg(CallContext ctx, const DeleteOrgParams* params = nullptr,
                                        const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<DeleteOrgMemberOK> DeleteOrgMember(CallContext ctx,
                                                    const DeleteOrgMemberParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<DeleteRegistryOK> DeleteRegistry(CallContext ctx,
                                                  const DeleteRegistryParams* params = nullptr,
                                                  const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<DeleteTLSCertsOK> DeleteTLSCerts(CallContext ctx,
                                                  const DeleteTLSCertsParams* params = nullptr,
                                                  const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<DeleteUserOK> DeleteUser(CallContext ctx, const DeleteUserParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) = 0;
  // Identifies the user by the ID field alone and sends DELETE to the path that UpdateUserAvatar
  // writes with PUT. The interface has no slot for reading an avatar back.
  virtual Result<DeleteUserAvatarOK> DeleteUserAvatar(
      CallContext ctx, const DeleteUserAvatarParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<DeleteWorkspaceOK> DeleteWorkspace(CallContext ctx,
                                                    const DeleteWorkspaceParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<DeleteWorkspaceDevurlOK> DeleteWorkspaceDevurl(
      CallContext ctx, const DeleteWorkspaceDevurlParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<DeleteWorkspaceProviderOK> DeleteWorkspaceProvider(
      CallContext ctx, const DeleteWorkspaceProviderParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // Paired with UpdateWorkspaceProviderIcon. As with avatars, there is a slot to update and one to
  // delete, but none to fetch the icon by itself.
  virtual Result<DeleteWorkspaceProviderIconOK> DeleteWorkspaceProviderIcon(
      CallContext ctx, const DeleteWorkspaceProviderIconParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // Posts to the same path that ListAPIKeys reads, /v0/api-keys/{user_id}, so the user is part of
  // the address while the details of the key go in the optional Request body.
  virtual Result<GenerateApplicationAPIKeyCreated> GenerateApplicationAPIKey(
      CallContext ctx, const GenerateApplicationAPIKeyParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // Like UploadTLSCert, this returns a Created type and has a singular name, whereas GetTLSCerts
  // and DeleteTLSCerts are plural and return OK types.
  virtual Result<GenerateLetsEncryptCertCreated> GenerateLetsEncryptCert(
      CallContext ctx, const GenerateLetsEncryptCertParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // Despite the plural, the record holds an ID as well as a UserID. With "u1" and "k7" it reads
  // /v0/api-keys/u1/k7, the address of one key; use ListAPIKeys to query by user alone.
  virtual Result<GetAPIKeysOK> GetAPIKeys(CallContext ctx, const GetAPIKeysParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetAuditOK> GetAudit(CallContext ctx, const GetAuditParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) = 0;
  // Has a record type of its own, so a GetAuditParams filled for GetAudit cannot be reused here; a
  // caller that wants both has to fill two records.
  virtual Result<GetAuditCountOK> GetAuditCount(CallContext ctx,
                                                const GetAuditCountParams* params = nullptr,
                                                const std::vector<ClientOption>& opts = {}) = 0;
  // Version is a plain string sent as the query parameter version, not a path segment. Being no
  // std::optional, it has no separate state for "not set": a record whose Version was never
  // assigned holds an empty string.
  virtual Result<GetChangelogOK> GetChangelog(CallContext ctx,
                                              const GetChangelogParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetConfigAppearanceOK> GetConfigAppearance(
      CallContext ctx, const GetConfigAppearanceParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetConfigSSHOK> GetConfigSSH(CallContext ctx,
                                              const GetConfigSSHParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetConfigTLSOK> GetConfigTLS(CallContext ctx,
                                              const GetConfigTLSParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  // Singular here, plural in its counterpart SetConfigWorkspaces. The names of the record and
  // result types follow the same split, so a search for one spelling misses the other half of the
  // pair.
  virtual Result<GetConfigWorkspaceOK> GetConfigWorkspace(
      CallContext ctx, const GetConfigWorkspaceParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // GetDevurlHostParams has no fields and its Describe() returns an empty list, so a caller has
  // nothing to fill in and can leave params at the default.
  virtual Result<GetDevurlHostOK> GetDevurlHost(CallContext ctx,
                                                const GetDevurlHostParams* params = nullptr,
                                                const std::vector<ClientOption>& opts = {}) = 0;
  // The writing counterpart is PutFeatureFlags, not a Set slot. The per-user pair is named
  // differently: GetUserFeatureFlags and SetUserFeatureFlags.
  virtual Result<GetFeatureFlagsOK> GetFeatureFlags(CallContext ctx,
                                                    const GetFeatureFlagsParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetIceConfigOK> GetIceConfig(CallContext ctx,
                                              const GetIceConfigParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetImageOK> GetImage(CallContext ctx, const GetImageParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) = 0;
  // One of three tag lookups with similar names, next to GetImageTag and GetImageTags. None of
  // them share a record or a result type, so switching from one to another means changing the
  // params and the handling of the result as well.
  virtual Result<GetImageRegistryTagsOK> GetImageRegistryTags(
      CallContext ctx, const GetImageRegistryTagsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetImageTagOK> GetImageTag(CallContext ctx,
                                            const GetImageTagParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) = 0;
  // Differs from GetImageTag by the final letter only. The distinct result types catch a mix-up
  // when the result is stored in a named type, but not at once when it is stored with auto.
  virtual Result<GetImageTagsOK> GetImageTags(CallContext ctx,
                                              const GetImageTagsParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetImageWorkspacesOK> GetImageWorkspaces(
      CallContext ctx, const GetImageWorkspacesParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetOrgOK> GetOrg(CallContext ctx, const GetOrgParams* params = nullptr,
                                  const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetOrgMemberOK> GetOrgMember(CallContext ctx,
                                              const GetOrgMemberParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetRegistryOK> GetRegistry(CallContext ctx,
                                            const GetRegistryParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetResourcePoolOK> GetResourcePool(CallContext ctx,
                                                    const GetResourcePoolParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetTLSCertsOK> GetTLSCerts(CallContext ctx,
                                            const GetTLSCertsParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetUserOK> GetUser(CallContext ctx, const GetUserParams* params = nullptr,
                                    const std::vector<ClientOption>& opts = {}) = 0;
  // Kept apart from GetFeatureFlags by its own types, so code that handles one result does not
  // accept the other without a conversion.
  virtual Result<GetUserFeatureFlagsOK> GetUserFeatureFlags(
      CallContext ctx, const GetUserFeatureFlagsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetUserOidcAccessTokenOK> GetUserOidcAccessToken(
      CallContext ctx, const GetUserOidcAccessTokenParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetUserSshkeyOK> GetUserSshkey(CallContext ctx,
                                                const GetUserSshkeyParams* params = nullptr,
                                                const std::vector<ClientOption>& opts = {}) = 0;
  // Takes no fields: the path /private/version is fixed, and both the query and the body stay
  // empty as far as the record is concerned.
  virtual Result<GetVersionOK> GetVersion(CallContext ctx, const GetVersionParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetWorkspaceOK> GetWorkspace(CallContext ctx,
                                              const GetWorkspaceParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  // Easy to confuse with two neighbours: ListWorkspaceDevurlStatus, which starts with List, and
  // GetWorkspaceDevurls, which lacks Status. The three have separate records and results.
  virtual Result<GetWorkspaceDevurlStatusOK> GetWorkspaceDevurlStatus(
      CallContext ctx, const GetWorkspaceDevurlStatusParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetWorkspaceDevurlsOK> GetWorkspaceDevurls(
      CallContext ctx, const GetWorkspaceDevurlsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetWorkspaceLimitsOK> GetWorkspaceLimits(
      CallContext ctx, const GetWorkspaceLimitsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetWorkspaceProviderOK> GetWorkspaceProvider(
      CallContext ctx, const GetWorkspaceProviderParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<GetWorkspaceProviderInstanceTypesOK> GetWorkspaceProviderInstanceTypes(
      CallContext ctx, const GetWorkspaceProviderInstanceTypesParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // The final s is all that separates it from GetWorkspace, and each has its own record. A default
  // argument hides the difference, so check the result type when calling without params.
  virtual Result<GetWorkspacesOK> GetWorkspaces(CallContext ctx,
                                                const GetWorkspacesParams* params = nullptr,
                                                const std::vector<ClientOption>& opts = {}) = 0;
  // The two Import slots differ in their success types: this one ends in OK, and ImportOrgImage
  // below ends in Created.
  virtual Result<ImportImageTagOK> ImportImageTag(CallContext ctx,
                                                  const ImportImageTagParams* params = nullptr,
                                                  const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<ImportOrgImageCreated> ImportOrgImage(
      CallContext ctx, const ImportOrgImageParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // UserID is the only field, and it fills the single path segment after /v0/api-keys, so "u1"
  // gives GET /v0/api-keys/u1. The record offers no field for paging or filtering.
  virtual Result<ListAPIKeysOK> ListAPIKeys(CallContext ctx,
                                            const ListAPIKeysParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<ListAllDNSProvidersOK> ListAllDNSProviders(
      CallContext ctx, const ListAllDNSProvidersParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<ListAllOrgImagesOK> ListAllOrgImages(
      CallContext ctx, const ListAllOrgImagesParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // Uses the path of GetChangelog with /versions appended and has no fields.
  virtual Result<ListChangelogVersionsOK> ListChangelogVersions(
      CallContext ctx, const ListChangelogVersionsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // The ID in the record is that of the workspace: "w3" gives GET /private/workspaces/w3/apps.
  virtual Result<ListGenericAppsOK> ListGenericApps(CallContext ctx,
                                                    const ListGenericAppsParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<ListOrgRegistriesOK> ListOrgRegistries(
      CallContext ctx, const ListOrgRegistriesParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // Stands before ListOrgs because capitals sort ahead of small letters: at the first difference,
  // U comes before s. Keep to that order when adding a slot, so that this class and Client can be
  // compared line by line.
  virtual Result<ListOrgUsersOK> ListOrgUsers(CallContext ctx,
                                              const ListOrgUsersParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<ListOrgsOK> ListOrgs(CallContext ctx, const ListOrgsParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<ListUsersOK> ListUsers(CallContext ctx, const ListUsersParams* params = nullptr,
                                        const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<ListWorkspaceDevurlStatusOK> ListWorkspaceDevurlStatus(
      CallContext ctx, const ListWorkspaceDevurlStatusParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<ListWorkspaceProvidersOK> ListWorkspaceProviders(
      CallContext ctx, const ListWorkspaceProvidersParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // The request goes out with PUT, with the organisation in the query as org-id and the template
  // in the body. Request is a std::optional, so an unset body can be told from a default one,
  // while OrgID as a plain string cannot make that distinction.
  virtual Result<ParseTemplateOK> ParseTemplate(CallContext ctx,
                                                const ParseTemplateParams* params = nullptr,
                                                const std::vector<ClientOption>& opts = {}) = 0;
  // The one slot whose name starts with Patch; the other modifying slots are named Update, Set or
  // Put.
  virtual Result<PatchImageOK> PatchImage(CallContext ctx, const PatchImageParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) = 0;
  // XJovixAmplitude is the one field among the API key, application, avatar and changelog records
  // that travels as a header. It is optional, and independent of the optional body.
  virtual Result<PostAmplitudeEventsOK> PostAmplitudeEvents(
      CallContext ctx, const PostAmplitudeEventsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<PutFeatureFlagsOK> PutFeatureFlags(CallContext ctx,
                                                    const PutFeatureFlagsParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<RefreshImageTagOK> RefreshImageTag(CallContext ctx,
                                                    const RefreshImageTagParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  // Addresses the key as DeleteAPIKey does, with /regen added: "u1" and "k7" give POST
  // /v0/api-keys/u1/k7/regen. Although it is a POST, the record has no body field.
  virtual Result<RegenAPIKeyOK> RegenAPIKey(CallContext ctx,
                                            const RegenAPIKeyParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<RegenUserSshkeyOK> RegenUserSshkey(CallContext ctx,
                                                    const RegenUserSshkeyParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<SatelliteProxyPreflightOK> SatelliteProxyPreflight(
      CallContext ctx, const SatelliteProxyPreflightParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<SetConfigAppearanceOK> SetConfigAppearance(
      CallContext ctx, const SetConfigAppearanceParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<SetConfigSSHOK> SetConfigSSH(CallContext ctx,
                                              const SetConfigSSHParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<SetConfigTLSOK> SetConfigTLS(CallContext ctx,
                                              const SetConfigTLSParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  // The plural name has to be kept in the record and result types as well; the reading side is
  // GetConfigWorkspace.
  virtual Result<SetConfigWorkspacesOK> SetConfigWorkspaces(
      CallContext ctx, const SetConfigWorkspacesParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<SetIceConfigOK> SetIceConfig(CallContext ctx,
                                              const SetIceConfigParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) = 0;
  // Replaces the transport for calls that start afterwards; not for use
  // while calls run.
  virtual void SetTransport(std::shared_ptr<Transport> transport) = 0;
  // The alphabetical run resumes here; SetTransport above is sorted in by name, yet it is no API
  // operation and returns nothing.
  virtual Result<SetUserFeatureFlagsOK> SetUserFeatureFlags(
      CallContext ctx, const SetUserFeatureFlagsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // Takes no user or key: the path /v0/api-keys/signout is fixed and the record is empty, so the
  // request itself names no session to end.
  virtual Result<SignOutOK> SignOut(CallContext ctx, const SignOutParams* params = nullptr,
                                    const std::vector<ClientOption>& opts = {}) = 0;
  // The result type breaks the pattern of the other operations, whose success types end in OK or
  // Created. Look at its definition before copying result handling from a neighbouring call.
  virtual Result<StopWorkspaceResult> StopWorkspace(CallContext ctx,
                                                    const StopWorkspaceParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<UpdateOrgOK> UpdateOrg(CallContext ctx, const UpdateOrgParams* params = nullptr,
                                        const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<UpdateOrgMemberOK> UpdateOrgMember(CallContext ctx,
                                                    const UpdateOrgMemberParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<UpdateRegistryOK> UpdateRegistry(CallContext ctx,
                                                  const UpdateRegistryParams* params = nullptr,
                                                  const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<UpdateUserOK> UpdateUser(CallContext ctx, const UpdateUserParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) = 0;
  // Needs the user's ID for the path and carries the picture in Request as a RawBody. Request is a
  // std::optional, so a record with only ID filled in is valid C++ and compiles.
  virtual Result<UpdateUserAvatarOK> UpdateUserAvatar(
      CallContext ctx, const UpdateUserAvatarParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<UpdateWorkspaceOK> UpdateWorkspace(CallContext ctx,
                                                    const UpdateWorkspaceParams* params = nullptr,
                                                    const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<UpdateWorkspaceDevurlOK> UpdateWorkspaceDevurl(
      CallContext ctx, const UpdateWorkspaceDevurlParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<UpdateWorkspaceProviderOK> UpdateWorkspaceProvider(
      CallContext ctx, const UpdateWorkspaceProviderParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  // Its parameters are separate from those of UpdateWorkspaceProvider, so updating a provider's
  // other data and its icon takes two calls.
  virtual Result<UpdateWorkspaceProviderIconOK> UpdateWorkspaceProviderIcon(
      CallContext ctx, const UpdateWorkspaceProviderIconParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
  virtual Result<UploadTLSCertCreated> UploadTLSCert(
      CallContext ctx, const UploadTLSCertParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) = 0;
};

// The implementation that New() hands out. It holds three pieces of state, the transport, the
// formats and the token, and its operation methods reach them through site(). A slot left without
// an override would make this class abstract, and make_shared<Client> in New() would stop
// compiling. Copying a Client shares the transport but duplicates the token, and a later
// SetTransport on one copy leaves the other on the old transport.
class Client : public ClientService {
 public:
  // The transport and the token are taken by value and moved into place, so a caller that passes
  // temporaries pays for no extra reference count or string copy. The initialisers follow the
  // order in which the members are declared, which is the order they run in whatever is written
  // here.
  Client(std::shared_ptr<Transport> transport, Formats formats, std::string token)
      : transport_(std::move(transport)), formats_(formats), token_(std::move(token)) {}

  // Marked override, as the methods below are, so a signature that drifts from ClientService is a
  // compile error and not a new, unrelated function that callers of the interface would never
  // reach.
  Result<ActivateUserOK> ActivateUser(CallContext ctx, const ActivateUserParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<ActiveUsersOK> ActiveUsers(CallContext ctx, const ActiveUsersParams* params = nullptr,
                                    const std::vector<ClientOption>& opts = {}) override;
  // The opts default is a temporary vector bound to a const reference. It lives until the end of
  // the full expression containing the call, so an implementation may read it during the call but
  // must copy what it wants to keep.
  Result<AddOrgMemberCreated> AddOrgMember(CallContext ctx,
                                           const AddOrgMemberParams* params = nullptr,
                                           const std::vector<ClientOption>& opts = {}) override;
  Result<CreateOrgCreated> CreateOrg(CallContext ctx, const CreateOrgParams* params = nullptr,
                                     const std::vector<ClientOption>& opts = {}) override;
  Result<CreateRegistryCreated> CreateRegistry(CallContext ctx,
                                               const CreateRegistryParams* params = nullptr,
                                               const std::vector<ClientOption>& opts = {}) override;
  Result<CreateSatelliteCreated> CreateSatellite(
      CallContext ctx, const CreateSatelliteParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<CreateUserCreated> CreateUser(CallContext ctx, const CreateUserParams* params = nullptr,
                                       const std::vector<ClientOption>& opts = {}) override;
  Result<CreateWorkspaceCreated> CreateWorkspace(
      CallContext ctx, const CreateWorkspaceParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<CreateWorkspaceDevurlOK> CreateWorkspaceDevurl(
      CallContext ctx, const CreateWorkspaceDevurlParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<CreateWorkspaceProviderCreated> CreateWorkspaceProvider(
      CallContext ctx, const CreateWorkspaceProviderParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  // Defined in api_keys.cpp with the other key methods and SignOut. The definition moves ctx into
  // Call, so code added after that point must not read ctx again.
  Result<DeleteAPIKeyOK> DeleteAPIKey(CallContext ctx, const DeleteAPIKeyParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteImageOK> DeleteImage(CallContext ctx, const DeleteImageParams* params = nullptr,
                                    const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteImageTagOK> DeleteImageTag(CallContext ctx,
                                          const DeleteImageTagParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteOrgOK> DeleteOrg(CallContext ctx, const DeleteOrgParams* params = nullptr,
                                const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteOrgMemberOK> DeleteOrgMember(CallContext ctx,
                                            const DeleteOrgMemberParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteRegistryOK> DeleteRegistry(CallContext ctx,
                                          const DeleteRegistryParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteTLSCertsOK> DeleteTLSCerts(CallContext ctx,
                                          const DeleteTLSCertsParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteUserOK> DeleteUser(CallContext ctx, const DeleteUserParams* params = nullptr,
                                  const std::vector<ClientOption>& opts = {}) override;
  // Defined in avatars.cpp, which includes avatars.h for the full record type; this header can do
  // with less because it only passes a pointer.
  Result<DeleteUserAvatarOK> DeleteUserAvatar(CallContext ctx,
                                              const DeleteUserAvatarParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteWorkspaceOK> DeleteWorkspace(CallContext ctx,
                                            const DeleteWorkspaceParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteWorkspaceDevurlOK> DeleteWorkspaceDevurl(
      CallContext ctx, const DeleteWorkspaceDevurlParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteWorkspaceProviderOK> DeleteWorkspaceProvider(
      CallContext ctx, const DeleteWorkspaceProviderParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<DeleteWorkspaceProviderIconOK> DeleteWorkspaceProviderIcon(
      CallContext ctx, const DeleteWorkspaceProviderIconParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  // The template arguments in the definition are the Created type and
  // GenerateApplicationAPIKeyReader. If the success type changes, this declaration, the interface
  // slot and the reader have to change with it.
  Result<GenerateApplicationAPIKeyCreated> GenerateApplicationAPIKey(
      CallContext ctx, const GenerateApplicationAPIKeyParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GenerateLetsEncryptCertCreated> GenerateLetsEncryptCert(
      CallContext ctx, const GenerateLetsEncryptCertParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetAPIKeysOK> GetAPIKeys(CallContext ctx, const GetAPIKeysParams* params = nullptr,
                                  const std::vector<ClientOption>& opts = {}) override;
  Result<GetAuditOK> GetAudit(CallContext ctx, const GetAuditParams* params = nullptr,
                              const std::vector<ClientOption>& opts = {}) override;
  Result<GetAuditCountOK> GetAuditCount(CallContext ctx,
                                        const GetAuditCountParams* params = nullptr,
                                        const std::vector<ClientOption>& opts = {}) override;
  // Defined in changelog.cpp. The params pointer is passed to Call as it is, null included, with
  // no default record put in its place.
  Result<GetChangelogOK> GetChangelog(CallContext ctx, const GetChangelogParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<GetConfigAppearanceOK> GetConfigAppearance(
      CallContext ctx, const GetConfigAppearanceParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetConfigSSHOK> GetConfigSSH(CallContext ctx, const GetConfigSSHParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<GetConfigTLSOK> GetConfigTLS(CallContext ctx, const GetConfigTLSParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<GetConfigWorkspaceOK> GetConfigWorkspace(
      CallContext ctx, const GetConfigWorkspaceParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  // Defined in apps.cpp. Even without fields, the operation has its own record type, so a field
  // can be added later without changing this signature.
  Result<GetDevurlHostOK> GetDevurlHost(CallContext ctx,
                                        const GetDevurlHostParams* params = nullptr,
                                        const std::vector<ClientOption>& opts = {}) override;
  Result<GetFeatureFlagsOK> GetFeatureFlags(CallContext ctx,
                                            const GetFeatureFlagsParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<GetIceConfigOK> GetIceConfig(CallContext ctx, const GetIceConfigParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<GetImageOK> GetImage(CallContext ctx, const GetImageParams* params = nullptr,
                              const std::vector<ClientOption>& opts = {}) override;
  Result<GetImageRegistryTagsOK> GetImageRegistryTags(
      CallContext ctx, const GetImageRegistryTagsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetImageTagOK> GetImageTag(CallContext ctx, const GetImageTagParams* params = nullptr,
                                    const std::vector<ClientOption>& opts = {}) override;
  Result<GetImageTagsOK> GetImageTags(CallContext ctx, const GetImageTagsParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<GetImageWorkspacesOK> GetImageWorkspaces(
      CallContext ctx, const GetImageWorkspacesParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetOrgOK> GetOrg(CallContext ctx, const GetOrgParams* params = nullptr,
                          const std::vector<ClientOption>& opts = {}) override;
  Result<GetOrgMemberOK> GetOrgMember(CallContext ctx, const GetOrgMemberParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<GetRegistryOK> GetRegistry(CallContext ctx, const GetRegistryParams* params = nullptr,
                                    const std::vector<ClientOption>& opts = {}) override;
  Result<GetResourcePoolOK> GetResourcePool(CallContext ctx,
                                            const GetResourcePoolParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<GetTLSCertsOK> GetTLSCerts(CallContext ctx, const GetTLSCertsParams* params = nullptr,
                                    const std::vector<ClientOption>& opts = {}) override;
  Result<GetUserOK> GetUser(CallContext ctx, const GetUserParams* params = nullptr,
                            const std::vector<ClientOption>& opts = {}) override;
  Result<GetUserFeatureFlagsOK> GetUserFeatureFlags(
      CallContext ctx, const GetUserFeatureFlagsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetUserOidcAccessTokenOK> GetUserOidcAccessToken(
      CallContext ctx, const GetUserOidcAccessTokenParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetUserSshkeyOK> GetUserSshkey(CallContext ctx,
                                        const GetUserSshkeyParams* params = nullptr,
                                        const std::vector<ClientOption>& opts = {}) override;
  // Goes through the same Call path as operations with parameters, so options and context apply
  // here in the same way.
  Result<GetVersionOK> GetVersion(CallContext ctx, const GetVersionParams* params = nullptr,
                                  const std::vector<ClientOption>& opts = {}) override;
  Result<GetWorkspaceOK> GetWorkspace(CallContext ctx, const GetWorkspaceParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<GetWorkspaceDevurlStatusOK> GetWorkspaceDevurlStatus(
      CallContext ctx, const GetWorkspaceDevurlStatusParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetWorkspaceDevurlsOK> GetWorkspaceDevurls(
      CallContext ctx, const GetWorkspaceDevurlsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetWorkspaceLimitsOK> GetWorkspaceLimits(
      CallContext ctx, const GetWorkspaceLimitsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetWorkspaceProviderOK> GetWorkspaceProvider(
      CallContext ctx, const GetWorkspaceProviderParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetWorkspaceProviderInstanceTypesOK> GetWorkspaceProviderInstanceTypes(
      CallContext ctx, const GetWorkspaceProviderInstanceTypesParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<GetWorkspacesOK> GetWorkspaces(CallContext ctx,
                                        const GetWorkspacesParams* params = nullptr,
                                        const std::vector<ClientOption>& opts = {}) override;
  Result<ImportImageTagOK> ImportImageTag(CallContext ctx,
                                          const ImportImageTagParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) override;
  Result<ImportOrgImageCreated> ImportOrgImage(CallContext ctx,
                                               const ImportOrgImageParams* params = nullptr,
                                               const std::vector<ClientOption>& opts = {}) override;
  // Shares the CallSite mechanism with GetAPIKeys but uses its own reader, since the two success
  // types are unrelated in the code.
  Result<ListAPIKeysOK> ListAPIKeys(CallContext ctx, const ListAPIKeysParams* params = nullptr,
                                    const std::vector<ClientOption>& opts = {}) override;
  Result<ListAllDNSProvidersOK> ListAllDNSProviders(
      CallContext ctx, const ListAllDNSProvidersParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<ListAllOrgImagesOK> ListAllOrgImages(CallContext ctx,
                                              const ListAllOrgImagesParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) override;
  Result<ListChangelogVersionsOK> ListChangelogVersions(
      CallContext ctx, const ListChangelogVersionsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<ListGenericAppsOK> ListGenericApps(CallContext ctx,
                                            const ListGenericAppsParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<ListOrgRegistriesOK> ListOrgRegistries(
      CallContext ctx, const ListOrgRegistriesParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<ListOrgUsersOK> ListOrgUsers(CallContext ctx, const ListOrgUsersParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<ListOrgsOK> ListOrgs(CallContext ctx, const ListOrgsParams* params = nullptr,
                              const std::vector<ClientOption>& opts = {}) override;
  Result<ListUsersOK> ListUsers(CallContext ctx, const ListUsersParams* params = nullptr,
                                const std::vector<ClientOption>& opts = {}) override;
  Result<ListWorkspaceDevurlStatusOK> ListWorkspaceDevurlStatus(
      CallContext ctx, const ListWorkspaceDevurlStatusParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<ListWorkspaceProvidersOK> ListWorkspaceProviders(
      CallContext ctx, const ListWorkspaceProvidersParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  // params stays owned by the caller; the definition passes the pointer on without copying the
  // record, so the record, including its body, must outlive the call.
  Result<ParseTemplateOK> ParseTemplate(CallContext ctx,
                                        const ParseTemplateParams* params = nullptr,
                                        const std::vector<ClientOption>& opts = {}) override;
  Result<PatchImageOK> PatchImage(CallContext ctx, const PatchImageParams* params = nullptr,
                                  const std::vector<ClientOption>& opts = {}) override;
  // The definition forwards opts by reference, so options built inline by the caller stay valid
  // until this call has returned.
  Result<PostAmplitudeEventsOK> PostAmplitudeEvents(
      CallContext ctx, const PostAmplitudeEventsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<PutFeatureFlagsOK> PutFeatureFlags(CallContext ctx,
                                            const PutFeatureFlagsParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<RefreshImageTagOK> RefreshImageTag(CallContext ctx,
                                            const RefreshImageTagParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<RegenAPIKeyOK> RegenAPIKey(CallContext ctx, const RegenAPIKeyParams* params = nullptr,
                                    const std::vector<ClientOption>& opts = {}) override;
  Result<RegenUserSshkeyOK> RegenUserSshkey(CallContext ctx,
                                            const RegenUserSshkeyParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<SatelliteProxyPreflightOK> SatelliteProxyPreflight(
      CallContext ctx, const SatelliteProxyPreflightParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<SetConfigAppearanceOK> SetConfigAppearance(
      CallContext ctx, const SetConfigAppearanceParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<SetConfigSSHOK> SetConfigSSH(CallContext ctx, const SetConfigSSHParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<SetConfigTLSOK> SetConfigTLS(CallContext ctx, const SetConfigTLSParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  Result<SetConfigWorkspacesOK> SetConfigWorkspaces(
      CallContext ctx, const SetConfigWorkspacesParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<SetIceConfigOK> SetIceConfig(CallContext ctx, const SetIceConfigParams* params = nullptr,
                                      const std::vector<ClientOption>& opts = {}) override;
  // Only the pointer held by this client changes; formats and token stay as they are. The next
  // call picks up the new transport because site() reads transport_ afresh each time it runs.
  void SetTransport(std::shared_ptr<Transport> transport) override {
    // The assignment drops the client's reference to the old transport and destroys it if that was
    // the last one. A CallSite made earlier holds only a raw pointer to it, which would then
    // dangle; this, and the unsynchronised write to transport_, is why no call may be running.
    transport_ = std::move(transport);
  }
  Result<SetUserFeatureFlagsOK> SetUserFeatureFlags(
      CallContext ctx, const SetUserFeatureFlagsParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  // The definition only sends the request. It does not clear token_, so this client goes on
  // building later calls with the same token.
  Result<SignOutOK> SignOut(CallContext ctx, const SignOutParams* params = nullptr,
                            const std::vector<ClientOption>& opts = {}) override;
  Result<StopWorkspaceResult> StopWorkspace(CallContext ctx,
                                            const StopWorkspaceParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<UpdateOrgOK> UpdateOrg(CallContext ctx, const UpdateOrgParams* params = nullptr,
                                const std::vector<ClientOption>& opts = {}) override;
  Result<UpdateOrgMemberOK> UpdateOrgMember(CallContext ctx,
                                            const UpdateOrgMemberParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<UpdateRegistryOK> UpdateRegistry(CallContext ctx,
                                          const UpdateRegistryParams* params = nullptr,
                                          const std::vector<ClientOption>& opts = {}) override;
  Result<UpdateUserOK> UpdateUser(CallContext ctx, const UpdateUserParams* params = nullptr,
                                  const std::vector<ClientOption>& opts = {}) override;
  // ID and Request come from the same record, so one object supplies both the address and the
  // content; the definition checks neither before passing the record to Call.
  Result<UpdateUserAvatarOK> UpdateUserAvatar(CallContext ctx,
                                              const UpdateUserAvatarParams* params = nullptr,
                                              const std::vector<ClientOption>& opts = {}) override;
  Result<UpdateWorkspaceOK> UpdateWorkspace(CallContext ctx,
                                            const UpdateWorkspaceParams* params = nullptr,
                                            const std::vector<ClientOption>& opts = {}) override;
  Result<UpdateWorkspaceDevurlOK> UpdateWorkspaceDevurl(
      CallContext ctx, const UpdateWorkspaceDevurlParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<UpdateWorkspaceProviderOK> UpdateWorkspaceProvider(
      CallContext ctx, const UpdateWorkspaceProviderParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  Result<UpdateWorkspaceProviderIconOK> UpdateWorkspaceProviderIcon(
      CallContext ctx, const UpdateWorkspaceProviderIconParams* params = nullptr,
      const std::vector<ClientOption>& opts = {}) override;
  // The last operation method. A new one needs a slot in ClientService, an override here and a
  // definition that gives Call its success type, reader and operation constant.
  Result<UploadTLSCertCreated> UploadTLSCert(CallContext ctx,
                                             const UploadTLSCertParams* params = nullptr,
                                             const std::vector<ClientOption>& opts = {}) override;

  // Returns a reference to the member itself, so after SetTransport the same reference shows the
  // new transport. Copy the shared_ptr to hold on to the current one. This accessor and the two
  // after it belong to Client and cannot be reached through the ClientService pointer that New()
  // returns.
  const std::shared_ptr<Transport>& transport() const { return transport_; }
  // The reference is valid only as long as this client exists.
  const Formats& formats() const { return formats_; }
  // Exposes the session token in clear text, so take care not to write it to a log. Copy the
  // string if it has to outlive the client.
  const std::string& token() const { return token_; }

 private:
  // Collects the state for one call. It is const and only reads the members, so making a call does
  // not modify the client. The result borrows the transport, so use it at once and do not store it
  // across a SetTransport or beyond the client's lifetime.
  CallSite site() const;

  // Shared ownership: the creator may keep its own reference, and the transport lives at least as
  // long as this client points to it. The constructor and SetTransport store what they are given
  // without a null check.
  std::shared_ptr<Transport> transport_;
  // Held by value, so the client has its own Formats object, copied from the constructor's
  // argument.
  Formats formats_;
  // Set by the constructor, and the class offers no setter, so switching to another session token
  // means creating another client.
  std::string token_;
};

// Builds a Client and returns it as the interface, which keeps callers independent of the concrete
// class. The token is fixed from here on, while the transport can still be exchanged through
// SetTransport. No request is sent at this point; creation only stores the three values.
std::shared_ptr<ClientService> New(std::shared_ptr<Transport> transport, Formats formats,
                                   std::string token);

}  // namespace jovix::operations
