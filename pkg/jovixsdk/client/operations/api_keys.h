// The parameter records of the typed operations of API keys, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/users.h"

namespace jovix::operations {

// DELETE /v0/api-keys/{user_id}/{id}
struct DeleteAPIKeyParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &DeleteAPIKeyParams::ID),
                  PathParam("user_id", &DeleteAPIKeyParams::UserID));
  }
};

// POST /v0/api-keys/{user_id}
struct GenerateApplicationAPIKeyParams {
  std::optional<models::GenerateApplicationAPIKeyRequest> Request;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(BodyParam(&GenerateApplicationAPIKeyParams::Request),
                  PathParam("user_id", &GenerateApplicationAPIKeyParams::UserID));
  }
};

// GET /v0/api-keys/{user_id}/{id}
struct GetAPIKeysParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetAPIKeysParams::ID),
                  PathParam("user_id", &GetAPIKeysParams::UserID));
  }
};

// GET /v0/api-keys/{user_id}
struct ListAPIKeysParams {
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("user_id", &ListAPIKeysParams::UserID));
  }
};

// POST /v0/api-keys/{user_id}/{id}/regen
struct RegenAPIKeyParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &RegenAPIKeyParams::ID),
                  PathParam("user_id", &RegenAPIKeyParams::UserID));
  }
};

// DELETE /v0/api-keys/signout
struct SignOutParams {
  static constexpr auto Describe() { return Params(); }
};

}  // namespace jovix::operations
