// Typed API records of users, organizations and their members, API keys and
// feature flags.
// Each record is described once; the JSON reader and writer walk that
// description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.h"

namespace jovix::models {

namespace json = platform::json;

// Holds the user, organization, API key and feature flag records as plain structs with a static
// Describe() that binds a field name and JSON key to each member. String, number and bool fields
// are marked OmitEmpty and vanish from the text at their zero value, while list fields are not
// marked and keep their key even when empty. Fields that carry passwords, tokens or generated keys
// are also marked Secret. A new member needs both a declaration and a Describe() entry, placed in
// byte order of the keys.
struct User {
  std::string avatar_hash;
  std::string created_at;
  // False is the empty value of a bool, so an account with false here is written without the key.
  // The default initializer keeps a fresh record from holding an indeterminate value.
  bool decomissioned = false;
  // The field name ends in URI because the rules test expects that word of a key in capitals.
  std::string dotfiles_git_uri;
  std::string email;
  std::string id;
  std::string key_regenerated_at;
  std::string login_type;
  std::string name;
  std::string relatime;
  // A list keeps its key when empty, so this is the one key a zero User writes.
  json::List<std::string> roles;
  std::string shell;
  std::string status;
  bool temporary_password = false;
  std::string updated_at;
  std::string username;

  // Static and constexpr, so the description needs no record instance; it holds member pointers
  // that the reader and writer apply to the record at hand.
  static constexpr auto Describe() {
    // The order here sets the order of keys in the text, and the rules test fails on an entry out
    // of byte order.
    return json::Fields(
        json::Field("AvatarHash", "avatar_hash", &User::avatar_hash).OmitEmpty(),
        json::Field("CreatedAt", "created_at", &User::created_at).OmitEmpty(),
        json::Field("Decomissioned", "decomissioned", &User::decomissioned).OmitEmpty(),
        json::Field("DotfilesGitURI", "dotfiles_git_uri", &User::dotfiles_git_uri).OmitEmpty(),
        json::Field("Email", "email", &User::email).OmitEmpty(),
        json::Field("ID", "id", &User::id).OmitEmpty(),
        json::Field("KeyRegeneratedAt", "key_regenerated_at", &User::key_regenerated_at)
            .OmitEmpty(),
        json::Field("LoginType", "login_type", &User::login_type).OmitEmpty(),
        json::Field("Name", "name", &User::name).OmitEmpty(),
        json::Field("Relatime", "relatime", &User::relatime).OmitEmpty(),
        json::Field("Roles", "roles", &User::roles),
        json::Field("Shell", "shell", &User::shell).OmitEmpty(),
        json::Field("Status", "status", &User::status).OmitEmpty(),
        json::Field("TemporaryPassword", "temporary_password", &User::temporary_password)
            .OmitEmpty(),
        json::Field("UpdatedAt", "updated_at", &User::updated_at).OmitEmpty(),
        json::Field("Username", "username", &User::username).OmitEmpty());
  }
};

// Carries the same members as User plus has_active_workspaces, joined_at, organization_roles and
// roles_updated_at. They are repeated rather than embedded, because the rules test rejects
// embedded fields. A member added to User doesn't appear here by itself.
struct OrganizationUser {
  std::string avatar_hash;
  std::string created_at;
  bool decomissioned = false;
  std::string dotfiles_git_uri;
  std::string email;
  bool has_active_workspaces = false;
  std::string id;
  std::string joined_at;
  std::string key_regenerated_at;
  std::string login_type;
  std::string name;
  // Kept apart from roles below under its own key. Both lists are written even when empty, so a
  // zero record has exactly these two keys.
  json::List<std::string> organization_roles;
  std::string relatime;
  json::List<std::string> roles;
  // Comes after roles in Describe(), since a key that is a prefix of another sorts first.
  std::string roles_updated_at;
  std::string shell;
  std::string status;
  bool temporary_password = false;
  std::string updated_at;
  std::string username;

