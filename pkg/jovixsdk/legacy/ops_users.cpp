// Users, the caller's key pair and UX state, and organizations.
#include "pkg/jovixsdk/legacy/errors.h"
#include "pkg/jovixsdk/legacy/ops_helpers.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/users.h"

namespace jovix::legacy {

// Maps user and organization calls onto REST requests, each built from a path, a method and, for
// writes, a record sent as the body. Reads decode the answer into the returned type, while writes
// report just an Error. Two lookups build on other methods: the caller's own record is fetched
// under the id "me", and the search by email filters the full user list.
Result<User> DefaultClient::Me(const Context& ctx) const { return UserByID(ctx, "me"); }

Result<std::vector<User>> DefaultClient::Users(const Context& ctx) const {
  return getAs<std::vector<User>>(*this, ctx, opPath("/api/v0/users"));
}

// Downloads the whole user list and scans it in order, so the cost grows with the number of users.
// The comparison is exact, including letter case, and the first match wins; no match gives
// ErrNotFound, while a failed listing gives its own error.
Result<User> DefaultClient::UserByEmail(const Context& ctx, sv email) const {
  // "me" is an id and not an address, so it must bypass the scan, which would compare it with
  // emails.
  if (email == "me") return UserByID(ctx, "me");
  auto users = Users(ctx);
  if (!users.ok()) return users.error();
  for (auto& u : *users) {
    if (u.email == email) return u;
  }
  return ErrNotFound;
}

Error DefaultClient::CreateUser(const Context& ctx, const CreateUserReq& req) const {
  return callWith(*this, ctx, "POST", opPath("/api/v0/users"), req);
}

Error DefaultClient::UpdateUser(const Context& ctx, sv user, const UpdateUserReq& req) const {
  return callWith(*this, ctx, "PATCH", opPath("/api/v0/users/{}", {user}), req);
}

Error DefaultClient::DeleteUser(const Context& ctx, sv user) const {
  return call(*this, ctx, "DELETE", opPath("/api/v0/users/{}", {user}));
}

Result<legacy::SSHKey> DefaultClient::SSHKey(const Context& ctx) const {
  // Within this method the bare name SSHKey finds the method itself, so the record type needs its
  // namespace.
  return getAs<legacy::SSHKey>(*this, ctx, opPath("/api/v0/users/me/sshkey"));
}

Error DefaultClient::UpdateUXState(
    const Context& ctx, sv user, const std::map<std::string, platform::json::Value>& state) const {
  // The map itself is the body, so its keys become the top-level keys of the JSON object.
  return callWith(*this, ctx, "PUT", opPath("/api/private/users/{}/ux-state", {user}), state);
}

Result<std::vector<Organization>> DefaultClient::Organizations(const Context& ctx) const {
  return getAs<std::vector<Organization>>(*this, ctx, opPath("/api/v0/orgs"));
}

Result<Organization> DefaultClient::OrganizationByID(const Context& ctx, sv org) const {
  return getAs<Organization>(*this, ctx, opPath("/api/v0/orgs/{}", {org}));
}

Result<std::vector<OrganizationUser>> DefaultClient::OrganizationMembers(const Context& ctx,
                                                                         sv org) const {
  return getAs<std::vector<OrganizationUser>>(*this, ctx, opPath("/api/v0/orgs/{}/members", {org}));
}

Error DefaultClient::CreateOrganization(const Context& ctx,
                                        const CreateOrganizationReq& req) const {
  return callWith(*this, ctx, "POST", opPath("/api/v0/orgs"), req);
}

Error DefaultClient::UpdateOrganization(const Context& ctx, sv org,
                                        const UpdateOrganizationReq& req) const {
  return callWith(*this, ctx, "PATCH", opPath("/api/v0/orgs/{}", {org}), req);
}

Error DefaultClient::DeleteOrganization(const Context& ctx, sv org) const {
  return call(*this, ctx, "DELETE", opPath("/api/v0/orgs/{}", {org}));
}

}  // namespace jovix::legacy
