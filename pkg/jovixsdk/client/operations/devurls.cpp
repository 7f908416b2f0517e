/*
 * Sends the workspace DevURL operations by handing each one to the shared Call template with its
 * success record, its reader and its operation constant. Call copies the parameters, adds the
 * Session-Token credential, applies the options in order and submits through the transport that
 * site() supplies. The three names in a wrapper must belong to the same operation: a reader of
 * another operation still compiles, but its record does not match the success type and the call
 * ends in an "unexpected success response" error.
 */
#include "pkg/jovixsdk/client/operations/devurls.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

// Null params stand for a zero record, which leaves the id segment empty and sends no body.
Result<CreateWorkspaceDevurlOK> Client::CreateWorkspaceDevurl(
    CallContext ctx, const CreateWorkspaceDevurlParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<CreateWorkspaceDevurlOK, CreateWorkspaceDevurlReader>(site(), kCreateWorkspaceDevurl,
                                                                    std::move(ctx), params, opts);
}

Result<DeleteWorkspaceDevurlOK> Client::DeleteWorkspaceDevurl(
    CallContext ctx, const DeleteWorkspaceDevurlParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<DeleteWorkspaceDevurlOK, DeleteWorkspaceDevurlReader>(site(), kDeleteWorkspaceDevurl,
                                                                    std::move(ctx), params, opts);
}

// Call copies *params into the descriptor before the options run, so the pointer need only be
// valid during the call.
Result<GetWorkspaceDevurlStatusOK> Client::GetWorkspaceDevurlStatus(
    CallContext ctx, const GetWorkspaceDevurlStatusParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceDevurlStatusOK, GetWorkspaceDevurlStatusReader>(
      site(), kGetWorkspaceDevurlStatus, std::move(ctx), params, opts);
}

Result<GetWorkspaceDevurlsOK> Client::GetWorkspaceDevurls(CallContext ctx,
                                                          const GetWorkspaceDevurlsParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<GetWorkspaceDevurlsOK, GetWorkspaceDevurlsReader>(site(), kGetWorkspaceDevurls,
                                                                std::move(ctx), params, opts);
}

Result<ListWorkspaceDevurlStatusOK> Client::ListWorkspaceDevurlStatus(
    CallContext ctx, const ListWorkspaceDevurlStatusParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<ListWorkspaceDevurlStatusOK, ListWorkspaceDevurlStatusReader>(
      site(), kListWorkspaceDevurlStatus, std::move(ctx), params, opts);
}

Result<UpdateWorkspaceDevurlOK> Client::UpdateWorkspaceDevurl(
    CallContext ctx, const UpdateWorkspaceDevurlParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<UpdateWorkspaceDevurlOK, UpdateWorkspaceDevurlReader>(site(), kUpdateWorkspaceDevurl,
                                                                    std::move(ctx), params, opts);
}

}  // namespace jovix::operations
