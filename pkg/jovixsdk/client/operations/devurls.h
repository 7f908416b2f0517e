// Typed operations of workspace DevURLs: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kCreateWorkspaceDevurl{"create-workspace-devurl", "POST",
                                                      "/v0/workspaces/{id}/devurls"};
struct CreateWorkspaceDevurlParams {
  std::optional<std::string> XJovixAmplitude;
  std::optional<std::string> DevurlHost;
  std::string ID;
  std::optional<models::CreateDevURLRequest> Request;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &CreateWorkspaceDevurlParams::XJovixAmplitude),
                  QueryParam("devurl-host", &CreateWorkspaceDevurlParams::DevurlHost),
                  PathParam("id", &CreateWorkspaceDevurlParams::ID),
                  BodyParam(&CreateWorkspaceDevurlParams::Request));
  }
};
using CreateWorkspaceDevurlOK =
    Response<kCreateWorkspaceDevurl, 200, std::optional<models::DevURL>>;
using CreateWorkspaceDevurlReader = Reader<CreateWorkspaceDevurlOK>;

inline constexpr OperationInfo kDeleteWorkspaceDevurl{"delete-workspace-devurl", "DELETE",
                                                      "/v0/workspaces/{id}/devurls/{devurl}"};
struct DeleteWorkspaceDevurlParams {
  std::string Devurl;
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("devurl", &DeleteWorkspaceDevurlParams::Devurl),
                  PathParam("id", &DeleteWorkspaceDevurlParams::ID));
  }
};
using DeleteWorkspaceDevurlOK =
    Response<kDeleteWorkspaceDevurl, 200, std::optional<models::SuccessMsg>>;
using DeleteWorkspaceDevurlReader = Reader<DeleteWorkspaceDevurlOK>;

inline constexpr OperationInfo kGetWorkspaceDevurlStatus{
    "get-workspace-devurl-status", "GET", "/v0/workspaces/{id}/devurls/{devurl}/status"};
struct GetWorkspaceDevurlStatusParams {
  std::string Devurl;
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("devurl", &GetWorkspaceDevurlStatusParams::Devurl),
                  PathParam("id", &GetWorkspaceDevurlStatusParams::ID));
  }
};
using GetWorkspaceDevurlStatusOK =
    Response<kGetWorkspaceDevurlStatus, 200, std::optional<models::Status>>;
using GetWorkspaceDevurlStatusReader = Reader<GetWorkspaceDevurlStatusOK>;

inline constexpr OperationInfo kGetWorkspaceDevurls{"get-workspace-devurls", "GET",
                                                    "/v0/workspaces/{id}/devurls"};
struct GetWorkspaceDevurlsParams {
  std::optional<std::string> DevurlHost;
  std::string ID;
  static constexpr auto Describe() {
    return Params(QueryParam("devurl-host", &GetWorkspaceDevurlsParams::DevurlHost),
                  PathParam("id", &GetWorkspaceDevurlsParams::ID));
  }
};
using GetWorkspaceDevurlsOK =
    Response<kGetWorkspaceDevurls, 200, std::vector<std::optional<models::DevURL>>>;
using GetWorkspaceDevurlsReader = Reader<GetWorkspaceDevurlsOK>;

inline constexpr OperationInfo kListWorkspaceDevurlStatus{"list-workspace-devurl-status", "GET",
                                                          "/v0/workspaces/{id}/devurls/status"};
struct ListWorkspaceDevurlStatusParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &ListWorkspaceDevurlStatusParams::ID));
  }
};
using ListWorkspaceDevurlStatusOK =
    Response<kListWorkspaceDevurlStatus, 200, std::vector<std::optional<models::Status>>>;
using ListWorkspaceDevurlStatusReader = Reader<ListWorkspaceDevurlStatusOK>;

inline constexpr OperationInfo kUpdateWorkspaceDevurl{"update-workspace-devurl", "PUT",
                                                      "/v0/workspaces/{id}/devurls/{devurl}"};
struct UpdateWorkspaceDevurlParams {
  std::string Devurl;
  std::optional<std::string> DevurlHost;
  std::string ID;
  std::optional<models::UpdateDevURLRequest> Request;
  static constexpr auto Describe() {
    return Params(PathParam("devurl", &UpdateWorkspaceDevurlParams::Devurl),
                  QueryParam("devurl-host", &UpdateWorkspaceDevurlParams::DevurlHost),
                  PathParam("id", &UpdateWorkspaceDevurlParams::ID),
                  BodyParam(&UpdateWorkspaceDevurlParams::Request));
  }
};
using UpdateWorkspaceDevurlOK =
    Response<kUpdateWorkspaceDevurl, 200, std::optional<models::DevURL>>;
using UpdateWorkspaceDevurlReader = Reader<UpdateWorkspaceDevurlOK>;

}  // namespace jovix::operations
