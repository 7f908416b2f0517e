// Typed operations of image registries: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kCreateRegistry{"create-registry", "POST", "/v0/registries"};
struct CreateRegistryParams {
  std::optional<models::NewRegistryRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&CreateRegistryParams::Request)); }
};
using CreateRegistryCreated = Response<kCreateRegistry, 201, std::optional<models::Registry>>;
using CreateRegistryReader = Reader<CreateRegistryCreated>;

inline constexpr OperationInfo kDeleteRegistry{"delete-registry", "DELETE", "/v0/registries/{id}"};
struct DeleteRegistryParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteRegistryParams::ID)); }
};
using DeleteRegistryOK = Response<kDeleteRegistry, 200, std::optional<models::SuccessMsg>>;
using DeleteRegistryReader = Reader<DeleteRegistryOK>;

inline constexpr OperationInfo kGetRegistry{"get-registry", "GET", "/v0/registries/{id}"};
struct GetRegistryParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetRegistryParams::ID)); }
};
using GetRegistryOK = Response<kGetRegistry, 200, std::optional<models::Registry>>;
using GetRegistryReader = Reader<GetRegistryOK>;

inline constexpr OperationInfo kListOrgRegistries{"list-org-registries", "GET", "/v0/registries"};
struct ListOrgRegistriesParams {
  std::string Org;
  static constexpr auto Describe() {
    return Params(QueryParam("org", &ListOrgRegistriesParams::Org));
  }
};
using ListOrgRegistriesOK =
    Response<kListOrgRegistries, 200, std::vector<std::optional<models::Registry>>>;
using ListOrgRegistriesReader = Reader<ListOrgRegistriesOK>;

inline constexpr OperationInfo kUpdateRegistry{"update-registry", "PATCH", "/v0/registries/{id}"};
struct UpdateRegistryParams {
  std::string ID;
  std::optional<models::UpdateRegistryRequest> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateRegistryParams::ID),
                  BodyParam(&UpdateRegistryParams::Request));
  }
};
using UpdateRegistryOK = Response<kUpdateRegistry, 200, std::optional<models::Registry>>;
using UpdateRegistryReader = Reader<UpdateRegistryOK>;

}  // namespace jovix::operations
