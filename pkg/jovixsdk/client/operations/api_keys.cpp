/*
 * Implements the Client methods for API keys and for signing out. Each method builds a fresh
 * CallSite with site() and passes it to the Call template with the operation's constant, the moved
 * context, the borrowed parameter pointer and the options. The template arguments pair the success
 * type with its reader, so those two and the constant must be changed together. No method here
 * checks its parameters or alters the result that Call returns.
 */
#include "pkg/jovixsdk/client/operations/api_keys.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

// Path fields are matched by name, not by position: Describe() lists id before user_id, yet UserID
// "u1" and ID "k7" fill the template as DELETE /v0/api-keys/u1/k7.
Result<DeleteAPIKeyOK> Client::DeleteAPIKey(CallContext ctx, const DeleteAPIKeyParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<DeleteAPIKeyOK, DeleteAPIKeyReader>(site(), kDeleteAPIKey, std::move(ctx), params,
                                                  opts);
}

// This is the one method of the group whose record has a body field, and the one whose success
// type is a Created type.
Result<GenerateApplicationAPIKeyCreated> Client::GenerateApplicationAPIKey(
    CallContext ctx, const GenerateApplicationAPIKeyParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GenerateApplicationAPIKeyCreated, GenerateApplicationAPIKeyReader>(
      site(), kGenerateApplicationAPIKey, std::move(ctx), params, opts);
}

Result<GetAPIKeysOK> Client::GetAPIKeys(CallContext ctx, const GetAPIKeysParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<GetAPIKeysOK, GetAPIKeysReader>(site(), kGetAPIKeys, std::move(ctx), params, opts);
}

Result<ListAPIKeysOK> Client::ListAPIKeys(CallContext ctx, const ListAPIKeysParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<ListAPIKeysOK, ListAPIKeysReader>(site(), kListAPIKeys, std::move(ctx), params, opts);
}

Result<RegenAPIKeyOK> Client::RegenAPIKey(CallContext ctx, const RegenAPIKeyParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<RegenAPIKeyOK, RegenAPIKeyReader>(site(), kRegenAPIKey, std::move(ctx), params, opts);
}

Result<SignOutOK> Client::SignOut(CallContext ctx, const SignOutParams* params,
                                  const std::vector<ClientOption>& opts) {
  return Call<SignOutOK, SignOutReader>(site(), kSignOut, std::move(ctx), params, opts);
}

}  // namespace jovix::operations
