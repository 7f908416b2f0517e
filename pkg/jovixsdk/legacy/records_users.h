// Records of users, their keys and organizations as the deployment's REST API
// sends and takes them. Each is described once; the JSON reader and writer and
// the table writer all walk that description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pkg/jovixsdk/legacy/duration.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "platform/json/record.h"
#include "platform/time/time.h"

namespace jovix::legacy {

namespace json = platform::json;

// How a user logs in; a text kind with no values fixed here.
using LoginType = std::string;

// A member of an organization: the user with its roles there.
struct OrganizationUser {
  // Embedded by name only: unlike the members below it, the user is given no JSON key of its own.
  User user;
  json::List<Role> organization_roles;
  platform::time::Time roles_updated_at;

  static constexpr auto Describe() {
    return json::Fields(
        json::Embed("User", &OrganizationUser::user),
        json::Field("OrganizationRoles", "organization_roles",
                    &OrganizationUser::organization_roles),
        json::Field("RolesUpdatedAt", "roles_updated_at", &OrganizationUser::roles_updated_at));
  }
};

// The caller's key pair; the ssh commands write the private half to a file.
struct SSHKey {
  std::string public_key;
  // Secret() on this entry masks a set key in the detailed text form, while JSON still carries the
  // key itself. Code that saves the key must therefore take it from the member or from JSON, not
  // from that text.
  std::string private_key;

  static constexpr auto Describe() {
    return json::Fields(json::Field("PublicKey", "public_key", &SSHKey::public_key),
                        json::Field("PrivateKey", "private_key", &SSHKey::private_key).Secret());
  }
};

// Body for creating a user. No entry has OmitEmpty, so members left alone are sent too, with their
// empty or false values.
struct CreateUserReq {
  std::string name;
  std::string username;
  std::string email;
  std::string password;
  bool temporary_password = false;
  LoginType login_type;
  // The JSON key is "organizations", without the _ids of the member name.
  json::List<std::string> organizations_ids;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Name", "name", &CreateUserReq::name),
        json::Field("Username", "username", &CreateUserReq::username),
        json::Field("Email", "email", &CreateUserReq::email),
        json::Field("Password", "password", &CreateUserReq::password).Secret(),
        json::Field("TemporaryPassword", "temporary_password", &CreateUserReq::temporary_password),
        json::Field("LoginType", "login_type", &CreateUserReq::login_type),
        json::Field("OrganizationsIDs", "organizations", &CreateUserReq::organizations_ids));
  }
};

// Password change inside a user update; empty members are left out.
struct UserPasswordSettings {
  // OmitEmpty and Secret do separate jobs: an empty old password leaves the key out of the JSON,
  // and a set one goes into the JSON in full but into the detailed text as asterisks.
  std::string old_password;
  std::string password;
  // false is the empty value here, so a body carries temporary_password only when it is true; in
  // CreateUserReq the same key is sent either way.
  bool temporary = false;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("OldPassword", "old_password", &UserPasswordSettings::old_password)
            .OmitEmpty()
            .Secret(),
        json::Field("Password", "password", &UserPasswordSettings::password).OmitEmpty().Secret(),
        json::Field("Temporary", "temporary_password", &UserPasswordSettings::temporary)
            .OmitEmpty());
  }
};

// A user update: only the members that are set are sent.
struct UpdateUserReq {
  // Unset means no password change. The record's own entries carry OmitEmpty, so setting only the
  // new password sends password and neither old_password nor temporary_password.
  std::optional<UserPasswordSettings> password_settings;
  // Three states: unset leaves the key out, while false and true are both sent. A plain bool could
  // not tell "leave as it is" from "set to false".
  std::optional<bool> revoked;
  // A set but empty list differs from an unset one: the first is sent, the second is not.
  std::optional<json::List<Role>> roles;
  std::optional<LoginType> login_type;
  std::optional<std::string> name;
  std::optional<std::string> username;
  std::optional<std::string> email;
  // The member and its text name end in URL, but the JSON key ends in uri, and the key is what the
  // API sees.
  std::optional<std::string> dotfiles_git_url;

