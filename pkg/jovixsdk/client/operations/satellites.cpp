/*
 * Sends the two satellite calls of the typed client, creation and proxy preflight, by handing Call
 * the operation's descriptor, its reader and the caller's arguments.
 */
#include "pkg/jovixsdk/client/operations/satellites.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<CreateSatelliteCreated> Client::CreateSatellite(CallContext ctx,
                                                       const CreateSatelliteParams* params,
                                                       const std::vector<ClientOption>& opts) {
  return Call<CreateSatelliteCreated, CreateSatelliteReader>(site(), kCreateSatellite,
                                                             std::move(ctx), params, opts);
}

// Like CreateSatellite, this has a record with a body and no path or query fields, so only Request
// varies the input.
Result<SatelliteProxyPreflightOK> Client::SatelliteProxyPreflight(
    CallContext ctx, const SatelliteProxyPreflightParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<SatelliteProxyPreflightOK, SatelliteProxyPreflightReader>(
      site(), kSatelliteProxyPreflight, std::move(ctx), params, opts);
}

}  // namespace jovix::operations
