/*
 * Sends the image registry calls of the typed client. Each method pairs a result type with its
 * reader and the descriptor constant of the operation, then leaves the whole exchange to Call. No
 * state is kept here: site() is what the calls have in common, and the parameter record says
 * through Describe() where its fields go.
 */
#include "pkg/jovixsdk/client/operations/registries.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<CreateRegistryCreated> Client::CreateRegistry(CallContext ctx,
                                                     const CreateRegistryParams* params,
                                                     const std::vector<ClientOption>& opts) {
  // Result type, reader and descriptor are named separately, so a changed operation needs all
  // three kept in step.
  return Call<CreateRegistryCreated, CreateRegistryReader>(site(), kCreateRegistry, std::move(ctx),
                                                           params, opts);
}

Result<DeleteRegistryOK> Client::DeleteRegistry(CallContext ctx, const DeleteRegistryParams* params,
                                                const std::vector<ClientOption>& opts) {
  return Call<DeleteRegistryOK, DeleteRegistryReader>(site(), kDeleteRegistry, std::move(ctx),
                                                      params, opts);
}

Result<GetRegistryOK> Client::GetRegistry(CallContext ctx, const GetRegistryParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<GetRegistryOK, GetRegistryReader>(site(), kGetRegistry, std::move(ctx), params, opts);
}

Result<ListOrgRegistriesOK> Client::ListOrgRegistries(CallContext ctx,
                                                      const ListOrgRegistriesParams* params,
                                                      const std::vector<ClientOption>& opts) {
  // Org travels as the "org" query value, so this call shares the path /v0/registries with
  // CreateRegistry and differs from it by HTTP method.
  return Call<ListOrgRegistriesOK, ListOrgRegistriesReader>(site(), kListOrgRegistries,
                                                            std::move(ctx), params, opts);
}

Result<UpdateRegistryOK> Client::UpdateRegistry(CallContext ctx, const UpdateRegistryParams* params,
                                                const std::vector<ClientOption>& opts) {
  return Call<UpdateRegistryOK, UpdateRegistryReader>(site(), kUpdateRegistry, std::move(ctx),
                                                      params, opts);
}

}  // namespace jovix::operations
