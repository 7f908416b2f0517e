// Workspace providers (resource pools).
#include "pkg/jovixsdk/legacy/ops_helpers.h"
#include "pkg/jovixsdk/legacy/records_providers.h"

namespace jovix::legacy {

Result<legacy::WorkspaceProviders> DefaultClient::WorkspaceProviders(const Context& ctx) const {
  // Within the member function its own name hides the type of the same name, so the type is
  // spelled legacy::WorkspaceProviders.
  return getAs<legacy::WorkspaceProviders>(*this, ctx, opPath("/api/private/resource-pools"));
}

Result<GenericProvider> DefaultClient::WorkspaceProviderByID(const Context& ctx, sv id) const {
  return getAs<GenericProvider>(*this, ctx, opPath("/api/private/resource-pools/{}", {id}));
}

Error DefaultClient::DeleteWorkspaceProviderByID(const Context& ctx, sv id) const {
  return call(*this, ctx, "DELETE", opPath("/api/private/resource-pools/{}", {id}));
}

// The reason is passed on as given, even when empty; id is the only argument checked before the
// request.
Error DefaultClient::CordonWorkspaceProvider(const Context& ctx, sv id, sv reason) const {
  return callWith(*this, ctx, "POST", opPath("/api/private/resource-pools/{}/cordon", {id}),
                  CordoneWorkspaceProviderReq{std::string(reason)});
}

// Takes no reason and sends no body, unlike the cordon call.
Error DefaultClient::UnCordonWorkspaceProvider(const Context& ctx, sv id) const {
  return call(*this, ctx, "POST", opPath("/api/private/resource-pools/{}/uncordon", {id}));
}

// The rename goes to /workspace-providers/, not to the /resource-pools/ path of the other calls,
// though the same id serves both.
Error DefaultClient::RenameWorkspaceProvider(const Context& ctx, sv id, sv name) const {
  return callWith(*this, ctx, "PUT", opPath("/api/private/workspace-providers/{}", {id}),
                  RenameWorkspaceProviderReq{std::string(name)});
}

}  // namespace jovix::legacy
