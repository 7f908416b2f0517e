// Typed operations of users: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kActivateUser{"activate-user", "PATCH", "/v0/users/{id}/activate"};
struct ActivateUserParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &ActivateUserParams::ID)); }
};
using ActivateUserOK = Response<kActivateUser, 200, std::optional<models::User>>;
using ActivateUserReader = Reader<ActivateUserOK>;

inline constexpr OperationInfo kCreateUser{"create-user", "POST", "/v0/users"};
struct CreateUserParams {
  std::optional<models::CreateUserRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&CreateUserParams::Request)); }
};
using CreateUserCreated = Response<kCreateUser, 201, std::optional<models::User>>;
using CreateUserReader = Reader<CreateUserCreated>;

inline constexpr OperationInfo kDeleteUser{"delete-user", "DELETE", "/v0/users/{id}"};
struct DeleteUserParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteUserParams::ID)); }
};
using DeleteUserOK = Response<kDeleteUser, 200, std::optional<models::SuccessMsg>>;
using DeleteUserReader = Reader<DeleteUserOK>;

inline constexpr OperationInfo kGetUser{"get-user", "GET", "/v0/users/{id}"};
struct GetUserParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetUserParams::ID)); }
};
using GetUserOK = Response<kGetUser, 200, std::optional<models::User>>;
using GetUserReader = Reader<GetUserOK>;

inline constexpr OperationInfo kGetUserFeatureFlags{"get-user-feature-flags", "GET",
                                                    "/v0/users/{id}/feature-flags"};
struct GetUserFeatureFlagsParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetUserFeatureFlagsParams::ID));
  }
};
using GetUserFeatureFlagsOK = Response<kGetUserFeatureFlags, 200, std::vector<std::string>>;
using GetUserFeatureFlagsReader = Reader<GetUserFeatureFlagsOK>;

inline constexpr OperationInfo kGetUserOidcAccessToken{"get-user-oidc-access-token", "GET",
                                                       "/v0/users/{id}/oidc-access-token"};
struct GetUserOidcAccessTokenParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetUserOidcAccessTokenParams::ID));
  }
};
using GetUserOidcAccessTokenOK =
    Response<kGetUserOidcAccessToken, 200, std::optional<models::OIDCAccessToken>>;
using GetUserOidcAccessTokenReader = Reader<GetUserOidcAccessTokenOK>;

inline constexpr OperationInfo kGetUserSshkey{"get-user-sshkey", "GET", "/v0/users/{id}/sshkey"};
struct GetUserSshkeyParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetUserSshkeyParams::ID)); }
};
using GetUserSshkeyOK = Response<kGetUserSshkey, 200, std::optional<models::SSHKeyPair>>;
using GetUserSshkeyReader = Reader<GetUserSshkeyOK>;

inline constexpr OperationInfo kListUsers{"list-users", "GET", "/v0/users"};
struct ListUsersParams {
  std::optional<std::string> After;
  std::optional<std::string> Before;
  std::optional<int64_t> Limit;
  static constexpr auto Describe() {
    return Params(QueryParam("after", &ListUsersParams::After),
                  QueryParam("before", &ListUsersParams::Before),
                  QueryParam("limit", &ListUsersParams::Limit));
  }
};
using ListUsersOK = Response<kListUsers, 200, std::optional<models::ListUsersOKBody>>;
using ListUsersReader = Reader<ListUsersOK>;

inline constexpr OperationInfo kRegenUserSshkey{"regen-user-sshkey", "POST",
                                                "/v0/users/{id}/regen-ssh"};
struct RegenUserSshkeyParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &RegenUserSshkeyParams::ID)); }
};
using RegenUserSshkeyOK = Response<kRegenUserSshkey, 200, std::optional<models::SSHKeyPair>>;
using RegenUserSshkeyReader = Reader<RegenUserSshkeyOK>;

inline constexpr OperationInfo kSetUserFeatureFlags{"set-user-feature-flags", "PUT",
                                                    "/v0/users/{id}/feature-flags"};
struct SetUserFeatureFlagsParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &SetUserFeatureFlagsParams::ID));
  }
};
using SetUserFeatureFlagsOK =
    Response<kSetUserFeatureFlags, 200, std::optional<models::SuccessMsg>>;
using SetUserFeatureFlagsReader = Reader<SetUserFeatureFlagsOK>;

inline constexpr OperationInfo kUpdateUser{"update-user", "PATCH", "/v0/users/{id}"};
struct UpdateUserParams {
  std::string ID;
  std::optional<models::UpdateUserRequest> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateUserParams::ID), BodyParam(&UpdateUserParams::Request));
  }
};
using UpdateUserOK = Response<kUpdateUser, 200, std::optional<models::User>>;
using UpdateUserReader = Reader<UpdateUserOK>;

}  // namespace jovix::operations
