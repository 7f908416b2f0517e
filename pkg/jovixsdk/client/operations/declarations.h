// The names of the typed operations: each one's descriptor facts, parameter
// record and response records, declared without their definitions so that
// the client interface stays cheap to include. The records are defined in
// the area headers (users.h, workspaces.h, ...); operations.h has them all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pkg/jovixsdk/client/operations/runtime.h"

namespace jovix::platform::json {
// Forward declaration is enough because the JSON value appears here just as a template argument,
// in the 412 answer of PostAmplitudeEvents. Naming the alias does not instantiate ErrorResponse,
// so the complete class is needed first where such an answer is created or read.
class Value;
}  // namespace jovix::platform::json

namespace jovix::models {
// These names let the aliases below spell std::optional<models::X> and
// std::vector<std::optional<models::X>> without completing X. That works as long as nothing here
// instantiates the optional. A new response alias with a new model needs its line in this block.
// The entries must stay real structs: if a model's definition became a using alias, it would
// conflict with the declaration here. Models that serve purely as request bodies, such as
// SetFeatureFlagRequest, come from models.h through the area headers instead.
struct APIKey;
struct AmplitudeEventResponse;
struct AuditCountResponse;
struct AuditLog;
struct ConfigAppearance;
struct ConfigSSHSettings;
struct ConfigTLSSettings;
struct ConfigWebRTC;
struct ConfigWorkspaces;
// The avatar deletion has an answer model of its own, whereas the other DELETE operations in this
// header answer with SuccessMsg. Code that handles deletions generically has to allow for both.
struct DeleteUserAvatarResponse;
struct DevURL;
struct DevURLHostResponse;
struct FeatureFlagsResponse;
// Shared by two operations with different status codes: generating a key answers 201 and
// regenerating one answers 200. A change to this model affects both.
struct GenerateApplicationAPIKeyResponse;
struct GetCertificatesResponse;
struct GetChangelogResponse;
struct GetImageWorkspacesOKBody;
// Despite the Get in its name, this is the body that the creation of a satellite answers with.
struct GetSatelliteResponse;
struct GetWorkspacesOKBody;
struct Image;
struct ImageTag;
struct LetsEncryptSupportedDNSProviders;
struct ListApplicationsResponse;
struct ListChangelogVersionsResponse;
struct ListUsersOKBody;
struct OIDCAccessToken;
struct Organization;
struct OrganizationUser;
struct Registry;
struct ResourcePoolInstanceTypes;
struct ResourcePoolKubernetes;
struct SSHKeyPair;
struct SatellitePreflightResponse;
struct Status;
// The common acknowledgement body. Operations that answer with it do not return the changed
// object, so a caller who needs the new state has to read it with a second call.
struct SuccessMsg;
struct TLSCertificateResponse;
struct TemplateVersion;
struct UpdateUserAvatarResponse;
struct UpdateWorkspaceProviderIconResponse;
struct User;
struct UserActivityResponse;
struct Version;
struct Workspace;
struct WorkspaceLimits;
struct WorkspaceProviderGeneric;
struct WorkspaceProviders;
}  // namespace jovix::models

