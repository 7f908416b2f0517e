/*
 * Implements the client's methods for organizations and their members by handing each one to the
 * shared Call template. A method adds only the success type, the reader and the operation
 * constant; the parameter record supplies the IDs and any body. Methods on an organization and
 * methods on a member differ in the record they take, and none of them calls another, so this code
 * keeps no state between calls and enforces no order.
 */
#include "pkg/jovixsdk/client/operations/organizations.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<AddOrgMemberCreated> Client::AddOrgMember(CallContext ctx, const AddOrgMemberParams* params,
                                                 const std::vector<ClientOption>& opts) {
  // Adding a member yields a Created type, as CreateOrg does, while the other methods here yield
  // an OK type.
  return Call<AddOrgMemberCreated, AddOrgMemberReader>(site(), kAddOrgMember, std::move(ctx),
                                                       params, opts);
}

Result<CreateOrgCreated> Client::CreateOrg(CallContext ctx, const CreateOrgParams* params,
                                           const std::vector<ClientOption>& opts) {
  return Call<CreateOrgCreated, CreateOrgReader>(site(), kCreateOrg, std::move(ctx), params, opts);
}

Result<DeleteOrgOK> Client::DeleteOrg(CallContext ctx, const DeleteOrgParams* params,
                                      const std::vector<ClientOption>& opts) {
  // Takes just the organization's ID and passes the request on at once; there is no confirmation
  // step or member check on this side.
  return Call<DeleteOrgOK, DeleteOrgReader>(site(), kDeleteOrg, std::move(ctx), params, opts);
}

Result<DeleteOrgMemberOK> Client::DeleteOrgMember(CallContext ctx,
                                                  const DeleteOrgMemberParams* params,
                                                  const std::vector<ClientOption>& opts) {
  // Removes a member through a record with two IDs, so it cannot be confused with DeleteOrg at
  // compile time: the record types do not convert into each other.
  return Call<DeleteOrgMemberOK, DeleteOrgMemberReader>(site(), kDeleteOrgMember, std::move(ctx),
                                                        params, opts);
}

Result<GetOrgOK> Client::GetOrg(CallContext ctx, const GetOrgParams* params,
                                const std::vector<ClientOption>& opts) {
  return Call<GetOrgOK, GetOrgReader>(site(), kGetOrg, std::move(ctx), params, opts);
}

Result<GetOrgMemberOK> Client::GetOrgMember(CallContext ctx, const GetOrgMemberParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetOrgMemberOK, GetOrgMemberReader>(site(), kGetOrgMember, std::move(ctx), params,
                                                  opts);
}

Result<ListOrgUsersOK> Client::ListOrgUsers(CallContext ctx, const ListOrgUsersParams* params,
                                            const std::vector<ClientOption>& opts) {
  // Despite the word Users, the request goes to the members route of one organization, the same
  // path AddOrgMember posts to.
  return Call<ListOrgUsersOK, ListOrgUsersReader>(site(), kListOrgUsers, std::move(ctx), params,
                                                  opts);
}

Result<ListOrgsOK> Client::ListOrgs(CallContext ctx, const ListOrgsParams* params,
                                    const std::vector<ClientOption>& opts) {
  // The record has no fields, but the method still takes one, which keeps its signature in line
  // with the others.
  return Call<ListOrgsOK, ListOrgsReader>(site(), kListOrgs, std::move(ctx), params, opts);
}

Result<UpdateOrgOK> Client::UpdateOrg(CallContext ctx, const UpdateOrgParams* params,
                                      const std::vector<ClientOption>& opts) {
  return Call<UpdateOrgOK, UpdateOrgReader>(site(), kUpdateOrg, std::move(ctx), params, opts);
}

Result<UpdateOrgMemberOK> Client::UpdateOrgMember(CallContext ctx,
                                                  const UpdateOrgMemberParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<UpdateOrgMemberOK, UpdateOrgMemberReader>(site(), kUpdateOrgMember, std::move(ctx),
                                                        params, opts);
}

}  // namespace jovix::operations
