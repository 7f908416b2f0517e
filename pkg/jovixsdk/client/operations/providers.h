// The parameter records of the typed operations of workspace providers and resource pools, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/providers.h"
#include "pkg/jovixsdk/models/users.h"

namespace jovix::operations {

// POST /private/workspace-providers
struct CreateWorkspaceProviderParams {
  // There is no ID member, since the route has no placeholder; what the caller wants to create is
  // described in the body alone.
  std::optional<models::WorkspaceProviderCreateRequest> Request;
  static constexpr auto Describe() {
    return Params(BodyParam(&CreateWorkspaceProviderParams::Request));
  }
};

// DELETE /private/workspace-providers/{id}
struct DeleteWorkspaceProviderParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &DeleteWorkspaceProviderParams::ID));
  }
};

// DELETE /private/workspace-providers/{id}/icon
struct DeleteWorkspaceProviderIconParams {
  // Holds the provider's ID, as the icon has none of its own: ID "p1" gives
  // /private/workspace-providers/p1/icon.
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &DeleteWorkspaceProviderIconParams::ID));
  }
};

// GET /private/resource-pools/{id}
struct GetResourcePoolParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetResourcePoolParams::ID)); }
};

// GET /private/workspace-providers/{id}
struct GetWorkspaceProviderParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetWorkspaceProviderParams::ID));
  }
};

// GET /private/resource-pools/{id}/instance-types
struct GetWorkspaceProviderInstanceTypesParams {
  // This ID fills the {id} of a resource-pools route, so it belongs with the one in
  // GetResourcePoolParams, whatever the type's name suggests.
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetWorkspaceProviderInstanceTypesParams::ID));
  }
};

// GET /private/workspace-providers
struct ListWorkspaceProvidersParams {
  // An empty description: the listing offers no filter or page size, so a caller has to narrow the
  // result afterwards.
  static constexpr auto Describe() { return Params(); }
};

// PUT /private/workspace-providers/{id}
struct UpdateWorkspaceProviderParams {
  std::string ID;
  // The update model differs from the create model, so a field wanted in both requests must be
  // present in both types.
  std::optional<models::WorkspaceProviderUpdateRequest> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateWorkspaceProviderParams::ID),
                  BodyParam(&UpdateWorkspaceProviderParams::Request));
  }
};

// PUT /private/workspace-providers/{id}/icon
struct UpdateWorkspaceProviderIconParams {
  std::string ID;
  // The icon uses RawBody in place of a type from models, unlike the other bodies in this header,
  // yet it is described through the same BodyParam.
  std::optional<RawBody> Request;
  static constexpr auto Describe() {
    // The member pointer carries the field's type, so changing Request to another body type needs
    // no edit to this line.
    return Params(PathParam("id", &UpdateWorkspaceProviderIconParams::ID),
                  BodyParam(&UpdateWorkspaceProviderIconParams::Request));
  }
};

}  // namespace jovix::operations
