// The parameter records of the typed operations of image registries, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/images.h"
#include "pkg/jovixsdk/models/users.h"

namespace jovix::operations {

// POST /v0/registries
struct CreateRegistryParams {
  std::optional<models::NewRegistryRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&CreateRegistryParams::Request)); }
};

// DELETE /v0/registries/{id}
struct DeleteRegistryParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteRegistryParams::ID)); }
};

// GET /v0/registries/{id}
struct GetRegistryParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetRegistryParams::ID)); }
};

// GET /v0/registries
struct ListOrgRegistriesParams {
  std::string Org;
  static constexpr auto Describe() {
    return Params(QueryParam("org", &ListOrgRegistriesParams::Org));
  }
};

// PATCH /v0/registries/{id}
struct UpdateRegistryParams {
  std::string ID;
  std::optional<models::UpdateRegistryRequest> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateRegistryParams::ID),
                  BodyParam(&UpdateRegistryParams::Request));
  }
};

}  // namespace jovix::operations
