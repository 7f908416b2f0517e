/*
 * Carries the user operations of the typed client: accounts, their activation, feature flags, SSH
 * keys and OIDC access tokens. Each method binds one descriptor constant to its result type and
 * reader at compile time and passes the caller's arguments through to Call. The methods share
 * site() and otherwise do not depend on each other, so this code sets no order between them.
 * Errors come back in the Result that Call returns, unchanged.
 */
#include "pkg/jovixsdk/client/operations/users.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<ActivateUserOK> Client::ActivateUser(CallContext ctx, const ActivateUserParams* params,
                                            const std::vector<ClientOption>& opts) {
  // params is passed on as the pointer it is, null included; no method here looks into it.
  return Call<ActivateUserOK, ActivateUserReader>(site(), kActivateUser, std::move(ctx), params,
                                                  opts);
}

// Input goes in the body alone, as the record has no ID field to fill in.
Result<CreateUserCreated> Client::CreateUser(CallContext ctx, const CreateUserParams* params,
                                             const std::vector<ClientOption>& opts) {
  return Call<CreateUserCreated, CreateUserReader>(site(), kCreateUser, std::move(ctx), params,
                                                   opts);
}

Result<DeleteUserOK> Client::DeleteUser(CallContext ctx, const DeleteUserParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<DeleteUserOK, DeleteUserReader>(site(), kDeleteUser, std::move(ctx), params, opts);
}

// GetUser, DeleteUser and UpdateUser share the path /v0/users/{id} and differ by HTTP method, so a
// swapped descriptor would still address an existing path.
Result<GetUserOK> Client::GetUser(CallContext ctx, const GetUserParams* params,
                                  const std::vector<ClientOption>& opts) {
  return Call<GetUserOK, GetUserReader>(site(), kGetUser, std::move(ctx), params, opts);
}

Result<GetUserFeatureFlagsOK> Client::GetUserFeatureFlags(CallContext ctx,
                                                          const GetUserFeatureFlagsParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<GetUserFeatureFlagsOK, GetUserFeatureFlagsReader>(site(), kGetUserFeatureFlags,
                                                                std::move(ctx), params, opts);
}

Result<GetUserOidcAccessTokenOK> Client::GetUserOidcAccessToken(
    CallContext ctx, const GetUserOidcAccessTokenParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<GetUserOidcAccessTokenOK, GetUserOidcAccessTokenReader>(
      site(), kGetUserOidcAccessToken, std::move(ctx), params, opts);
}

Result<GetUserSshkeyOK> Client::GetUserSshkey(CallContext ctx, const GetUserSshkeyParams* params,
                                              const std::vector<ClientOption>& opts) {
  return Call<GetUserSshkeyOK, GetUserSshkeyReader>(site(), kGetUserSshkey, std::move(ctx), params,
                                                    opts);
}

// Shares /v0/users with CreateUser, but takes its input from the query instead of a body.
Result<ListUsersOK> Client::ListUsers(CallContext ctx, const ListUsersParams* params,
                                      const std::vector<ClientOption>& opts) {
  return Call<ListUsersOK, ListUsersReader>(site(), kListUsers, std::move(ctx), params, opts);
}

// Goes to a path of its own, /v0/users/{id}/regen-ssh, and not to the sshkey path that
// GetUserSshkey reads.
Result<RegenUserSshkeyOK> Client::RegenUserSshkey(CallContext ctx,
                                                  const RegenUserSshkeyParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<RegenUserSshkeyOK, RegenUserSshkeyReader>(site(), kRegenUserSshkey, std::move(ctx),
                                                        params, opts);
}

Result<SetUserFeatureFlagsOK> Client::SetUserFeatureFlags(CallContext ctx,
                                                          const SetUserFeatureFlagsParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<SetUserFeatureFlagsOK, SetUserFeatureFlagsReader>(site(), kSetUserFeatureFlags,
                                                                std::move(ctx), params, opts);
}

// The one user call whose record fills both the path and the body.
Result<UpdateUserOK> Client::UpdateUser(CallContext ctx, const UpdateUserParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<UpdateUserOK, UpdateUserReader>(site(), kUpdateUser, std::move(ctx), params, opts);
}

}  // namespace jovix::operations
