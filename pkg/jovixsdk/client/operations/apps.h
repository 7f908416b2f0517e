// Typed operations of workspace applications, templates and the DevURL host: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kGetDevurlHost{"get-devurl-host", "GET", "/private/devurls/host"};
struct GetDevurlHostParams {
  static constexpr auto Describe() { return Params(); }
};
using GetDevurlHostOK = Response<kGetDevurlHost, 200, std::optional<models::DevURLHostResponse>>;
using GetDevurlHostReader = Reader<GetDevurlHostOK>;

inline constexpr OperationInfo kListGenericApps{"list-generic-apps", "GET",
                                                "/private/workspaces/{id}/apps"};
struct ListGenericAppsParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &ListGenericAppsParams::ID)); }
};
using ListGenericAppsOK =
    Response<kListGenericApps, 200, std::optional<models::ListApplicationsResponse>>;
using ListGenericAppsReader = Reader<ListGenericAppsOK>;

inline constexpr OperationInfo kParseTemplate{"parse-template", "PUT",
                                              "/private/workspaces/template/parse"};
struct ParseTemplateParams {
  std::string OrgID;
  std::optional<models::TemplateRequest> Request;
  static constexpr auto Describe() {
    return Params(QueryParam("org-id", &ParseTemplateParams::OrgID),
                  BodyParam(&ParseTemplateParams::Request));
  }
};
using ParseTemplateOK = Response<kParseTemplate, 200, std::optional<models::TemplateVersion>>;
using ParseTemplateReader = Reader<ParseTemplateOK>;

}  // namespace jovix::operations
