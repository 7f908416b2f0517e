/*
 * Implements the typed client's workspace requests by forwarding them to the Call template. Each
 * method picks the success type, the reader for that type and the operation constant. The caller's
 * context, parameter record and options go through together with site(), and the Result of Call is
 * returned unchanged. No method here keeps state or checks its arguments, so type, reader,
 * constant and parameter record have to be chosen as a matching set.
 */
#include "pkg/jovixsdk/client/operations/workspaces.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<CreateWorkspaceCreated> Client::CreateWorkspace(CallContext ctx,
                                                       const CreateWorkspaceParams* params,
                                                       const std::vector<ClientOption>& opts) {
  // The context came in by value and is not used again, so it is moved; params goes on as the
  // pointer received, null included.
  return Call<CreateWorkspaceCreated, CreateWorkspaceReader>(site(), kCreateWorkspace,
                                                             std::move(ctx), params, opts);
}

Result<DeleteWorkspaceOK> Client::DeleteWorkspace(CallContext ctx,
                                                  const DeleteWorkspaceParams* params,
                                                  const std::vector<ClientOption>& opts) {
  // The parameter record supplies the path ID and an optional header, and describes no body.
  return Call<DeleteWorkspaceOK, DeleteWorkspaceReader>(site(), kDeleteWorkspace, std::move(ctx),
                                                        params, opts);
}

Result<GetConfigWorkspaceOK> Client::GetConfigWorkspace(CallContext ctx,
                                                        const GetConfigWorkspaceParams* params,
                                                        const std::vector<ClientOption>& opts) {
  // The parameter record describes no fields, but its pointer is still passed so that the call
  // keeps the shape of the others.
  return Call<GetConfigWorkspaceOK, GetConfigWorkspaceReader>(site(), kGetConfigWorkspace,
                                                              std::move(ctx), params, opts);
}

Result<GetWorkspaceOK> Client::GetWorkspace(CallContext ctx, const GetWorkspaceParams* params,
                                            const std::vector<ClientOption>& opts) {
  // GetWorkspaceReader and GetWorkspacesReader differ by one letter; this one goes with the
  // single-workspace type, so change type, reader and constant together.
  return Call<GetWorkspaceOK, GetWorkspaceReader>(site(), kGetWorkspace, std::move(ctx), params,
                                                  opts);
}

Result<GetWorkspaceLimitsOK> Client::GetWorkspaceLimits(CallContext ctx,
                                                        const GetWorkspaceLimitsParams* params,
                                                        const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceLimitsOK, GetWorkspaceLimitsReader>(site(), kGetWorkspaceLimits,
                                                              std::move(ctx), params, opts);
}

Result<GetWorkspacesOK> Client::GetWorkspaces(CallContext ctx, const GetWorkspacesParams* params,
                                              const std::vector<ClientOption>& opts) {
  // The filters and paging values of the list travel in params as query fields.
  return Call<GetWorkspacesOK, GetWorkspacesReader>(site(), kGetWorkspaces, std::move(ctx), params,
                                                    opts);
}

Result<SetConfigWorkspacesOK> Client::SetConfigWorkspaces(CallContext ctx,
                                                          const SetConfigWorkspacesParams* params,
                                                          const std::vector<ClientOption>& opts) {
  // The new policy travels as the request body, taken from the Request field of params.
  return Call<SetConfigWorkspacesOK, SetConfigWorkspacesReader>(site(), kSetConfigWorkspaces,
                                                                std::move(ctx), params, opts);
}

Result<StopWorkspaceResult> Client::StopWorkspace(CallContext ctx,
                                                  const StopWorkspaceParams* params,
                                                  const std::vector<ClientOption>& opts) {
  // The success type is StopWorkspaceResult, without the OK or Created ending of its siblings.
  return Call<StopWorkspaceResult, StopWorkspaceReader>(site(), kStopWorkspace, std::move(ctx),
                                                        params, opts);
}

Result<UpdateWorkspaceOK> Client::UpdateWorkspace(CallContext ctx,
                                                  const UpdateWorkspaceParams* params,
                                                  const std::vector<ClientOption>& opts) {
  // params carries both the ID for the path and the changes for the body.
  return Call<UpdateWorkspaceOK, UpdateWorkspaceReader>(site(), kUpdateWorkspace, std::move(ctx),
                                                        params, opts);
}

}  // namespace jovix::operations
