// Typed operations of user avatars: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kDeleteUserAvatar{"delete-user-avatar", "DELETE",
                                                 "/private/users/{id}/avatar"};
struct DeleteUserAvatarParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteUserAvatarParams::ID)); }
};
using DeleteUserAvatarOK =
    Response<kDeleteUserAvatar, 200, std::optional<models::DeleteUserAvatarResponse>>;
using DeleteUserAvatarReader = Reader<DeleteUserAvatarOK>;

inline constexpr OperationInfo kUpdateUserAvatar{"update-user-avatar", "PUT",
                                                 "/private/users/{id}/avatar", kOctetStream};
struct UpdateUserAvatarParams {
  std::string ID;
  std::optional<RawBody> Request;
  static constexpr auto Describe() {
    return Params(PathParam("id", &UpdateUserAvatarParams::ID),
                  BodyParam(&UpdateUserAvatarParams::Request));
  }
};
using UpdateUserAvatarOK =
    Response<kUpdateUserAvatar, 200, std::optional<models::UpdateUserAvatarResponse>>;
using UpdateUserAvatarReader = Reader<UpdateUserAvatarOK>;

}  // namespace jovix::operations