  static constexpr auto Describe() {
    // The members that User lacks are slotted in by key, not added at the end:
    // has_active_workspaces goes between email and id, and joined_at between id and
    // key_regenerated_at.
    return json::Fields(
        json::Field("AvatarHash", "avatar_hash", &OrganizationUser::avatar_hash).OmitEmpty(),
        json::Field("CreatedAt", "created_at", &OrganizationUser::created_at).OmitEmpty(),
        json::Field("Decomissioned", "decomissioned", &OrganizationUser::decomissioned).OmitEmpty(),
        json::Field("DotfilesGitURI", "dotfiles_git_uri", &OrganizationUser::dotfiles_git_uri)
            .OmitEmpty(),
        json::Field("Email", "email", &OrganizationUser::email).OmitEmpty(),
        json::Field("HasActiveWorkspaces", "has_active_workspaces",
                    &OrganizationUser::has_active_workspaces)
            .OmitEmpty(),
        json::Field("ID", "id", &OrganizationUser::id).OmitEmpty(),
        json::Field("JoinedAt", "joined_at", &OrganizationUser::joined_at).OmitEmpty(),
        json::Field("KeyRegeneratedAt", "key_regenerated_at", &OrganizationUser::key_regenerated_at)
            .OmitEmpty(),
        json::Field("LoginType", "login_type", &OrganizationUser::login_type).OmitEmpty(),
        json::Field("Name", "name", &OrganizationUser::name).OmitEmpty(),
        json::Field("OrganizationRoles", "organization_roles",
                    &OrganizationUser::organization_roles),
        json::Field("Relatime", "relatime", &OrganizationUser::relatime).OmitEmpty(),
        json::Field("Roles", "roles", &OrganizationUser::roles),
        json::Field("RolesUpdatedAt", "roles_updated_at", &OrganizationUser::roles_updated_at)
            .OmitEmpty(),
        json::Field("Shell", "shell", &OrganizationUser::shell).OmitEmpty(),
        json::Field("Status", "status", &OrganizationUser::status).OmitEmpty(),
        json::Field("TemporaryPassword", "temporary_password",
                    &OrganizationUser::temporary_password)
            .OmitEmpty(),
        json::Field("UpdatedAt", "updated_at", &OrganizationUser::updated_at).OmitEmpty(),
        json::Field("Username", "username", &OrganizationUser::username).OmitEmpty());
  }
};

// Differs from User in having no decomissioned and in splitting key_regenerated_at into separate
// gpg and ssh members. The satellite preflight response nests this type, so a change here also
// changes that record's text.
struct DBUser {
  std::string avatar_hash;
  std::string created_at;
  std::string dotfiles_git_uri;
  std::string email;
  // Its field name is GpgKeyRegeneratedAt while the ssh one below is SSHKeyRegeneratedAt: the
  // rules test capitalizes "ssh" as a whole word but not "gpg".
  std::string gpg_key_regenerated_at;
  std::string id;
  std::string login_type;
  std::string name;
  std::string relatime;
  json::List<std::string> roles;
  std::string shell;
  std::string ssh_key_regenerated_at;
  std::string status;
  bool temporary_password = false;
  std::string updated_at;
  std::string username;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AvatarHash", "avatar_hash", &DBUser::avatar_hash).OmitEmpty(),
        json::Field("CreatedAt", "created_at", &DBUser::created_at).OmitEmpty(),
        json::Field("DotfilesGitURI", "dotfiles_git_uri", &DBUser::dotfiles_git_uri).OmitEmpty(),
        json::Field("Email", "email", &DBUser::email).OmitEmpty(),
        json::Field("GpgKeyRegeneratedAt", "gpg_key_regenerated_at",
                    &DBUser::gpg_key_regenerated_at)
            .OmitEmpty(),
        json::Field("ID", "id", &DBUser::id).OmitEmpty(),
        json::Field("LoginType", "login_type", &DBUser::login_type).OmitEmpty(),
        json::Field("Name", "name", &DBUser::name).OmitEmpty(),
        json::Field("Relatime", "relatime", &DBUser::relatime).OmitEmpty(),
        json::Field("Roles", "roles", &DBUser::roles),
        json::Field("Shell", "shell", &DBUser::shell).OmitEmpty(),
        json::Field("SSHKeyRegeneratedAt", "ssh_key_regenerated_at",
                    &DBUser::ssh_key_regenerated_at)
            .OmitEmpty(),
        json::Field("Status", "status", &DBUser::status).OmitEmpty(),
        json::Field("TemporaryPassword", "temporary_password", &DBUser::temporary_password)
            .OmitEmpty(),
        json::Field("UpdatedAt", "updated_at", &DBUser::updated_at).OmitEmpty(),
        json::Field("Username", "username", &DBUser::username).OmitEmpty());
  }
};

