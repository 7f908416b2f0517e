// Typed operations of workspace providers and resource pools: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kCreateWorkspaceProvider{"create-workspace-provider", "POST",
                                                        "/private/workspace-providers"};
struct CreateWorkspaceProviderParams {
  std::optional<models::WorkspaceProviderCreateRequest> Request;
  static constexpr auto Describe() {
    return Params(BodyParam(&CreateWorkspaceProviderParams::Request));
  }
};
using CreateWorkspaceProviderCreated =
    Response<kCreateWorkspaceProvider, 201, std::optional<models::WorkspaceProviderGeneric>>;
using CreateWorkspaceProviderReader = Reader<CreateWorkspaceProviderCreated>;

inline constexpr OperationInfo kDeleteWorkspaceProvider{"delete-workspace-provider", "DELETE",
                                                        "/private/workspace-providers/{id}"};
struct DeleteWorkspaceProviderParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &DeleteWorkspaceProviderParams::ID));
  }
};
using DeleteWorkspaceProviderOK =
    Response<kDeleteWorkspaceProvider, 200, std::optional<models::SuccessMsg>>;
using DeleteWorkspaceProviderReader = Reader<DeleteWorkspaceProviderOK>;

inline constexpr OperationInfo kDeleteWorkspaceProviderIcon{
    "delete-workspace-provider-icon", "DELETE", "/private/workspace-providers/{id}/icon"};
struct DeleteWorkspaceProviderIconParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &DeleteWorkspaceProviderIconParams::ID));
  }
};
using DeleteWorkspaceProviderIconOK =
    Response<kDeleteWorkspaceProviderIcon, 200, std::optional<models::SuccessMsg>>;
using DeleteWorkspaceProviderIconReader = Reader<DeleteWorkspaceProviderIconOK>;

inline constexpr OperationInfo kGetResourcePool{"get-resource-pool", "GET",
                                                "/private/resource-pools/{id}"};
struct GetResourcePoolParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetResourcePoolParams::ID)); }
};
using GetResourcePoolOK =
    Response<kGetResourcePool, 200, std::optional<models::ResourcePoolKubernetes>>;
using GetResourcePoolReader = Reader<GetResourcePoolOK>;

inline constexpr OperationInfo kGetWorkspaceProvider{"get-workspace-provider", "GET",
                                                     "/private/workspace-providers/{id}"};
struct GetWorkspaceProviderParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetWorkspaceProviderParams::ID));
  }
};
using GetWorkspaceProviderOK =
    Response<kGetWorkspaceProvider, 200, std::optional<models::WorkspaceProviderGeneric>>;
using GetWorkspaceProviderReader = Reader<GetWorkspaceProviderOK>;

inline constexpr OperationInfo kGetWorkspaceProviderInstanceTypes{
    "get-workspace-provider-instance-types", "GET", "/private/resource-pools/{id}/instance-types"};
struct GetWorkspaceProviderInstanceTypesParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetWorkspaceProviderInstanceTypesParams::ID));
  }
};
using GetWorkspaceProviderInstanceTypesOK =
    Response<kGetWorkspaceProviderInstanceTypes, 200,
             std::optional<models::ResourcePoolInstanceTypes>>;
using GetWorkspaceProviderInstanceTypesReader = Reader<GetWorkspaceProviderInstanceTypesOK>;

inline constexpr OperationInfo kListWorkspaceProviders{"list-workspace-providers", "GET",
                                                       "/private/workspace-providers"};
struct ListWorkspaceProvidersParams {
  static constexpr auto Describe() { return Params(); }
};
using ListWorkspaceProvidersOK =
    Response<kListWorkspaceProviders, 200, std::optional<models::WorkspaceProviders>>;
using ListWorkspaceProvidersReader = Reader<ListWorkspaceProvidersOK>;

inline constexpr OperationInfo kUpdateWorkspaceProvider{"update-workspace-provider", "PUT",
                                                        "/private/workspace-providers/{id}"};
struct UpdateWorkspaceProviderParams {
  std::string ID;
  std::optional<models::WorkspaceProviderUpdateRequest> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateWorkspaceProviderParams::ID),
                  BodyParam(&UpdateWorkspaceProviderParams::Request));
  }
};
using UpdateWorkspaceProviderOK =
    Response<kUpdateWorkspaceProvider, 200, std::optional<models::WorkspaceProviderGeneric>>;
using UpdateWorkspaceProviderReader = Reader<UpdateWorkspaceProviderOK>;

inline constexpr OperationInfo kUpdateWorkspaceProviderIcon{
    "update-workspace-provider-icon", "PUT", "/private/workspace-providers/{id}/icon",
    kOctetStream};
struct UpdateWorkspaceProviderIconParams {
  std::string ID;
  std::optional<RawBody> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateWorkspaceProviderIconParams::ID),
                  BodyParam(&UpdateWorkspaceProviderIconParams::Request));
  }
};
using UpdateWorkspaceProviderIconOK =
    Response<kUpdateWorkspaceProviderIcon, 200,
             std::optional<models::UpdateWorkspaceProviderIconResponse>>;
using UpdateWorkspaceProviderIconReader = Reader<UpdateWorkspaceProviderIconOK>;

}  // namespace jovix::operations
