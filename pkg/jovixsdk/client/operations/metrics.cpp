/*
 * Forwards the active-users and audit-log calls to the shared Call template, giving each its own
 * success type, reader and operation constant. Arguments pass through unchecked, and the Result
 * comes back unchanged.
 */
#include "pkg/jovixsdk/client/operations/metrics.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<ActiveUsersOK> Client::ActiveUsers(CallContext ctx, const ActiveUsersParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<ActiveUsersOK, ActiveUsersReader>(site(), kActiveUsers, std::move(ctx), params, opts);
}

Result<GetAuditOK> Client::GetAudit(CallContext ctx, const GetAuditParams* params,
                                    const std::vector<ClientOption>& opts) {
  return Call<GetAuditOK, GetAuditReader>(site(), kGetAudit, std::move(ctx), params, opts);
}

Result<GetAuditCountOK> Client::GetAuditCount(CallContext ctx, const GetAuditCountParams* params,
                                              const std::vector<ClientOption>& opts) {
  // The count is a request of its own, so a caller who wants both entries and their number makes
  // two calls.
  return Call<GetAuditCountOK, GetAuditCountReader>(site(), kGetAuditCount, std::move(ctx), params,
                                                    opts);
}

}  // namespace jovix::operations
