#include "pkg/jovixsdk/legacy/users.h"

#include "pkg/jovixsdk/legacy/client.h"

namespace jovix::legacy {

Result<User> DefaultClient::UserByID(const Context& ctx, std::string_view id) const {
  User u;
  auto seg = pathSegment(id);
  if (!seg.ok()) return seg.error();
  if (Error err = requestBody(ctx, "GET", "/api/v0/users/" + *seg, nullptr, Into(u)); !err.ok()) {
    return err;
  }
  return u;
}

}  // namespace jovix::legacy
