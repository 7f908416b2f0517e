// The parameter records of the typed operations of users, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/paged.h"
#include "pkg/jovixsdk/models/users.h"

namespace jovix::operations {

// PATCH /v0/users/{id}/activate
struct ActivateUserParams {
  // Held unescaped: FormPath escapes the value, so an ID escaped beforehand would be escaped
  // twice.
  std::string ID;
  // FormPath looks parameters up by exact name, so "id" has to match the {id} of the pattern;
  // another name would leave the placeholder in the URL as text.
  static constexpr auto Describe() { return Params(PathParam("id", &ActivateUserParams::ID)); }
};

// POST /v0/users
struct CreateUserParams {
  // The optional keeps a request that was never set apart from one whose fields are all at their
  // defaults.
  std::optional<models::CreateUserRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&CreateUserParams::Request)); }
};

// DELETE /v0/users/{id}
struct DeleteUserParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteUserParams::ID)); }
};

// GET /v0/users/{id}
struct GetUserParams {
  // FormPath does not reject an empty ID: with base path "/" the result is "/v0/users/".
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetUserParams::ID)); }
};

// GET /v0/users/{id}/feature-flags
struct GetUserFeatureFlagsParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetUserFeatureFlagsParams::ID));
  }
};

// GET /v0/users/{id}/oidc-access-token
struct GetUserOidcAccessTokenParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetUserOidcAccessTokenParams::ID));
  }
};

// GET /v0/users/{id}/sshkey
struct GetUserSshkeyParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetUserSshkeyParams::ID)); }
};

// GET /v0/users
struct ListUsersParams {
  // Unset and empty are different states here; an empty string still counts as a value.
  std::optional<std::string> After;
  std::optional<std::string> Before;
  // Zero is likewise a set limit and not the same as none.
  std::optional<int64_t> Limit;
  static constexpr auto Describe() {
    // The quoted names are the ones on the wire, so a member can be renamed without changing the
    // request.
    return Params(QueryParam("after", &ListUsersParams::After),
                  QueryParam("before", &ListUsersParams::Before),
                  QueryParam("limit", &ListUsersParams::Limit));
  }
};

// POST /v0/users/{id}/regen-ssh
struct RegenUserSshkeyParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &RegenUserSshkeyParams::ID)); }
};

// PUT /v0/users/{id}/feature-flags
struct SetUserFeatureFlagsParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &SetUserFeatureFlagsParams::ID));
  }
};

// PATCH /v0/users/{id}
struct UpdateUserParams {
  std::string ID;
  std::optional<models::UpdateUserRequest> Request;
  static constexpr auto Describe() {
    // ID goes into the path only and is not copied into the body.
    return Params(PathParam("id", &UpdateUserParams::ID), BodyParam(&UpdateUserParams::Request));
  }
};

}  // namespace jovix::operations
