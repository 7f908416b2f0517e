// The parameter records of the typed operations of workspace applications, templates and the DevURL
// host, each describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/devurls.h"
#include "pkg/jovixsdk/models/workspaces.h"

namespace jovix::operations {

// GET /private/devurls/host
struct GetDevurlHostParams {
  static constexpr auto Describe() { return Params(); }
};

// GET /private/workspaces/{id}/apps
struct ListGenericAppsParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &ListGenericAppsParams::ID)); }
};

// PUT /private/workspaces/template/parse
struct ParseTemplateParams {
  std::string OrgID;
  std::optional<models::TemplateRequest> Request;
  static constexpr auto Describe() {
    return Params(QueryParam("org-id", &ParseTemplateParams::OrgID),
                  BodyParam(&ParseTemplateParams::Request));
  }
};

}  // namespace jovix::operations