// With only an email set, the text holds two keys, email and organizations, because the list is
// written regardless.
struct CreateUserRequest {
  std::string email;
  std::string login_type;
  std::string name;
  json::List<std::string> organizations;
  // Secret() doesn't take the key out of the text: the rules test requires a filled password to be
  // written like other filled fields.
  std::string password;
  std::string shell;
  // Only true produces a key; false reads the same as a field that was not given.
  bool temporary_password = false;
  std::string username;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Email", "email", &CreateUserRequest::email).OmitEmpty(),
        json::Field("LoginType", "login_type", &CreateUserRequest::login_type).OmitEmpty(),
        json::Field("Name", "name", &CreateUserRequest::name).OmitEmpty(),
        json::Field("Organizations", "organizations", &CreateUserRequest::organizations),
        json::Field("Password", "password", &CreateUserRequest::password).OmitEmpty().Secret(),
        json::Field("Shell", "shell", &CreateUserRequest::shell).OmitEmpty(),
        json::Field("TemporaryPassword", "temporary_password",
                    &CreateUserRequest::temporary_password)
            .OmitEmpty(),
        json::Field("Username", "username", &CreateUserRequest::username).OmitEmpty());
  }
};

// A field left at its zero value is not sent, so the text names the fields that were set, plus
// roles. Setting only name to "x" yields the keys name and roles.
struct UpdateUserRequest {
  bool decomissioned = false;
  std::string dotfiles_git_uri;
  std::string email;
  std::string login_type;
  std::string name;
  // Separate from password, and both are marked Secret in Describe().
  std::string old_password;
  std::string password;
  // Sent only when true, so a false here can't be told apart from an untouched field.
  bool revoked = false;
  // Written even when the caller didn't touch it, so a request meant to change something else
  // still carries a roles key.
  json::List<std::string> roles;
  std::string shell;
  bool temporary_password = false;
  std::string username;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Decomissioned", "decomissioned", &UpdateUserRequest::decomissioned)
            .OmitEmpty(),
        json::Field("DotfilesGitURI", "dotfiles_git_uri", &UpdateUserRequest::dotfiles_git_uri)
            .OmitEmpty(),
        json::Field("Email", "email", &UpdateUserRequest::email).OmitEmpty(),
        json::Field("LoginType", "login_type", &UpdateUserRequest::login_type).OmitEmpty(),
        json::Field("Name", "name", &UpdateUserRequest::name).OmitEmpty(),
        json::Field("OldPassword", "old_password", &UpdateUserRequest::old_password)
            .OmitEmpty()
            .Secret(),
        json::Field("Password", "password", &UpdateUserRequest::password).OmitEmpty().Secret(),
        json::Field("Revoked", "revoked", &UpdateUserRequest::revoked).OmitEmpty(),
        json::Field("Roles", "roles", &UpdateUserRequest::roles),
        json::Field("Shell", "shell", &UpdateUserRequest::shell).OmitEmpty(),
        json::Field("TemporaryPassword", "temporary_password",
                    &UpdateUserRequest::temporary_password)
            .OmitEmpty(),
        json::Field("Username", "username", &UpdateUserRequest::username).OmitEmpty());
  }
};

// Holds the public key alone, and so has no Secret mark. An empty key gives a record without keys.
struct SSHKeyPair {
  std::string public_key;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("PublicKey", "public_key", &SSHKeyPair::public_key).OmitEmpty());
  }
};

// The token is the whole content of the record, and its single field is both omitted when empty
// and marked Secret.
struct OIDCAccessToken {
  std::string access_token;

  static constexpr auto Describe() {
    return json::Fields(json::Field("AccessToken", "access_token", &OIDCAccessToken::access_token)
                            .OmitEmpty()
                            .Secret());
  }
};

struct DeleteUserAvatarResponse {
  std::string new_hash;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("NewHash", "new_hash", &DeleteUserAvatarResponse::new_hash).OmitEmpty());
  }
};

// Has the same shape as DeleteUserAvatarResponse but stays a type of its own, so the two can
// change separately and the rules test reports them by their own names.
struct UpdateUserAvatarResponse {
  std::string new_hash;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("NewHash", "new_hash", &UpdateUserAvatarResponse::new_hash).OmitEmpty());
  }
};

