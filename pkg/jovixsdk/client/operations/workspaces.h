// Typed operations of workspaces and their policy: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kCreateWorkspace{"create-workspace", "POST", "/v0/workspaces"};
struct CreateWorkspaceParams {
  std::optional<std::string> XJovixAmplitude;
  std::optional<models::CreateWorkspaceRequest> Request;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &CreateWorkspaceParams::XJovixAmplitude),
                  BodyParam(&CreateWorkspaceParams::Request));
  }
};
using CreateWorkspaceCreated = Response<kCreateWorkspace, 201, std::optional<models::Workspace>>;
using CreateWorkspaceReader = Reader<CreateWorkspaceCreated>;

inline constexpr OperationInfo kDeleteWorkspace{"delete-workspace", "DELETE",
                                                "/v0/workspaces/{id}"};
struct DeleteWorkspaceParams {
  std::optional<std::string> XJovixAmplitude;
  std::string ID;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &DeleteWorkspaceParams::XJovixAmplitude),
                  PathParam("id", &DeleteWorkspaceParams::ID));
  }
};
using DeleteWorkspaceOK = Response<kDeleteWorkspace, 200, std::optional<models::SuccessMsg>>;
using DeleteWorkspaceReader = Reader<DeleteWorkspaceOK>;

inline constexpr OperationInfo kGetConfigWorkspace{"get-config-workspace", "GET",
                                                   "/v0/workspaces/config"};
struct GetConfigWorkspaceParams {
  static constexpr auto Describe() { return Params(); }
};
using GetConfigWorkspaceOK =
    Response<kGetConfigWorkspace, 200, std::optional<models::ConfigWorkspaces>>;
using GetConfigWorkspaceReader = Reader<GetConfigWorkspaceOK>;

inline constexpr OperationInfo kGetWorkspace{"get-workspace", "GET", "/v0/workspaces/{id}"};
struct GetWorkspaceParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetWorkspaceParams::ID)); }
};
using GetWorkspaceOK = Response<kGetWorkspace, 200, std::optional<models::Workspace>>;
using GetWorkspaceReader = Reader<GetWorkspaceOK>;

inline constexpr OperationInfo kGetWorkspaceLimits{"get-workspace-limits", "GET",
                                                   "/v0/workspaces/limits"};
struct GetWorkspaceLimitsParams {
  static constexpr auto Describe() { return Params(); }
};
using GetWorkspaceLimitsOK =
    Response<kGetWorkspaceLimits, 200, std::optional<models::WorkspaceLimits>>;
using GetWorkspaceLimitsReader = Reader<GetWorkspaceLimitsOK>;

inline constexpr OperationInfo kGetWorkspaces{"get-workspaces", "GET", "/v0/workspaces"};
struct GetWorkspacesParams {
  std::optional<std::string> After;
  std::optional<std::string> Before;
  std::optional<int64_t> Limit;
  std::optional<std::string> Orgs;
  std::optional<std::string> Users;
  static constexpr auto Describe() {
    return Params(QueryParam("after", &GetWorkspacesParams::After),
                  QueryParam("before", &GetWorkspacesParams::Before),
                  QueryParam("limit", &GetWorkspacesParams::Limit),
                  QueryParam("orgs", &GetWorkspacesParams::Orgs),
                  QueryParam("users", &GetWorkspacesParams::Users));
  }
};
using GetWorkspacesOK = Response<kGetWorkspaces, 200, std::optional<models::GetWorkspacesOKBody>>;
using GetWorkspacesReader = Reader<GetWorkspacesOK>;

inline constexpr OperationInfo kSetConfigWorkspaces{"set-config-workspaces", "PUT",
                                                    "/v0/workspaces/config"};
struct SetConfigWorkspacesParams {
  std::optional<models::ConfigWorkspaces> Request;
  static constexpr auto Describe() {
    return Params(BodyParam(&SetConfigWorkspacesParams::Request));
  }
};
using SetConfigWorkspacesOK =
    Response<kSetConfigWorkspaces, 200, std::optional<models::ConfigWorkspaces>>;
using SetConfigWorkspacesReader = Reader<SetConfigWorkspacesOK>;

inline constexpr OperationInfo kStopWorkspace{"stop-workspace", "PUT", "/v0/workspaces/{id}/stop"};
struct StopWorkspaceParams {
  std::optional<std::string> XJovixAmplitude;
  std::string ID;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &StopWorkspaceParams::XJovixAmplitude),
                  PathParam("id", &StopWorkspaceParams::ID));
  }
};
using StopWorkspaceOK = Response<kStopWorkspace, 200, std::optional<models::SuccessMsg>>;
using StopWorkspaceAccepted = Response<kStopWorkspace, 202, std::optional<models::SuccessMsg>>;
using StopWorkspaceReader = Reader<StopWorkspaceOK, StopWorkspaceAccepted>;

inline constexpr OperationInfo kUpdateWorkspace{"update-workspace", "PATCH", "/v0/workspaces/{id}"};
struct UpdateWorkspaceParams {
  std::optional<std::string> XJovixAmplitude;
  std::string ID;
  std::optional<models::UpdateWorkspaceRequest> Request;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &UpdateWorkspaceParams::XJovixAmplitude),
                  PathParam("id", &UpdateWorkspaceParams::ID),
                  BodyParam(&UpdateWorkspaceParams::Request));
  }
};
using UpdateWorkspaceOK = Response<kUpdateWorkspace, 200, std::optional<models::Workspace>>;
using UpdateWorkspaceReader = Reader<UpdateWorkspaceOK>;

}  // namespace jovix::operations