namespace jovix::operations {

// Changes the descriptor of one call before it is submitted.
using ClientOption = std::function<void(ClientOperation&)>;
// The caller's context; a call without one is bounded by the request's
// time limit.
using CallContext = std::optional<Context>;

// What a descriptor of one operation always holds.
struct OperationInfo {
  // The fields are filled by position in the constants below, so their order is part of the
  // contract. All four are std::string_view, so swapping two of them would still compile. The
  // views own nothing; they stay valid because the constants point at string literals. An
  // OperationInfo built from a temporary std::string would dangle.
  std::string_view ID;
  // The HTTP verb in upper case, as HTTP methods are case-sensitive. Path alone does not identify
  // an operation: "/v0/users/{id}" serves get-user with GET, update-user with PATCH and
  // delete-user with DELETE.
  std::string_view Method;
  // A segment in braces stands for a value that differs per call. The same placeholder name can
  // mean different things: {id} is the user in "/v0/users/{id}" but the key in
  // "/v0/api-keys/{user_id}/{id}".
  std::string_view Path;  // below the base path
  // The media type of the request body. As the last member with a default, it can be left out of
  // the braces, so a three-value constant means JSON. The two image uploads, kUpdateUserAvatar and
  // kUpdateWorkspaceProviderIcon, pass kOctetStream as a fourth value.
  std::string_view Consumes = kJSON;
};

// One answer of one operation: Op is the operation, Code the HTTP status and P the type of the
// decoded body. Op is taken by reference, so the type's identity comes from the constant's address
// and not from its text. Two operations with equal bodies and codes therefore still get distinct
// response types. The constants are inline constexpr so that each has one address across all
// translation units; otherwise the same alias would name different types in different source
// files.
template <const OperationInfo& Op, int Code, class P>
struct Response;
// Takes the same arguments as Response but is a separate template, so a failure status can never
// be the same type as a success answer, and overloads or traits can tell the two apart at compile
// time.
template <const OperationInfo& Op, int Code, class P>
struct ErrorResponse;
// Lists in its arguments the answers that an operation declares. The pack holds one type for an
// operation with a single documented status and two for StopWorkspace (200 and 202) and
// PostAmplitudeEvents (200 and 412). Declaring a further status means adding both its response
// alias and an entry in this list.
template <class... R>
struct Reader;
struct CallSite;

// Users.
inline constexpr OperationInfo kActivateUser{"activate-user", "PATCH", "/v0/users/{id}/activate"};
// The pattern for each operation below: a constant with the facts, a parameter record, one alias
// per declared status and a Reader over those aliases. The alias suffix follows the status code:
// OK is 200, Created 201, Accepted 202 and PreconditionFailed 412. The record is incomplete here,
// so it can be passed by reference or pointer, but creating one or calling its Describe() needs
// the area header.
struct ActivateUserParams;
using ActivateUserOK = Response<kActivateUser, 200, std::optional<models::User>>;
using ActivateUserReader = Reader<ActivateUserOK>;

// Shares its path with kListUsers, and the verb alone separates them. Success is 201, so the
// answer type is CreateUserCreated and there is no CreateUserOK.
inline constexpr OperationInfo kCreateUser{"create-user", "POST", "/v0/users"};
struct CreateUserParams;
using CreateUserCreated = Response<kCreateUser, 201, std::optional<models::User>>;
using CreateUserReader = Reader<CreateUserCreated>;

// The deletion is declared with status 200 and a message body, not with an empty 204.
inline constexpr OperationInfo kDeleteUser{"delete-user", "DELETE", "/v0/users/{id}"};
struct DeleteUserParams;
using DeleteUserOK = Response<kDeleteUser, 200, std::optional<models::SuccessMsg>>;
using DeleteUserReader = Reader<DeleteUserOK>;

inline constexpr OperationInfo kGetUser{"get-user", "GET", "/v0/users/{id}"};
struct GetUserParams;
using GetUserOK = Response<kGetUser, 200, std::optional<models::User>>;
using GetUserReader = Reader<GetUserOK>;

// The body is a plain list of strings, so no model has to be forward declared. The vector is not
// wrapped in an optional: an empty list is the one way for this type to say that there are no
// flags.
inline constexpr OperationInfo kGetUserFeatureFlags{"get-user-feature-flags", "GET",
                                                    "/v0/users/{id}/feature-flags"};
struct GetUserFeatureFlagsParams;
using GetUserFeatureFlagsOK = Response<kGetUserFeatureFlags, 200, std::vector<std::string>>;
using GetUserFeatureFlagsReader = Reader<GetUserFeatureFlagsOK>;

// The token belongs to the user named by {id} and has its own model, separate from the User that
// kGetUser returns.
inline constexpr OperationInfo kGetUserOidcAccessToken{"get-user-oidc-access-token", "GET",
                                                       "/v0/users/{id}/oidc-access-token"};
struct GetUserOidcAccessTokenParams;
using GetUserOidcAccessTokenOK =
    Response<kGetUserOidcAccessToken, 200, std::optional<models::OIDCAccessToken>>;
using GetUserOidcAccessTokenReader = Reader<GetUserOidcAccessTokenOK>;

// Answers with the same SSHKeyPair model as kRegenUserSshkey, so code that consumes the pair can
// serve both calls.
inline constexpr OperationInfo kGetUserSshkey{"get-user-sshkey", "GET", "/v0/users/{id}/sshkey"};
struct GetUserSshkeyParams;
using GetUserSshkeyOK = Response<kGetUserSshkey, 200, std::optional<models::SSHKeyPair>>;
using GetUserSshkeyReader = Reader<GetUserSshkeyOK>;

// The body is a single object, ListUsersOKBody, unlike kListOrgs, whose body is the list itself.
// Code written for one kind of listing does not fit the other without unwrapping.
inline constexpr OperationInfo kListUsers{"list-users", "GET", "/v0/users"};
struct ListUsersParams;
using ListUsersOK = Response<kListUsers, 200, std::optional<models::ListUsersOKBody>>;
using ListUsersReader = Reader<ListUsersOK>;

// The path segment is "regen-ssh", not a segment below "sshkey", so it cannot be derived from the
// path of kGetUserSshkey. The new pair comes back in the answer, which saves a following read.
inline constexpr OperationInfo kRegenUserSshkey{"regen-user-sshkey", "POST",
                                                "/v0/users/{id}/regen-ssh"};
struct RegenUserSshkeyParams;
using RegenUserSshkeyOK = Response<kRegenUserSshkey, 200, std::optional<models::SSHKeyPair>>;
using RegenUserSshkeyReader = Reader<RegenUserSshkeyOK>;

// Writes to the path that kGetUserFeatureFlags reads, but answers with a message and not with the
// resulting list. The deployment-wide kPutFeatureFlags differs here: it answers with the flags
// model.
inline constexpr OperationInfo kSetUserFeatureFlags{"set-user-feature-flags", "PUT",
                                                    "/v0/users/{id}/feature-flags"};
struct SetUserFeatureFlagsParams;
using SetUserFeatureFlagsOK =
    Response<kSetUserFeatureFlags, 200, std::optional<models::SuccessMsg>>;
using SetUserFeatureFlagsReader = Reader<SetUserFeatureFlagsOK>;

// PATCH on the path of a single user; the answer carries a User, the same payload type as
// get-user, so a caller can take its new state from it.
inline constexpr OperationInfo kUpdateUser{"update-user", "PATCH", "/v0/users/{id}"};
struct UpdateUserParams;
using UpdateUserOK = Response<kUpdateUser, 200, std::optional<models::User>>;
using UpdateUserReader = Reader<UpdateUserOK>;

// API keys.
inline constexpr OperationInfo kDeleteAPIKey{"delete-api-key", "DELETE",
                                             "/v0/api-keys/{user_id}/{id}"};
// Two placeholders are needed, the owner first and the key second. For user "u1" and key "k2" the
// path becomes "/v0/api-keys/u1/k2".
struct DeleteAPIKeyParams;
using DeleteAPIKeyOK = Response<kDeleteAPIKey, 200, std::optional<models::SuccessMsg>>;
using DeleteAPIKeyReader = Reader<DeleteAPIKeyOK>;

// Has the owner in its path but no key id, as the key does not exist yet. The body model is the
// same as for kRegenAPIKey, yet the status is 201 here and 200 there, so the two answers are
// different types.
inline constexpr OperationInfo kGenerateApplicationAPIKey{"generate-application-api-key", "POST",
                                                          "/v0/api-keys/{user_id}"};
struct GenerateApplicationAPIKeyParams;
using GenerateApplicationAPIKeyCreated =
    Response<kGenerateApplicationAPIKey, 201,
             std::optional<models::GenerateApplicationAPIKeyResponse>>;
using GenerateApplicationAPIKeyReader = Reader<GenerateApplicationAPIKeyCreated>;

// The path carries a key id, yet the body is a vector, the same payload type as for kListAPIKeys.
// A caller should check the size before taking an element, and then check that the element holds a
// value.
inline constexpr OperationInfo kGetAPIKeys{"get-api-keys", "GET", "/v0/api-keys/{user_id}/{id}"};
struct GetAPIKeysParams;
using GetAPIKeysOK = Response<kGetAPIKeys, 200, std::vector<std::optional<models::APIKey>>>;
using GetAPIKeysReader = Reader<GetAPIKeysOK>;

inline constexpr OperationInfo kListAPIKeys{"list-api-keys", "GET", "/v0/api-keys/{user_id}"};
struct ListAPIKeysParams;
using ListAPIKeysOK = Response<kListAPIKeys, 200, std::vector<std::optional<models::APIKey>>>;
using ListAPIKeysReader = Reader<ListAPIKeysOK>;

// The verb of the action is the last path segment, below the key it acts on. Without "/regen" the
// same two ids address the key itself, as in kGetAPIKeys and kDeleteAPIKey.
inline constexpr OperationInfo kRegenAPIKey{"regen-api-key", "POST",
                                            "/v0/api-keys/{user_id}/{id}/regen"};
struct RegenAPIKeyParams;
using RegenAPIKeyOK =
    Response<kRegenAPIKey, 200, std::optional<models::GenerateApplicationAPIKeyResponse>>;
using RegenAPIKeyReader = Reader<RegenAPIKeyOK>;

// "signout" is a fixed word in the place where other key paths have {user_id}. It does not clash
// with kDeleteAPIKey, the other DELETE in this group, because that path has one segment more.
inline constexpr OperationInfo kSignOut{"sign-out", "DELETE", "/v0/api-keys/signout"};
struct SignOutParams;
using SignOutOK = Response<kSignOut, 200, std::optional<models::SuccessMsg>>;
using SignOutReader = Reader<SignOutOK>;

// Organizations and their members.
inline constexpr OperationInfo kAddOrgMember{"add-org-member", "POST", "/v0/orgs/{id}/members"};
// In the organization paths {id} is the organization, and a member is named by {user_id}. Adding
// has no {user_id} segment, so the path does not say who is added.
struct AddOrgMemberParams;
using AddOrgMemberCreated = Response<kAddOrgMember, 201, std::optional<models::OrganizationUser>>;
using AddOrgMemberReader = Reader<AddOrgMemberCreated>;

inline constexpr OperationInfo kCreateOrg{"create-org", "POST", "/v0/orgs"};
struct CreateOrgParams;
using CreateOrgCreated = Response<kCreateOrg, 201, std::optional<models::Organization>>;
using CreateOrgReader = Reader<CreateOrgCreated>;

inline constexpr OperationInfo kDeleteOrg{"delete-org", "DELETE", "/v0/orgs/{id}"};
struct DeleteOrgParams;
using DeleteOrgOK = Response<kDeleteOrg, 200, std::optional<models::SuccessMsg>>;
using DeleteOrgReader = Reader<DeleteOrgOK>;

// Differs from kDeleteOrg by the trailing "/members/{user_id}". Both segments matter, since DELETE
// on the shorter path addresses the whole organization.
inline constexpr OperationInfo kDeleteOrgMember{"delete-org-member", "DELETE",
                                                "/v0/orgs/{id}/members/{user_id}"};
struct DeleteOrgMemberParams;
using DeleteOrgMemberOK = Response<kDeleteOrgMember, 200, std::optional<models::SuccessMsg>>;
using DeleteOrgMemberReader = Reader<DeleteOrgMemberOK>;

inline constexpr OperationInfo kGetOrg{"get-org", "GET", "/v0/orgs/{id}"};
struct GetOrgParams;
using GetOrgOK = Response<kGetOrg, 200, std::optional<models::Organization>>;
using GetOrgReader = Reader<GetOrgOK>;

inline constexpr OperationInfo kGetOrgMember{"get-org-member", "GET",
                                             "/v0/orgs/{id}/members/{user_id}"};
struct GetOrgMemberParams;
using GetOrgMemberOK = Response<kGetOrgMember, 200, std::optional<models::OrganizationUser>>;
using GetOrgMemberReader = Reader<GetOrgMemberOK>;

// The ID speaks of users while the path says members. Elements are OrganizationUser, as for the
// single-member operations, and not the User model of the users group.
inline constexpr OperationInfo kListOrgUsers{"list-org-users", "GET", "/v0/orgs/{id}/members"};
struct ListOrgUsersParams;
using ListOrgUsersOK =
    Response<kListOrgUsers, 200, std::vector<std::optional<models::OrganizationUser>>>;
using ListOrgUsersReader = Reader<ListOrgUsersOK>;

// Each element is an optional, so an entry without a value can be represented. Loops over the list
// have to test an element before dereferencing it; the vector's size alone does not tell how many
// organizations are present.
inline constexpr OperationInfo kListOrgs{"list-orgs", "GET", "/v0/orgs"};
struct ListOrgsParams;
using ListOrgsOK = Response<kListOrgs, 200, std::vector<std::optional<models::Organization>>>;
using ListOrgsReader = Reader<ListOrgsOK>;

inline constexpr OperationInfo kUpdateOrg{"update-org", "PATCH", "/v0/orgs/{id}"};
struct UpdateOrgParams;
using UpdateOrgOK = Response<kUpdateOrg, 200, std::optional<models::Organization>>;
using UpdateOrgReader = Reader<UpdateOrgOK>;

// Reading, changing and removing a member use the same path. Reading and changing both answer with
// OrganizationUser, while removing answers with a message.
inline constexpr OperationInfo kUpdateOrgMember{"update-org-member", "PATCH",
                                                "/v0/orgs/{id}/members/{user_id}"};
struct UpdateOrgMemberParams;
using UpdateOrgMemberOK = Response<kUpdateOrgMember, 200, std::optional<models::OrganizationUser>>;
using UpdateOrgMemberReader = Reader<UpdateOrgMemberOK>;

// Images and their tags.
inline constexpr OperationInfo kDeleteImage{"delete-image", "DELETE", "/v0/images/{id}"};
struct DeleteImageParams;
using DeleteImageOK = Response<kDeleteImage, 200, std::optional<models::SuccessMsg>>;
using DeleteImageReader = Reader<DeleteImageOK>;

// Both the image and the tag are path segments, so a tag text that contains "/" would change the
// number of segments unless it is escaped.
inline constexpr OperationInfo kDeleteImageTag{"delete-image-tag", "DELETE",
                                               "/v0/images/{id}/tags/{tag}"};
struct DeleteImageTagParams;
using DeleteImageTagOK = Response<kDeleteImageTag, 200, std::optional<models::SuccessMsg>>;
using DeleteImageTagReader = Reader<DeleteImageTagOK>;

inline constexpr OperationInfo kGetImage{"get-image", "GET", "/v0/images/{id}"};
struct GetImageParams;
using GetImageOK = Response<kGetImage, 200, std::optional<models::Image>>;
using GetImageReader = Reader<GetImageOK>;

// Not the same listing as kGetImageTags: "registry-tags" yields bare strings, while "tags" yields
// ImageTag models. The two results cannot be exchanged for one another.
inline constexpr OperationInfo kGetImageRegistryTags{"get-image-registry-tags", "GET",
                                                     "/v0/images/{id}/registry-tags"};
struct GetImageRegistryTagsParams;
using GetImageRegistryTagsOK = Response<kGetImageRegistryTags, 200, std::vector<std::string>>;
using GetImageRegistryTagsReader = Reader<GetImageRegistryTagsOK>;

inline constexpr OperationInfo kGetImageTag{"get-image-tag", "GET", "/v0/images/{id}/tags/{tag}"};
struct GetImageTagParams;
using GetImageTagOK = Response<kGetImageTag, 200, std::optional<models::ImageTag>>;
using GetImageTagReader = Reader<GetImageTagOK>;

inline constexpr OperationInfo kGetImageTags{"get-image-tags", "GET", "/v0/images/{id}/tags"};
struct GetImageTagsParams;
using GetImageTagsOK = Response<kGetImageTags, 200, std::vector<std::optional<models::ImageTag>>>;
using GetImageTagsReader = Reader<GetImageTagsOK>;

// The workspaces come inside one body object, as with kGetWorkspaces, but each of the two has its
// own OKBody type, so a function that takes one does not accept the other.
inline constexpr OperationInfo kGetImageWorkspaces{"get-image-workspaces", "GET",
                                                   "/v0/images/{id}/workspaces"};
struct GetImageWorkspacesParams;
using GetImageWorkspacesOK =
    Response<kGetImageWorkspaces, 200, std::optional<models::GetImageWorkspacesOKBody>>;
using GetImageWorkspacesReader = Reader<GetImageWorkspacesOK>;

// This POST is declared with 200, whereas kImportOrgImage below is declared with 201. The code is
// part of the response type, so the two must not be made alike for symmetry's sake.
inline constexpr OperationInfo kImportImageTag{"import-image-tag", "POST", "/v0/images/{id}/tags"};
struct ImportImageTagParams;
using ImportImageTagOK = Response<kImportImageTag, 200, std::optional<models::ImageTag>>;
using ImportImageTagReader = Reader<ImportImageTagOK>;

inline constexpr OperationInfo kImportOrgImage{"import-org-image", "POST", "/v0/images"};
struct ImportOrgImageParams;
using ImportOrgImageCreated = Response<kImportOrgImage, 201, std::optional<models::Image>>;
using ImportOrgImageReader = Reader<ImportOrgImageCreated>;

// The path has no organization segment despite the ID, and it is the one kImportOrgImage posts to.
// The body is the list of images itself.
inline constexpr OperationInfo kListAllOrgImages{"list-all-org-images", "GET", "/v0/images"};
struct ListAllOrgImagesParams;
using ListAllOrgImagesOK =
    Response<kListAllOrgImages, 200, std::vector<std::optional<models::Image>>>;
using ListAllOrgImagesReader = Reader<ListAllOrgImagesOK>;

inline constexpr OperationInfo kPatchImage{"patch-image", "PATCH", "/v0/images/{id}"};
struct PatchImageParams;
using PatchImageOK = Response<kPatchImage, 200, std::optional<models::Image>>;
using PatchImageReader = Reader<PatchImageOK>;

// The ID says refresh while the path ends in "update". The image id is the sole placeholder, so
// unlike in kGetImageTag the tag is not part of the path. The answer is a message, not the
// refreshed tag.
inline constexpr OperationInfo kRefreshImageTag{"refresh-image-tag", "POST",
                                                "/v0/images/{id}/update"};
struct RefreshImageTagParams;
using RefreshImageTagOK = Response<kRefreshImageTag, 200, std::optional<models::SuccessMsg>>;
using RefreshImageTagReader = Reader<RefreshImageTagOK>;

// Image registries.
inline constexpr OperationInfo kCreateRegistry{"create-registry", "POST", "/v0/registries"};
struct CreateRegistryParams;
using CreateRegistryCreated = Response<kCreateRegistry, 201, std::optional<models::Registry>>;
using CreateRegistryReader = Reader<CreateRegistryCreated>;

// Removing, reading and updating one registry share "/v0/registries/{id}", so the verb decides
// whether the registry is fetched, changed or removed.
inline constexpr OperationInfo kDeleteRegistry{"delete-registry", "DELETE", "/v0/registries/{id}"};
struct DeleteRegistryParams;
using DeleteRegistryOK = Response<kDeleteRegistry, 200, std::optional<models::SuccessMsg>>;
using DeleteRegistryReader = Reader<DeleteRegistryOK>;

inline constexpr OperationInfo kGetRegistry{"get-registry", "GET", "/v0/registries/{id}"};
struct GetRegistryParams;
using GetRegistryOK = Response<kGetRegistry, 200, std::optional<models::Registry>>;
using GetRegistryReader = Reader<GetRegistryOK>;

// As with the images, the ID mentions an organization but the path has no segment for it.
inline constexpr OperationInfo kListOrgRegistries{"list-org-registries", "GET", "/v0/registries"};
struct ListOrgRegistriesParams;
using ListOrgRegistriesOK =
    Response<kListOrgRegistries, 200, std::vector<std::optional<models::Registry>>>;
using ListOrgRegistriesReader = Reader<ListOrgRegistriesOK>;

inline constexpr OperationInfo kUpdateRegistry{"update-registry", "PATCH", "/v0/registries/{id}"};
struct UpdateRegistryParams;
using UpdateRegistryOK = Response<kUpdateRegistry, 200, std::optional<models::Registry>>;
using UpdateRegistryReader = Reader<UpdateRegistryOK>;

// Workspaces and their policy.
inline constexpr OperationInfo kCreateWorkspace{"create-workspace", "POST", "/v0/workspaces"};
struct CreateWorkspaceParams;
using CreateWorkspaceCreated = Response<kCreateWorkspace, 201, std::optional<models::Workspace>>;
using CreateWorkspaceReader = Reader<CreateWorkspaceCreated>;

// Declared with the single status 200, unlike stopping a workspace, which may also answer 202.
inline constexpr OperationInfo kDeleteWorkspace{"delete-workspace", "DELETE",
                                                "/v0/workspaces/{id}"};
struct DeleteWorkspaceParams;
using DeleteWorkspaceOK = Response<kDeleteWorkspace, 200, std::optional<models::SuccessMsg>>;
using DeleteWorkspaceReader = Reader<DeleteWorkspaceOK>;

// "config" stands where kGetWorkspace has {id}, and both are GET. A workspace id with the text
// "config" would give exactly this path, "/v0/workspaces/config"; the same holds for "limits" in
// kGetWorkspaceLimits.
inline constexpr OperationInfo kGetConfigWorkspace{"get-config-workspace", "GET",
                                                   "/v0/workspaces/config"};
struct GetConfigWorkspaceParams;
using GetConfigWorkspaceOK =
    Response<kGetConfigWorkspace, 200, std::optional<models::ConfigWorkspaces>>;
using GetConfigWorkspaceReader = Reader<GetConfigWorkspaceOK>;

inline constexpr OperationInfo kGetWorkspace{"get-workspace", "GET", "/v0/workspaces/{id}"};
struct GetWorkspaceParams;
using GetWorkspaceOK = Response<kGetWorkspace, 200, std::optional<models::Workspace>>;
using GetWorkspaceReader = Reader<GetWorkspaceOK>;

inline constexpr OperationInfo kGetWorkspaceLimits{"get-workspace-limits", "GET",
                                                   "/v0/workspaces/limits"};
struct GetWorkspaceLimitsParams;
using GetWorkspaceLimitsOK =
    Response<kGetWorkspaceLimits, 200, std::optional<models::WorkspaceLimits>>;
using GetWorkspaceLimitsReader = Reader<GetWorkspaceLimitsOK>;

// The body is a single object, not a vector, so the workspaces have to be taken out of
// GetWorkspacesOKBody.
inline constexpr OperationInfo kGetWorkspaces{"get-workspaces", "GET", "/v0/workspaces"};
struct GetWorkspacesParams;
using GetWorkspacesOK = Response<kGetWorkspaces, 200, std::optional<models::GetWorkspacesOKBody>>;
using GetWorkspacesReader = Reader<GetWorkspacesOK>;

// The counterpart of kGetConfigWorkspace, whose name is singular while this one is plural. Both
// use the same path and the same ConfigWorkspaces answer.
inline constexpr OperationInfo kSetConfigWorkspaces{"set-config-workspaces", "PUT",
                                                    "/v0/workspaces/config"};
struct SetConfigWorkspacesParams;
using SetConfigWorkspacesOK =
    Response<kSetConfigWorkspaces, 200, std::optional<models::ConfigWorkspaces>>;
using SetConfigWorkspacesReader = Reader<SetConfigWorkspacesOK>;

// Two success statuses are declared. In HTTP, 202 means that the request was accepted but need not
// be finished, so a caller who gets StopWorkspaceAccepted cannot assume that the workspace has
// stopped. Both answers carry SuccessMsg and differ as types by the code alone, which is how the
// result keeps that distinction.
inline constexpr OperationInfo kStopWorkspace{"stop-workspace", "PUT", "/v0/workspaces/{id}/stop"};
struct StopWorkspaceParams;
using StopWorkspaceOK = Response<kStopWorkspace, 200, std::optional<models::SuccessMsg>>;
using StopWorkspaceAccepted = Response<kStopWorkspace, 202, std::optional<models::SuccessMsg>>;
using StopWorkspaceReader = Reader<StopWorkspaceOK, StopWorkspaceAccepted>;

inline constexpr OperationInfo kUpdateWorkspace{"update-workspace", "PATCH", "/v0/workspaces/{id}"};
struct UpdateWorkspaceParams;
using UpdateWorkspaceOK = Response<kUpdateWorkspace, 200, std::optional<models::Workspace>>;
using UpdateWorkspaceReader = Reader<UpdateWorkspaceOK>;

// Workspace DevURLs.
inline constexpr OperationInfo kCreateWorkspaceDevurl{"create-workspace-devurl", "POST",
                                                      "/v0/workspaces/{id}/devurls"};
// Creation is declared with 200 here, so the alias ends in OK, unlike kCreateWorkspace with its
// 201. In the DevURL paths {id} is the workspace and {devurl} the DevURL.
struct CreateWorkspaceDevurlParams;
using CreateWorkspaceDevurlOK =
    Response<kCreateWorkspaceDevurl, 200, std::optional<models::DevURL>>;
using CreateWorkspaceDevurlReader = Reader<CreateWorkspaceDevurlOK>;

inline constexpr OperationInfo kDeleteWorkspaceDevurl{"delete-workspace-devurl", "DELETE",
                                                      "/v0/workspaces/{id}/devurls/{devurl}"};
struct DeleteWorkspaceDevurlParams;
using DeleteWorkspaceDevurlOK =
    Response<kDeleteWorkspaceDevurl, 200, std::optional<models::SuccessMsg>>;
using DeleteWorkspaceDevurlReader = Reader<DeleteWorkspaceDevurlOK>;

// Status of one DevURL as a single model; kListWorkspaceDevurlStatus gives a vector of the same
// model for one workspace.
inline constexpr OperationInfo kGetWorkspaceDevurlStatus{
    "get-workspace-devurl-status", "GET", "/v0/workspaces/{id}/devurls/{devurl}/status"};
struct GetWorkspaceDevurlStatusParams;
using GetWorkspaceDevurlStatusOK =
    Response<kGetWorkspaceDevurlStatus, 200, std::optional<models::Status>>;
using GetWorkspaceDevurlStatusReader = Reader<GetWorkspaceDevurlStatusOK>;

inline constexpr OperationInfo kGetWorkspaceDevurls{"get-workspace-devurls", "GET",
                                                    "/v0/workspaces/{id}/devurls"};
struct GetWorkspaceDevurlsParams;
using GetWorkspaceDevurlsOK =
    Response<kGetWorkspaceDevurls, 200, std::vector<std::optional<models::DevURL>>>;
using GetWorkspaceDevurlsReader = Reader<GetWorkspaceDevurlsOK>;

// "status" is a fixed word at the position of {devurl}. The operations on "/devurls/{devurl}"
// itself use PUT and DELETE, so this GET stays distinct from them even for a DevURL named
// "status".
inline constexpr OperationInfo kListWorkspaceDevurlStatus{"list-workspace-devurl-status", "GET",
                                                          "/v0/workspaces/{id}/devurls/status"};
struct ListWorkspaceDevurlStatusParams;
using ListWorkspaceDevurlStatusOK =
    Response<kListWorkspaceDevurlStatus, 200, std::vector<std::optional<models::Status>>>;
using ListWorkspaceDevurlStatusReader = Reader<ListWorkspaceDevurlStatusOK>;

// Uses PUT where the update of a workspace uses PATCH. The verb is taken from the constant, so it
// must not be guessed from the word "update" in the ID.
inline constexpr OperationInfo kUpdateWorkspaceDevurl{"update-workspace-devurl", "PUT",
                                                      "/v0/workspaces/{id}/devurls/{devurl}"};
struct UpdateWorkspaceDevurlParams;
using UpdateWorkspaceDevurlOK =
    Response<kUpdateWorkspaceDevurl, 200, std::optional<models::DevURL>>;
using UpdateWorkspaceDevurlReader = Reader<UpdateWorkspaceDevurlOK>;

// The audit log and usage metrics.
inline constexpr OperationInfo kActiveUsers{"active-users", "GET",
                                            "/v0/metrics/usage/active-users"};
struct ActiveUsersParams;
using ActiveUsersOK = Response<kActiveUsers, 200, std::optional<models::UserActivityResponse>>;
using ActiveUsersReader = Reader<ActiveUsersOK>;

// The body is a list of entries without any total beside it; the number comes from the separate
// kGetAuditCount. As these are two calls, entries written in between can make the two results
// disagree.
inline constexpr OperationInfo kGetAudit{"get-audit", "GET", "/v0/audit"};
struct GetAuditParams;
using GetAuditOK = Response<kGetAudit, 200, std::vector<std::optional<models::AuditLog>>>;
using GetAuditReader = Reader<GetAuditOK>;

inline constexpr OperationInfo kGetAuditCount{"get-audit-count", "GET", "/v0/audit/count"};
struct GetAuditCountParams;
using GetAuditCountOK = Response<kGetAuditCount, 200, std::optional<models::AuditCountResponse>>;
using GetAuditCountReader = Reader<GetAuditCountOK>;

// User avatars.
inline constexpr OperationInfo kDeleteUserAvatar{"delete-user-avatar", "DELETE",
                                                 "/private/users/{id}/avatar"};
// From this group on, the paths start with "/private" instead of "/v0". The prefix is part of
// Path, so both kinds hang below the same base path.
struct DeleteUserAvatarParams;
using DeleteUserAvatarOK =
    Response<kDeleteUserAvatar, 200, std::optional<models::DeleteUserAvatarResponse>>;
using DeleteUserAvatarReader = Reader<DeleteUserAvatarOK>;

// The fourth value replaces the JSON default for the request body. It says nothing about the
// answer, which is still decoded into a model.
inline constexpr OperationInfo kUpdateUserAvatar{"update-user-avatar", "PUT",
                                                 "/private/users/{id}/avatar", kOctetStream};
struct UpdateUserAvatarParams;
using UpdateUserAvatarOK =
    Response<kUpdateUserAvatar, 200, std::optional<models::UpdateUserAvatarResponse>>;
using UpdateUserAvatarReader = Reader<UpdateUserAvatarOK>;

// Workspace applications, templates and the DevURL host.
inline constexpr OperationInfo kGetDevurlHost{"get-devurl-host", "GET", "/private/devurls/host"};
struct GetDevurlHostParams;
using GetDevurlHostOK = Response<kGetDevurlHost, 200, std::optional<models::DevURLHostResponse>>;
using GetDevurlHostReader = Reader<GetDevurlHostOK>;

// Here {id} is a workspace. The applications come in one ListApplicationsResponse object, not as a
// bare vector.
inline constexpr OperationInfo kListGenericApps{"list-generic-apps", "GET",
                                                "/private/workspaces/{id}/apps"};
struct ListGenericAppsParams;
using ListGenericAppsOK =
    Response<kListGenericApps, 200, std::optional<models::ListApplicationsResponse>>;
using ListGenericAppsReader = Reader<ListGenericAppsOK>;

// "template" and "parse" are fixed words, and there is no placeholder: the call acts on no stored
// workspace. The answer is the TemplateVersion.
inline constexpr OperationInfo kParseTemplate{"parse-template", "PUT",
                                              "/private/workspaces/template/parse"};
struct ParseTemplateParams;
using ParseTemplateOK = Response<kParseTemplate, 200, std::optional<models::TemplateVersion>>;
using ParseTemplateReader = Reader<ParseTemplateOK>;

// Workspace providers and resource pools.
inline constexpr OperationInfo kCreateWorkspaceProvider{"create-workspace-provider", "POST",
                                                        "/private/workspace-providers"};
struct CreateWorkspaceProviderParams;
using CreateWorkspaceProviderCreated =
    Response<kCreateWorkspaceProvider, 201, std::optional<models::WorkspaceProviderGeneric>>;
using CreateWorkspaceProviderReader = Reader<CreateWorkspaceProviderCreated>;

inline constexpr OperationInfo kDeleteWorkspaceProvider{"delete-workspace-provider", "DELETE",
                                                        "/private/workspace-providers/{id}"};
struct DeleteWorkspaceProviderParams;
using DeleteWorkspaceProviderOK =
    Response<kDeleteWorkspaceProvider, 200, std::optional<models::SuccessMsg>>;
using DeleteWorkspaceProviderReader = Reader<DeleteWorkspaceProviderOK>;

// The "/icon" suffix is what keeps this call from being kDeleteWorkspaceProvider, which uses the
// same verb on the path without it.
inline constexpr OperationInfo kDeleteWorkspaceProviderIcon{
    "delete-workspace-provider-icon", "DELETE", "/private/workspace-providers/{id}/icon"};
struct DeleteWorkspaceProviderIconParams;
using DeleteWorkspaceProviderIconOK =
    Response<kDeleteWorkspaceProviderIcon, 200, std::optional<models::SuccessMsg>>;
using DeleteWorkspaceProviderIconReader = Reader<DeleteWorkspaceProviderIconOK>;

inline constexpr OperationInfo kGetResourcePool{"get-resource-pool", "GET",
                                                "/private/resource-pools/{id}"};
struct GetResourcePoolParams;
using GetResourcePoolOK =
    Response<kGetResourcePool, 200, std::optional<models::ResourcePoolKubernetes>>;
using GetResourcePoolReader = Reader<GetResourcePoolOK>;

inline constexpr OperationInfo kGetWorkspaceProvider{"get-workspace-provider", "GET",
                                                     "/private/workspace-providers/{id}"};
struct GetWorkspaceProviderParams;
using GetWorkspaceProviderOK =
    Response<kGetWorkspaceProvider, 200, std::optional<models::WorkspaceProviderGeneric>>;
using GetWorkspaceProviderReader = Reader<GetWorkspaceProviderOK>;

// Although the ID names a workspace provider, the path lies below "resource-pools", next to
// kGetResourcePool. A change to the provider paths therefore does not carry over to this one.
inline constexpr OperationInfo kGetWorkspaceProviderInstanceTypes{
    "get-workspace-provider-instance-types", "GET", "/private/resource-pools/{id}/instance-types"};
struct GetWorkspaceProviderInstanceTypesParams;
using GetWorkspaceProviderInstanceTypesOK =
    Response<kGetWorkspaceProviderInstanceTypes, 200,
             std::optional<models::ResourcePoolInstanceTypes>>;
using GetWorkspaceProviderInstanceTypesReader = Reader<GetWorkspaceProviderInstanceTypesOK>;

// One WorkspaceProviders object holds the whole answer, in contrast to kGetWorkspaceProvider,
// which returns a WorkspaceProviderGeneric directly.
inline constexpr OperationInfo kListWorkspaceProviders{"list-workspace-providers", "GET",
                                                       "/private/workspace-providers"};
struct ListWorkspaceProvidersParams;
using ListWorkspaceProvidersOK =
    Response<kListWorkspaceProviders, 200, std::optional<models::WorkspaceProviders>>;
using ListWorkspaceProvidersReader = Reader<ListWorkspaceProvidersOK>;

// Uses PUT, not PATCH, on the path shared with reading and deletion. By HTTP semantics PUT
// replaces the resource, so fields left out should not be expected to keep their old values.
inline constexpr OperationInfo kUpdateWorkspaceProvider{"update-workspace-provider", "PUT",
                                                        "/private/workspace-providers/{id}"};
struct UpdateWorkspaceProviderParams;
using UpdateWorkspaceProviderOK =
    Response<kUpdateWorkspaceProvider, 200, std::optional<models::WorkspaceProviderGeneric>>;
using UpdateWorkspaceProviderReader = Reader<UpdateWorkspaceProviderOK>;

inline constexpr OperationInfo kUpdateWorkspaceProviderIcon{
    "update-workspace-provider-icon", "PUT", "/private/workspace-providers/{id}/icon",
    kOctetStream};
struct UpdateWorkspaceProviderIconParams;
using UpdateWorkspaceProviderIconOK =
    Response<kUpdateWorkspaceProviderIcon, 200,
             std::optional<models::UpdateWorkspaceProviderIconResponse>>;
using UpdateWorkspaceProviderIconReader = Reader<UpdateWorkspaceProviderIconOK>;

// Satellites.
inline constexpr OperationInfo kCreateSatellite{"create-satellite", "POST", "/private/satellites"};
struct CreateSatelliteParams;
using CreateSatelliteCreated =
    Response<kCreateSatellite, 201, std::optional<models::GetSatelliteResponse>>;
using CreateSatelliteReader = Reader<CreateSatelliteCreated>;

// A POST that is declared with 200, as its answer is the result of a check and not a created
// resource. It lies below "satellite-internal", apart from the "satellites" path.
inline constexpr OperationInfo kSatelliteProxyPreflight{
    "satellite-proxy-preflight", "POST", "/private/satellite-internal/proxy-preflight"};
struct SatelliteProxyPreflightParams;
using SatelliteProxyPreflightOK =
    Response<kSatelliteProxyPreflight, 200, std::optional<models::SatellitePreflightResponse>>;
using SatelliteProxyPreflightReader = Reader<SatelliteProxyPreflightOK>;

// The deployment configuration and feature flags.
inline constexpr OperationInfo kGetConfigAppearance{"get-config-appearance", "GET",
                                                    "/private/appearance/config"};
// Its record has no fields and an empty description, so the request depends on nothing from the
// caller. The answer payload has the same type as SetConfigAppearanceParams::Request, so a caller
// can read the configuration, change it and pass it on to kSetConfigAppearance.
struct GetConfigAppearanceParams;
using GetConfigAppearanceOK =
    Response<kGetConfigAppearance, 200, std::optional<models::ConfigAppearance>>;
using GetConfigAppearanceReader = Reader<GetConfigAppearanceOK>;

inline constexpr OperationInfo kGetConfigSSH{"get-config-ssh", "GET", "/private/ssh/config"};
struct GetConfigSSHParams;
using GetConfigSSHOK = Response<kGetConfigSSH, 200, std::optional<models::ConfigSSHSettings>>;
using GetConfigSSHReader = Reader<GetConfigSSHOK>;

inline constexpr OperationInfo kGetFeatureFlags{"get-feature-flags", "GET",
                                                "/private/feature-flags"};
// The record's one field is the optional query parameter "experimental". Being an optional bool it
// has three states, so leaving it unset is distinct from setting it to false.
struct GetFeatureFlagsParams;
using GetFeatureFlagsOK =
    Response<kGetFeatureFlags, 200, std::optional<models::FeatureFlagsResponse>>;
using GetFeatureFlagsReader = Reader<GetFeatureFlagsOK>;

// The names say ICE while the path and the model say WebRTC; both refer to the same configuration.
inline constexpr OperationInfo kGetIceConfig{"get-ice-config", "GET", "/private/webrtc/config"};
struct GetIceConfigParams;
using GetIceConfigOK = Response<kGetIceConfig, 200, std::optional<models::ConfigWebRTC>>;
using GetIceConfigReader = Reader<GetIceConfigOK>;

inline constexpr OperationInfo kPutFeatureFlags{"put-feature-flags", "PUT",
                                                "/private/feature-flags"};
// The request and answer types differ: the record takes SetFeatureFlagRequest and the answer is
// FeatureFlagsResponse. What was read with kGetFeatureFlags can therefore not be sent back as it
// is, unlike the appearance, SSH and WebRTC configurations.
struct PutFeatureFlagsParams;
using PutFeatureFlagsOK =
    Response<kPutFeatureFlags, 200, std::optional<models::FeatureFlagsResponse>>;
using PutFeatureFlagsReader = Reader<PutFeatureFlagsOK>;

inline constexpr OperationInfo kSetConfigAppearance{"set-config-appearance", "PUT",
                                                    "/private/appearance/config"};
struct SetConfigAppearanceParams;
using SetConfigAppearanceOK =
    Response<kSetConfigAppearance, 200, std::optional<models::ConfigAppearance>>;
using SetConfigAppearanceReader = Reader<SetConfigAppearanceOK>;

inline constexpr OperationInfo kSetConfigSSH{"set-config-ssh", "PUT", "/private/ssh/config"};
struct SetConfigSSHParams;
using SetConfigSSHOK = Response<kSetConfigSSH, 200, std::optional<models::ConfigSSHSettings>>;
using SetConfigSSHReader = Reader<SetConfigSSHOK>;

// The one configuration setter in this group that uses PATCH; appearance and SSH use PUT. The
// request body is still the full ConfigWebRTC model that kGetIceConfig returns.
inline constexpr OperationInfo kSetIceConfig{"set-ice-config", "PATCH", "/private/webrtc/config"};
struct SetIceConfigParams;
using SetIceConfigOK = Response<kSetIceConfig, 200, std::optional<models::ConfigWebRTC>>;
using SetIceConfigReader = Reader<SetIceConfigOK>;

// TLS certificates.
inline constexpr OperationInfo kDeleteTLSCerts{"delete-tls-certs", "DELETE", "/private/tls"};
// The path has no placeholder to select a certificate, so the call addresses "/private/tls" as a
// whole, the same resource that kGetTLSCerts lists.
struct DeleteTLSCertsParams;
using DeleteTLSCertsOK = Response<kDeleteTLSCerts, 200, std::optional<models::SuccessMsg>>;
using DeleteTLSCertsReader = Reader<DeleteTLSCertsOK>;

inline constexpr OperationInfo kGenerateLetsEncryptCert{"generate-lets-encrypt-cert", "POST",
                                                        "/private/tls/acme"};
// Answers with the same TLSCertificateResponse and 201 as kUploadTLSCert, but the types stay apart
// because the operation is part of them.
struct GenerateLetsEncryptCertParams;
using GenerateLetsEncryptCertCreated =
    Response<kGenerateLetsEncryptCert, 201, std::optional<models::TLSCertificateResponse>>;
using GenerateLetsEncryptCertReader = Reader<GenerateLetsEncryptCertCreated>;

inline constexpr OperationInfo kGetConfigTLS{"get-config-tls", "GET", "/private/tls/config"};
struct GetConfigTLSParams;
using GetConfigTLSOK = Response<kGetConfigTLS, 200, std::optional<models::ConfigTLSSettings>>;
using GetConfigTLSReader = Reader<GetConfigTLSOK>;

inline constexpr OperationInfo kGetTLSCerts{"get-tls-certs", "GET", "/private/tls"};
struct GetTLSCertsParams;
using GetTLSCertsOK = Response<kGetTLSCerts, 200, std::optional<models::GetCertificatesResponse>>;
using GetTLSCertsReader = Reader<GetTLSCertsOK>;

// The providers come from "acme-providers", a sibling of the "acme" path that
// kGenerateLetsEncryptCert posts to, not a segment below it.
inline constexpr OperationInfo kListAllDNSProviders{"list-all-dns-providers", "GET",
                                                    "/private/tls/acme-providers"};
struct ListAllDNSProvidersParams;
using ListAllDNSProvidersOK =
    Response<kListAllDNSProviders, 200, std::optional<models::LetsEncryptSupportedDNSProviders>>;
using ListAllDNSProvidersReader = Reader<ListAllDNSProvidersOK>;

inline constexpr OperationInfo kSetConfigTLS{"set-config-tls", "PUT", "/private/tls/config"};
struct SetConfigTLSParams;
using SetConfigTLSOK = Response<kSetConfigTLS, 200, std::optional<models::ConfigTLSSettings>>;
using SetConfigTLSReader = Reader<SetConfigTLSOK>;

// A PUT that is declared with 201, the sole one in this header, so its answer is
// UploadTLSCertCreated. Code that expects 200 from each PUT would not fit it.
inline constexpr OperationInfo kUploadTLSCert{"upload-tls-cert", "PUT", "/private/tls/custom"};
struct UploadTLSCertParams;
using UploadTLSCertCreated =
    Response<kUploadTLSCert, 201, std::optional<models::TLSCertificateResponse>>;
using UploadTLSCertReader = Reader<UploadTLSCertCreated>;

// The changelog, the version and analytics events.
inline constexpr OperationInfo kGetChangelog{"get-changelog", "GET", "/private/docs/changelogs"};
// The path has no segment for a version; the versions themselves are listed by
// kListChangelogVersions one segment below.
struct GetChangelogParams;
using GetChangelogOK = Response<kGetChangelog, 200, std::optional<models::GetChangelogResponse>>;
using GetChangelogReader = Reader<GetChangelogOK>;

inline constexpr OperationInfo kGetVersion{"get-version", "GET", "/private/version"};
struct GetVersionParams;
using GetVersionOK = Response<kGetVersion, 200, std::optional<models::Version>>;
using GetVersionReader = Reader<GetVersionOK>;

inline constexpr OperationInfo kListChangelogVersions{"list-changelog-versions", "GET",
                                                      "/private/docs/changelogs/versions"};
struct ListChangelogVersionsParams;
using ListChangelogVersionsOK =
    Response<kListChangelogVersions, 200, std::optional<models::ListChangelogVersionsResponse>>;
using ListChangelogVersionsReader = Reader<ListChangelogVersionsOK>;

inline constexpr OperationInfo kPostAmplitudeEvents{"post-amplitude-events", "POST",
                                                    "/private/amplitude/events"};
// The one operation here with a declared failure answer. Its 412 body is a raw JSON value and not
// a model, so a caller has to inspect its shape at run time. Both answers are in the Reader, which
// makes 412 a described result of this operation next to 200.
struct PostAmplitudeEventsParams;
using PostAmplitudeEventsOK =
    Response<kPostAmplitudeEvents, 200, std::optional<models::AmplitudeEventResponse>>;
using PostAmplitudeEventsPreconditionFailed =
    ErrorResponse<kPostAmplitudeEvents, 412, platform::json::Value>;
using PostAmplitudeEventsReader =
    Reader<PostAmplitudeEventsOK, PostAmplitudeEventsPreconditionFailed>;

// The two success answers of StopWorkspace; exactly one is held.
using StopWorkspaceResult = std::variant<StopWorkspaceOK, StopWorkspaceAccepted>;

}  // namespace jovix::operations