// Must come after OrganizationUser, because std::optional needs the complete type of the members
// it holds.
struct Organization {
  // Zero is left out of the text, so a reader sees a missing key both for zero and for a value
  // that was never set. The same holds for the two rates and the workspace count.
  int64_t auto_off_threshold = 0;
  double cpu_provisioning_rate = 0;
  std::string created_at;
  // The trailing underscore avoids the C++ keyword; the JSON key is plain "default" and the field
  // name is "Default".
  bool default_ = false;
  std::string description;
  std::string id;
  // The elements are optional, so code that walks the list has to check an element before
  // dereferencing it. The list key is written even without members.
  json::List<std::optional<OrganizationUser>> members;
  double memory_provisioning_rate = 0;
  std::string name;
  std::string updated_at;
  bool workspace_auto_off = false;
  // A count carried in the record, not computed from members or from other data here.
  int64_t workspace_count = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AutoOffThreshold", "auto_off_threshold", &Organization::auto_off_threshold)
            .OmitEmpty(),
        json::Field("CPUProvisioningRate", "cpu_provisioning_rate",
                    &Organization::cpu_provisioning_rate)
            .OmitEmpty(),
        json::Field("CreatedAt", "created_at", &Organization::created_at).OmitEmpty(),
        json::Field("Default", "default", &Organization::default_).OmitEmpty(),
        json::Field("Description", "description", &Organization::description).OmitEmpty(),
        json::Field("ID", "id", &Organization::id).OmitEmpty(),
        json::Field("Members", "members", &Organization::members),
        json::Field("MemoryProvisioningRate", "memory_provisioning_rate",
                    &Organization::memory_provisioning_rate)
            .OmitEmpty(),
        json::Field("Name", "name", &Organization::name).OmitEmpty(),
        json::Field("UpdatedAt", "updated_at", &Organization::updated_at).OmitEmpty(),
        json::Field("WorkspaceAutoOff", "workspace_auto_off", &Organization::workspace_auto_off)
            .OmitEmpty(),
        json::Field("WorkspaceCount", "workspace_count", &Organization::workspace_count)
            .OmitEmpty());
  }
};

// Takes the settings of Organization and leaves out id, the two timestamps, members and
// workspace_count. With no list among them, a zero request writes no keys.
struct CreateOrganizationRequest {
  int64_t auto_off_threshold = 0;
  double cpu_provisioning_rate = 0;
  bool default_ = false;
  std::string description;
  double memory_provisioning_rate = 0;
  std::string name;
  bool workspace_auto_off = false;

  static constexpr auto Describe() {
    // The word "cpu" is capitalized in the field name, giving CPUProvisioningRate, while "auto",
    // "off" and "memory" only get a first capital.
    return json::Fields(
        json::Field("AutoOffThreshold", "auto_off_threshold",
                    &CreateOrganizationRequest::auto_off_threshold)
            .OmitEmpty(),
        json::Field("CPUProvisioningRate", "cpu_provisioning_rate",
                    &CreateOrganizationRequest::cpu_provisioning_rate)
            .OmitEmpty(),
        json::Field("Default", "default", &CreateOrganizationRequest::default_).OmitEmpty(),
        json::Field("Description", "description", &CreateOrganizationRequest::description)
            .OmitEmpty(),
        json::Field("MemoryProvisioningRate", "memory_provisioning_rate",
                    &CreateOrganizationRequest::memory_provisioning_rate)
            .OmitEmpty(),
        json::Field("Name", "name", &CreateOrganizationRequest::name).OmitEmpty(),
        json::Field("WorkspaceAutoOff", "workspace_auto_off",
                    &CreateOrganizationRequest::workspace_auto_off)
            .OmitEmpty());
  }
};

// Has the same seven members as CreateOrganizationRequest, declared separately, so a setting added
// to one has to be added to the other by hand if both should accept it.
struct UpdateOrganizationSpec {
  // A threshold of 0 leaves no key, so the text shows no difference between zero and unset; a
  // value of 30 is written.
  int64_t auto_off_threshold = 0;
  double cpu_provisioning_rate = 0;
  bool default_ = false;
  std::string description;
  double memory_provisioning_rate = 0;
  std::string name;
  // Likewise sent only when true.
  bool workspace_auto_off = false;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AutoOffThreshold", "auto_off_threshold",
                    &UpdateOrganizationSpec::auto_off_threshold)
            .OmitEmpty(),
        json::Field("CPUProvisioningRate", "cpu_provisioning_rate",
                    &UpdateOrganizationSpec::cpu_provisioning_rate)
            .OmitEmpty(),
        json::Field("Default", "default", &UpdateOrganizationSpec::default_).OmitEmpty(),
        json::Field("Description", "description", &UpdateOrganizationSpec::description).OmitEmpty(),
        json::Field("MemoryProvisioningRate", "memory_provisioning_rate",
                    &UpdateOrganizationSpec::memory_provisioning_rate)
            .OmitEmpty(),
        json::Field("Name", "name", &UpdateOrganizationSpec::name).OmitEmpty(),
        json::Field("WorkspaceAutoOff", "workspace_auto_off",
                    &UpdateOrganizationSpec::workspace_auto_off)
            .OmitEmpty());
  }
};

