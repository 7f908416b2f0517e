// DevURLs of a workspace.
#include "pkg/jovixsdk/legacy/ops_helpers.h"
#include "pkg/jovixsdk/legacy/records_devurls.h"

namespace jovix::legacy {

Result<std::vector<DevURL>> DefaultClient::DevURLs(const Context& ctx, sv workspace) const {
  return getAs<std::vector<DevURL>>(*this, ctx,
                                    opPath("/api/v0/workspaces/{}/devurls", {workspace}));
}

Error DefaultClient::CreateDevURL(const Context& ctx, sv workspace,
                                  const CreateDevURLReq& req) const {
  return callWith(*this, ctx, "POST", opPath("/api/v0/workspaces/{}/devurls", {workspace}), req);
}

Error DefaultClient::PutDevURL(const Context& ctx, sv workspace, sv url,
                               const PutDevURLReq& req) const {
  return callWith(*this, ctx, "PUT", opPath("/api/v0/workspaces/{}/devurls/{}", {workspace, url}),
                  req);
}

// The deployment reads both identifiers from the body of this DELETE.
Error DefaultClient::DeleteDevURL(const Context& ctx, sv workspace, sv url) const {
  delDevURLRequest body{std::string(workspace), std::string(url)};
  return callWith(*this, ctx, "DELETE",
                  opPath("/api/v0/workspaces/{}/devurls/{}", {workspace, url}), body);
}

}  // namespace jovix::legacy
