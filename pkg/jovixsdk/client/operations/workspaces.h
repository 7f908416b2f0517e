// The parameter records of the typed operations of workspaces and their policy, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/paged.h"
#include "pkg/jovixsdk/models/users.h"
#include "pkg/jovixsdk/models/workspaces.h"

namespace jovix::operations {

// POST /v0/workspaces
struct CreateWorkspaceParams {
  // Optional, so a header value that was not given stays distinct from one given as an empty
  // string.
  std::optional<std::string> XJovixAmplitude;
  std::optional<models::CreateWorkspaceRequest> Request;
  // Ties wire names to member pointers: renaming a field without changing this stops the build,
  // while a mistyped header name still compiles. BodyParam takes no name because Request as a
  // whole is the body.
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &CreateWorkspaceParams::XJovixAmplitude),
                  BodyParam(&CreateWorkspaceParams::Request));
  }
};

// DELETE /v0/workspaces/{id}
struct DeleteWorkspaceParams {
  std::optional<std::string> XJovixAmplitude;
  // Not optional, since the path needs it; it starts out empty, so the caller has to set it.
  std::string ID;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &DeleteWorkspaceParams::XJovixAmplitude),
                  PathParam("id", &DeleteWorkspaceParams::ID));
  }
};

// GET /v0/workspaces/config
struct GetConfigWorkspaceParams {
  static constexpr auto Describe() { return Params(); }
};

// GET /v0/workspaces/{id}
struct GetWorkspaceParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetWorkspaceParams::ID)); }
};

// GET /v0/workspaces/limits
struct GetWorkspaceLimitsParams {
  static constexpr auto Describe() { return Params(); }
};

// GET /v0/workspaces
struct GetWorkspacesParams {
  std::optional<std::string> After;
  std::optional<std::string> Before;
  // Optional, so an explicit 0 stays distinct from no limit given.
  std::optional<int64_t> Limit;
  // A single string rather than a list, so the caller supplies the complete text of the orgs
  // field.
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

// PUT /v0/workspaces/config
struct SetConfigWorkspacesParams {
  std::optional<models::ConfigWorkspaces> Request;
  // Body only: unlike create, update, stop and delete, this record has no amplitude header.
  static constexpr auto Describe() {
    return Params(BodyParam(&SetConfigWorkspacesParams::Request));
  }
};

// PUT /v0/workspaces/{id}/stop
struct StopWorkspaceParams {
  std::optional<std::string> XJovixAmplitude;
  std::string ID;
  // Although this is a PUT, header and path are its only inputs.
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &StopWorkspaceParams::XJovixAmplitude),
                  PathParam("id", &StopWorkspaceParams::ID));
  }
};

// PATCH /v0/workspaces/{id}
struct UpdateWorkspaceParams {
  std::optional<std::string> XJovixAmplitude;
  std::string ID;
  std::optional<models::UpdateWorkspaceRequest> Request;
  // Fills three places of one request: header, path and body. The text "id" has to agree with the
  // {id} placeholder of the route.
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &UpdateWorkspaceParams::XJovixAmplitude),
                  PathParam("id", &UpdateWorkspaceParams::ID),
                  BodyParam(&UpdateWorkspaceParams::Request));
  }
};

}  // namespace jovix::operations
