// The parameter records of the typed operations of workspace DevURLs, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/devurls.h"
#include "pkg/jovixsdk/models/users.h"

namespace jovix::operations {

// POST /v0/workspaces/{id}/devurls
struct CreateWorkspaceDevurlParams {
  // Unset sends no header; set but empty sends the header with an empty value.
  std::optional<std::string> XJovixAmplitude;
  // Unset and empty have the same effect, as WriteQuery leaves the parameter out in both cases.
  std::optional<std::string> DevurlHost;
  std::string ID;
  // Unset sends no JSON body. When set, the record is copied into the request and marshalled
  // later, once the write options are known.
  std::optional<models::CreateDevURLRequest> Request;
  // WriteToRequest walks this list from left to right. A field without an entry here still
  // compiles but never reaches the request.
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &CreateWorkspaceDevurlParams::XJovixAmplitude),
                  QueryParam("devurl-host", &CreateWorkspaceDevurlParams::DevurlHost),
                  PathParam("id", &CreateWorkspaceDevurlParams::ID),
                  BodyParam(&CreateWorkspaceDevurlParams::Request));
  }
};

// DELETE /v0/workspaces/{id}/devurls/{devurl}
struct DeleteWorkspaceDevurlParams {
  // Escaped as one path segment, so "a/b" travels as "a%2Fb"; "." and ".." make the call fail
  // before anything is sent.
  std::string Devurl;
  std::string ID;
  // The names here must match the {devurl} and {id} placeholders of the operation's path.
  static constexpr auto Describe() {
    return Params(PathParam("devurl", &DeleteWorkspaceDevurlParams::Devurl),
                  PathParam("id", &DeleteWorkspaceDevurlParams::ID));
  }
};

// GET /v0/workspaces/{id}/devurls/{devurl}/status
struct GetWorkspaceDevurlStatusParams {
  std::string Devurl;
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("devurl", &GetWorkspaceDevurlStatusParams::Devurl),
                  PathParam("id", &GetWorkspaceDevurlStatusParams::ID));
  }
};

// GET /v0/workspaces/{id}/devurls
struct GetWorkspaceDevurlsParams {
  std::optional<std::string> DevurlHost;
  std::string ID;
  static constexpr auto Describe() {
    return Params(QueryParam("devurl-host", &GetWorkspaceDevurlsParams::DevurlHost),
                  PathParam("id", &GetWorkspaceDevurlsParams::ID));
  }
};

// GET /v0/workspaces/{id}/devurls/status
struct ListWorkspaceDevurlStatusParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &ListWorkspaceDevurlStatusParams::ID));
  }
};

// PUT /v0/workspaces/{id}/devurls/{devurl}
struct UpdateWorkspaceDevurlParams {
  std::string Devurl;
  std::optional<std::string> DevurlHost;
  std::string ID;
  // Optional like the create body: a call without it still goes out, only with no JSON.
  std::optional<models::UpdateDevURLRequest> Request;
  static constexpr auto Describe() {
    return Params(PathParam("devurl", &UpdateWorkspaceDevurlParams::Devurl),
                  QueryParam("devurl-host", &UpdateWorkspaceDevurlParams::DevurlHost),
                  PathParam("id", &UpdateWorkspaceDevurlParams::ID),
                  BodyParam(&UpdateWorkspaceDevurlParams::Request));
  }
};

}  // namespace jovix::operations
