/*
 * Implements the client's methods for workspace providers, their icons and resource pools as
 * forwarders to the shared Call template. Each method binds a success type, a reader and an
 * operation constant, then passes site, context, record and options along in a fixed order. The
 * Result is returned without being looked at. Provider and pool methods look alike but address
 * different routes, so the constant and the record must be changed together.
 */
#include "pkg/jovixsdk/client/operations/providers.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<CreateWorkspaceProviderCreated> Client::CreateWorkspaceProvider(
    CallContext ctx, const CreateWorkspaceProviderParams* params,
    const std::vector<ClientOption>& opts) {
  // The only method of this group with a Created success type; the remaining ones yield an OK
  // type, the PUT requests included.
  return Call<CreateWorkspaceProviderCreated, CreateWorkspaceProviderReader>(
      site(), kCreateWorkspaceProvider, std::move(ctx), params, opts);
}

Result<DeleteWorkspaceProviderOK> Client::DeleteWorkspaceProvider(
    CallContext ctx, const DeleteWorkspaceProviderParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<DeleteWorkspaceProviderOK, DeleteWorkspaceProviderReader>(
      site(), kDeleteWorkspaceProvider, std::move(ctx), params, opts);
}

Result<DeleteWorkspaceProviderIconOK> Client::DeleteWorkspaceProviderIcon(
    CallContext ctx, const DeleteWorkspaceProviderIconParams* params,
    const std::vector<ClientOption>& opts) {
  // Acts on the icon path below the provider, whereas DeleteWorkspaceProvider with the same ID
  // acts on the provider itself.
  return Call<DeleteWorkspaceProviderIconOK, DeleteWorkspaceProviderIconReader>(
      site(), kDeleteWorkspaceProviderIcon, std::move(ctx), params, opts);
}

Result<GetResourcePoolOK> Client::GetResourcePool(CallContext ctx,
                                                  const GetResourcePoolParams* params,
                                                  const std::vector<ClientOption>& opts) {
  // The ID in this record fills a path under resource-pools, not under workspace-providers.
  return Call<GetResourcePoolOK, GetResourcePoolReader>(site(), kGetResourcePool, std::move(ctx),
                                                        params, opts);
}

Result<GetWorkspaceProviderOK> Client::GetWorkspaceProvider(
    CallContext ctx, const GetWorkspaceProviderParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceProviderOK, GetWorkspaceProviderReader>(site(), kGetWorkspaceProvider,
                                                                  std::move(ctx), params, opts);
}

Result<GetWorkspaceProviderInstanceTypesOK> Client::GetWorkspaceProviderInstanceTypes(
    CallContext ctx, const GetWorkspaceProviderInstanceTypesParams* params,
    const std::vector<ClientOption>& opts) {
  // Although named after a provider, this operation is routed under resource-pools like
  // GetResourcePool, so its ID goes into that path.
  return Call<GetWorkspaceProviderInstanceTypesOK, GetWorkspaceProviderInstanceTypesReader>(
      site(), kGetWorkspaceProviderInstanceTypes, std::move(ctx), params, opts);
}

Result<ListWorkspaceProvidersOK> Client::ListWorkspaceProviders(
    CallContext ctx, const ListWorkspaceProvidersParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<ListWorkspaceProvidersOK, ListWorkspaceProvidersReader>(
      site(), kListWorkspaceProviders, std::move(ctx), params, opts);
}

Result<UpdateWorkspaceProviderOK> Client::UpdateWorkspaceProvider(
    CallContext ctx, const UpdateWorkspaceProviderParams* params,
    const std::vector<ClientOption>& opts) {
  // Sends one request and does not fetch the provider first, so a caller who needs its present
  // state calls GetWorkspaceProvider beforehand.
  return Call<UpdateWorkspaceProviderOK, UpdateWorkspaceProviderReader>(
      site(), kUpdateWorkspaceProvider, std::move(ctx), params, opts);
}

Result<UpdateWorkspaceProviderIconOK> Client::UpdateWorkspaceProviderIcon(
    CallContext ctx, const UpdateWorkspaceProviderIconParams* params,
    const std::vector<ClientOption>& opts) {
  // The icon travels in a request separate from UpdateWorkspaceProvider; one can succeed while the
  // other fails.
  return Call<UpdateWorkspaceProviderIconOK, UpdateWorkspaceProviderIconReader>(
      site(), kUpdateWorkspaceProviderIcon, std::move(ctx), params, opts);
}

}  // namespace jovix::operations
