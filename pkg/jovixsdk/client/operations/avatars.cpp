/*
 * Implements the Client methods that remove and replace a user's avatar, both by forwarding to
 * Call with the client's current CallSite. The two operations share the path
 * /private/users/{id}/avatar and differ in verb, so the operation constant is what separates them.
 */
#include "pkg/jovixsdk/client/operations/avatars.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<DeleteUserAvatarOK> Client::DeleteUserAvatar(CallContext ctx,
                                                    const DeleteUserAvatarParams* params,
                                                    const std::vector<ClientOption>& opts) {
  return Call<DeleteUserAvatarOK, DeleteUserAvatarReader>(site(), kDeleteUserAvatar, std::move(ctx),
                                                          params, opts);
}

// The body is a RawBody and not one of the models types, unlike the request bodies of the API key
// and template operations.
Result<UpdateUserAvatarOK> Client::UpdateUserAvatar(CallContext ctx,
                                                    const UpdateUserAvatarParams* params,
                                                    const std::vector<ClientOption>& opts) {
  return Call<UpdateUserAvatarOK, UpdateUserAvatarReader>(site(), kUpdateUserAvatar, std::move(ctx),
                                                          params, opts);
}

}  // namespace jovix::operations
