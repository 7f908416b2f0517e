// The parameter records of the typed operations of organizations and their members, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/users.h"

namespace jovix::operations {

// POST /v0/orgs/{id}/members
struct AddOrgMemberParams {
  // These records carry the inputs for organization and membership calls as path segments and JSON
  // bodies; none of them uses the query or headers. Describe maps each field to its place, and its
  // path names have to match the placeholders in the route above the record. An empty ID is not
  // refused: it gives an empty segment, so callers must fill it in.
  std::string ID;
  std::optional<models::AddOrganizationMemberRequest> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &AddOrgMemberParams::ID),
                  BodyParam(&AddOrgMemberParams::Request));
  }
};

// POST /v0/orgs
struct CreateOrgParams {
  // Unset means no body at all, which differs from a body whose fields are all default.
  std::optional<models::CreateOrganizationRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&CreateOrgParams::Request)); }
};

// DELETE /v0/orgs/{id}
struct DeleteOrgParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteOrgParams::ID)); }
};

// DELETE /v0/orgs/{id}/members/{user_id}
struct DeleteOrgMemberParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    // Both names matter, since the two fields have the same type: swapping the pointers would
    // compile and send the user's id as the organization's.
    return Params(PathParam("id", &DeleteOrgMemberParams::ID),
                  PathParam("user_id", &DeleteOrgMemberParams::UserID));
  }
};

// GET /v0/orgs/{id}
struct GetOrgParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetOrgParams::ID)); }
};

// GET /v0/orgs/{id}/members/{user_id}
struct GetOrgMemberParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetOrgMemberParams::ID),
                  PathParam("user_id", &GetOrgMemberParams::UserID));
  }
};

// GET /v0/orgs/{id}/members
struct ListOrgUsersParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &ListOrgUsersParams::ID)); }
};

// GET /v0/orgs
struct ListOrgsParams {
  // There is nothing to send, but the empty list gives this record the same shape as the others.
  static constexpr auto Describe() { return Params(); }
};

// PATCH /v0/orgs/{id}
struct UpdateOrgParams {
  std::string ID;
  std::optional<models::UpdateOrganizationSpec> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateOrgParams::ID), BodyParam(&UpdateOrgParams::Request));
  }
};

// PATCH /v0/orgs/{id}/members/{user_id}
struct UpdateOrgMemberParams {
  std::string ID;
  std::optional<models::UpdateOrganizationMemberRequest> Request;
  std::string UserID;
  static constexpr auto Describe() {
    // The body stands between the two path entries because the list follows the order of the
    // fields; the path values are matched by name, so this does not affect the URL.
    return Params(PathParam("id", &UpdateOrgMemberParams::ID),
                  BodyParam(&UpdateOrgMemberParams::Request),
                  PathParam("user_id", &UpdateOrgMemberParams::UserID));
  }
};

}  // namespace jovix::operations
