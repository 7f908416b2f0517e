// Typed operations of API keys: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kDeleteAPIKey{"delete-api-key", "DELETE",
                                             "/v0/api-keys/{user_id}/{id}"};
struct DeleteAPIKeyParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &DeleteAPIKeyParams::ID),
                  PathParam("user_id", &DeleteAPIKeyParams::UserID));
  }
};
using DeleteAPIKeyOK = Response<kDeleteAPIKey, 200, std::optional<models::SuccessMsg>>;
using DeleteAPIKeyReader = Reader<DeleteAPIKeyOK>;

inline constexpr OperationInfo kGenerateApplicationAPIKey{"generate-application-api-key", "POST",
                                                          "/v0/api-keys/{user_id}"};
struct GenerateApplicationAPIKeyParams {
  std::optional<models::GenerateApplicationAPIKeyRequest> Request;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(BodyParam(&GenerateApplicationAPIKeyParams::Request),
                  PathParam("user_id", &GenerateApplicationAPIKeyParams::UserID));
  }
};
using GenerateApplicationAPIKeyCreated =
    Response<kGenerateApplicationAPIKey, 201,
             std::optional<models::GenerateApplicationAPIKeyResponse>>;
using GenerateApplicationAPIKeyReader = Reader<GenerateApplicationAPIKeyCreated>;

inline constexpr OperationInfo kGetAPIKeys{"get-api-keys", "GET", "/v0/api-keys/{user_id}/{id}"};
struct GetAPIKeysParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetAPIKeysParams::ID),
                  PathParam("user_id", &GetAPIKeysParams::UserID));
  }
};
using GetAPIKeysOK = Response<kGetAPIKeys, 200, std::vector<std::optional<models::APIKey>>>;
using GetAPIKeysReader = Reader<GetAPIKeysOK>;

inline constexpr OperationInfo kListAPIKeys{"list-api-keys", "GET", "/v0/api-keys/{user_id}"};
struct ListAPIKeysParams {
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("user_id", &ListAPIKeysParams::UserID));
  }
};
using ListAPIKeysOK = Response<kListAPIKeys, 200, std::vector<std::optional<models::APIKey>>>;
using ListAPIKeysReader = Reader<ListAPIKeysOK>;

inline constexpr OperationInfo kRegenAPIKey{"regen-api-key", "POST",
                                            "/v0/api-keys/{user_id}/{id}/regen"};
struct RegenAPIKeyParams {
  std::string ID;
  std::string UserID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &RegenAPIKeyParams::ID),
                  PathParam("user_id", &RegenAPIKeyParams::UserID));
  }
};
using RegenAPIKeyOK =
    Response<kRegenAPIKey, 200, std::optional<models::GenerateApplicationAPIKeyResponse>>;
using RegenAPIKeyReader = Reader<RegenAPIKeyOK>;

inline constexpr OperationInfo kSignOut{"sign-out", "DELETE", "/v0/api-keys/signout"};
struct SignOutParams {
  static constexpr auto Describe() { return Params(); }
};
using SignOutOK = Response<kSignOut, 200, std::optional<models::SuccessMsg>>;
using SignOutReader = Reader<SignOutOK>;

}  // namespace jovix::operations