// The two fields are treated differently when empty: roles is still written, user_id is dropped. A
// zero request therefore has the single key roles.
struct AddOrganizationMemberRequest {
  json::List<std::string> roles;
  std::string user_id;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Roles", "roles", &AddOrganizationMemberRequest::roles),
        json::Field("UserID", "user_id", &AddOrganizationMemberRequest::user_id).OmitEmpty());
  }
};

struct UpdateOrganizationMemberRequest {
  json::List<std::string> roles;

  static constexpr auto Describe() {
    // Without OmitEmpty an empty role list still reaches the text, so the request never turns into
    // an object without keys.
    return json::Fields(json::Field("Roles", "roles", &UpdateOrganizationMemberRequest::roles));
  }
};

// Describes a key by its id, name and use but has no member for the key's value, so nothing here
// is marked Secret.
struct APIKey {
  bool application = false;
  std::string id;
  // A plain string, with no parsing or format check in the record; empty means the key is left
  // out.
  std::string last_used;
  std::string name;
  std::string user_id;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Application", "application", &APIKey::application).OmitEmpty(),
                        json::Field("ID", "id", &APIKey::id).OmitEmpty(),
                        json::Field("LastUsed", "last_used", &APIKey::last_used).OmitEmpty(),
                        json::Field("Name", "name", &APIKey::name).OmitEmpty(),
                        json::Field("UserID", "user_id", &APIKey::user_id).OmitEmpty());
  }
};

struct GenerateApplicationAPIKeyRequest {
  std::string name;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Name", "name", &GenerateApplicationAPIKeyRequest::name).OmitEmpty());
  }
};

// The one API key record here that carries the key itself, hence the Secret mark on its field.
struct GenerateApplicationAPIKeyResponse {
  std::string key;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Key", "key", &GenerateApplicationAPIKeyResponse::key).OmitEmpty().Secret());
  }
};

// Also used as the element type of the two feature flag lists below, so it has to be declared
// before them.
struct FeatureFlag {
  std::string description;
  std::string documentation_link;
  // A disabled flag has no enabled key in the text: a flag with only feature set to "x" is written
  // with the keys feature and known_issues.
  bool enabled = false;
  std::string feature;
  std::string feedback_link;
  std::string image_path;
  // The only field of the record written while empty.
  json::List<std::string> known_issues;
  std::string name;
  std::string stage;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Description", "description", &FeatureFlag::description).OmitEmpty(),
        json::Field("DocumentationLink", "documentation_link", &FeatureFlag::documentation_link)
            .OmitEmpty(),
        json::Field("Enabled", "enabled", &FeatureFlag::enabled).OmitEmpty(),
        json::Field("Feature", "feature", &FeatureFlag::feature).OmitEmpty(),
        json::Field("FeedbackLink", "feedback_link", &FeatureFlag::feedback_link).OmitEmpty(),
        json::Field("ImagePath", "image_path", &FeatureFlag::image_path).OmitEmpty(),
        json::Field("KnownIssues", "known_issues", &FeatureFlag::known_issues),
        json::Field("Name", "name", &FeatureFlag::name).OmitEmpty(),
        json::Field("Stage", "stage", &FeatureFlag::stage).OmitEmpty());
  }
};

// The list elements are optional, so an element may hold no flag and has to be checked before use.
// An empty response still has the feature_flags key.
struct FeatureFlagsResponse {
  json::List<std::optional<FeatureFlag>> feature_flags;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("FeatureFlags", "feature_flags", &FeatureFlagsResponse::feature_flags));
  }
};

// Sends the same list shape as FeatureFlagsResponse. Since false is omitted, a flag being switched
// off travels as an element without an enabled key.
struct SetFeatureFlagRequest {
  json::List<std::optional<FeatureFlag>> feature_flags;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("FeatureFlags", "feature_flags", &SetFeatureFlagRequest::feature_flags));
  }
};

// An empty message leaves an object with no keys.
struct SuccessMsg {
  std::string msg;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Msg", "msg", &SuccessMsg::msg).OmitEmpty());
  }
};

}  // namespace jovix::models
