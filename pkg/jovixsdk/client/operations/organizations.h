// Typed operations of organizations and their members: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kAddOrgMember{"add-org-member", "POST", "/v0/orgs/{id}/members"};
struct AddOrgMemberParams {
  std::string ID;
  std::optional<models::AddOrganizationMemberRequest> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &AddOrgMemberParams::ID),
                  BodyParam(&AddOrgMemberParams::Request));
  }
};
using AddOrgMemberCreated = Response<kAddOrgMember, 201, std::optional<models::OrganizationUser>>;
using AddOrgMemberReader = Reader<AddOrgMemberCreated>;

inline constexpr OperationInfo kCreateOrg{"create-org", "POST", "/v0/orgs"};
struct CreateOrgParams {
  std::optional<models::CreateOrganizationRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&CreateOrgParams::Request)); }
};
using CreateOrgCreated = Response<kCreateOrg, 201, std::optional<models::Organization>>;
using CreateOrgReader = Reader<CreateOrgCreated>;

inline constexpr OperationInfo kDeleteOrg{"delete-org", "DELETE", "/v0/orgs/{id}"};
struct DeleteOrgParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteOrgParams::ID)); }
};
using DeleteOrgOK = Response<kDeleteOrg, 200, std::optional<models::SuccessMsg>>;
using DeleteOrgReader = Reader<DeleteOrgOK>;

inline constexpr OperationInfo kDeleteOrgMember{"delete-org-member", "DELETE",
                                                "/v0/orgs/{id}/members/{user_id}"};
struct DeleteOrgMemberParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &DeleteOrgMemberParams::ID),
                  PathParam("user_id", &DeleteOrgMemberParams::UserID));
  }
};
using DeleteOrgMemberOK = Response<kDeleteOrgMember, 200, std::optional<models::SuccessMsg>>;
using DeleteOrgMemberReader = Reader<DeleteOrgMemberOK>;

inline constexpr OperationInfo kGetOrg{"get-org", "GET", "/v0/orgs/{id}"};
struct GetOrgParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetOrgParams::ID)); }
};
using GetOrgOK = Response<kGetOrg, 200, std::optional<models::Organization>>;
using GetOrgReader = Reader<GetOrgOK>;

inline constexpr OperationInfo kGetOrgMember{"get-org-member", "GET",
                                             "/v0/orgs/{id}/members/{user_id}"};
struct GetOrgMemberParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetOrgMemberParams::ID),
                  PathParam("user_id", &GetOrgMemberParams::UserID));
  }
};
using GetOrgMemberOK = Response<kGetOrgMember, 200, std::optional<models::OrganizationUser>>;
using GetOrgMemberReader = Reader<GetOrgMemberOK>;

inline constexpr OperationInfo kListOrgUsers{"list-org-users", "GET", "/v0/orgs/{id}/members"};
struct ListOrgUsersParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &ListOrgUsersParams::ID)); }
};
using ListOrgUsersOK =
    Response<kListOrgUsers, 200, std::vector<std::optional<models::OrganizationUser>>>;
using ListOrgUsersReader = Reader<ListOrgUsersOK>;

inline constexpr OperationInfo kListOrgs{"list-orgs", "GET", "/v0/orgs"};
struct ListOrgsParams {
  static constexpr auto Describe() { return Params(); }
};
using ListOrgsOK = Response<kListOrgs, 200, std::vector<std::optional<models::Organization>>>;
using ListOrgsReader = Reader<ListOrgsOK>;

inline constexpr OperationInfo kUpdateOrg{"update-org", "PATCH", "/v0/orgs/{id}"};
struct UpdateOrgParams {
  std::string ID;
  std::optional<models::UpdateOrganizationSpec> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateOrgParams::ID), BodyParam(&UpdateOrgParams::Request));
  }
};
using UpdateOrgOK = Response<kUpdateOrg, 200, std::optional<models::Organization>>;
using UpdateOrgReader = Reader<UpdateOrgOK>;

inline constexpr OperationInfo kUpdateOrgMember{"update-org-member", "PATCH",
                                                "/v0/orgs/{id}/members/{user_id}"};
struct UpdateOrgMemberParams {
  std::string ID;
  std::optional<models::UpdateOrganizationMemberRequest> Request;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateOrgMemberParams::ID),
                  BodyParam(&UpdateOrgMemberParams::Request),
                  PathParam("user_id", &UpdateOrgMemberParams::UserID));
  }
};
using UpdateOrgMemberOK = Response<kUpdateOrgMember, 200, std::optional<models::OrganizationUser>>;
using UpdateOrgMemberReader = Reader<UpdateOrgMemberOK>;

}  // namespace jovix::operations