  static constexpr auto Describe() {
    return json::Fields(
        json::Embed("UserPasswordSettings", &UpdateUserReq::password_settings),
        json::Field("Revoked", "revoked", &UpdateUserReq::revoked).OmitEmpty(),
        json::Field("Roles", "roles", &UpdateUserReq::roles).OmitEmpty(),
        json::Field("LoginType", "login_type", &UpdateUserReq::login_type).OmitEmpty(),
        json::Field("Name", "name", &UpdateUserReq::name).OmitEmpty(),
        json::Field("Username", "username", &UpdateUserReq::username).OmitEmpty(),
        json::Field("Email", "email", &UpdateUserReq::email).OmitEmpty(),
        json::Field("DotfilesGitURL", "dotfiles_git_uri", &UpdateUserReq::dotfiles_git_url)
            .OmitEmpty());
  }
};

// An organization with its members; commands find a user's organizations by
// looking for the user's identifier among them.
struct Organization {
  std::string id;
  std::string name;
  std::string description;
  // The trailing underscore is there because default is a C++ keyword; the JSON key and the text
  // name have none.
  bool default_ = false;
  json::List<OrganizationUser> members;
  int64_t workspace_count = 0;
  std::string resource_namespace;
  platform::time::Time created_at;
  platform::time::Time updated_at;
  Duration auto_off_threshold;
  float cpu_provisioning_rate = 0;
  float memory_provisioning_rate = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ID", "id", &Organization::id),
        json::Field("Name", "name", &Organization::name),
        json::Field("Description", "description", &Organization::description),
        json::Field("Default", "default", &Organization::default_),
        json::Field("Members", "members", &Organization::members),
        json::Field("WorkspaceCount", "workspace_count", &Organization::workspace_count),
        json::Field("ResourceNamespace", "resource_namespace", &Organization::resource_namespace),
        json::Field("CreatedAt", "created_at", &Organization::created_at),
        json::Field("UpdatedAt", "updated_at", &Organization::updated_at),
        json::Field("AutoOffThreshold", "auto_off_threshold", &Organization::auto_off_threshold),
        json::Field("CPUProvisioningRate", "cpu_provisioning_rate",
                    &Organization::cpu_provisioning_rate),
        json::Field("MemoryProvisioningRate", "memory_provisioning_rate",
                    &Organization::memory_provisioning_rate));
  }
};

struct CreateOrganizationReq {
  std::string name;
  std::string description;
  bool default_ = false;
  std::string resource_namespace;
  Duration auto_off_threshold;
  float cpu_provisioning_rate = 0;
  float memory_provisioning_rate = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Name", "name", &CreateOrganizationReq::name),
        json::Field("Description", "description", &CreateOrganizationReq::description),
        json::Field("Default", "default", &CreateOrganizationReq::default_),
        json::Field("ResourceNamespace", "resource_namespace",
                    &CreateOrganizationReq::resource_namespace),
        json::Field("AutoOffThreshold", "auto_off_threshold",
                    &CreateOrganizationReq::auto_off_threshold),
        json::Field("CPUProvisioningRate", "cpu_provisioning_rate",
                    &CreateOrganizationReq::cpu_provisioning_rate),
        json::Field("MemoryProvisioningRate", "memory_provisioning_rate",
                    &CreateOrganizationReq::memory_provisioning_rate));
  }
};

// An organization update: every member is sent, null when unset.
struct UpdateOrganizationReq {
  // The entries below have no OmitEmpty, which is what makes an unset member appear as null:
  // setting only the name sends that name and null for the six other members.
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<bool> default_;
  std::optional<Duration> auto_off_threshold;
  std::optional<float> cpu_provisioning_rate;
  std::optional<float> memory_provisioning_rate;
  // Sent as workspace_auto_off, without the "allow" of the member name. Neither Organization nor
  // CreateOrganizationReq has this member, so of the three only an update carries it.
  std::optional<bool> allow_workspace_auto_off;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Name", "name", &UpdateOrganizationReq::name),
        json::Field("Description", "description", &UpdateOrganizationReq::description),
        json::Field("Default", "default", &UpdateOrganizationReq::default_),
        json::Field("AutoOffThreshold", "auto_off_threshold",
                    &UpdateOrganizationReq::auto_off_threshold),
        json::Field("CPUProvisioningRate", "cpu_provisioning_rate",
                    &UpdateOrganizationReq::cpu_provisioning_rate),
        json::Field("MemoryProvisioningRate", "memory_provisioning_rate",
                    &UpdateOrganizationReq::memory_provisioning_rate),
        json::Field("AllowWorkspaceAutoOff", "workspace_auto_off",
                    &UpdateOrganizationReq::allow_workspace_auto_off));
  }
};

}  // namespace jovix::legacy
