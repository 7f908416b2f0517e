// The parameter records of the typed operations of user avatars, each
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

// DELETE /private/users/{id}/avatar
struct DeleteUserAvatarParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteUserAvatarParams::ID)); }
};

// PUT /private/users/{id}/avatar
struct UpdateUserAvatarParams {
  std::string ID;
  std::optional<RawBody> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateUserAvatarParams::ID),
                  BodyParam(&UpdateUserAvatarParams::Request));
  }
};

}  // namespace jovix::operations
