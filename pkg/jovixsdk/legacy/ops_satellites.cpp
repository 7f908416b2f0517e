// Satellites and the ICE server list; both answers wrap their data in "data".
#include "pkg/jovixsdk/legacy/ops_helpers.h"
#include "pkg/jovixsdk/legacy/records_misc.h"
#include "pkg/jovixsdk/legacy/records_satellites.h"

namespace jovix::legacy {

// A null "data" in the answer gives an empty list, not an error.
Result<std::vector<Satellite>> DefaultClient::Satellites(const Context& ctx) const {
  auto resp = getAs<satellites>(*this, ctx, opPath("/api/private/satellites"));
  if (!resp.ok()) return resp.error();
  // Moves the list out of the local envelope, which is discarded on return.
  return std::vector<Satellite>(std::move(resp->data));
}

Result<Satellite> DefaultClient::CreateSatellite(const Context& ctx,
                                                 const CreateSatelliteReq& req) const {
  auto resp =
      callFor<createSatelliteResponse>(*this, ctx, "POST", opPath("/api/private/satellites"), req);
  if (!resp.ok()) return resp.error();
  return resp->data;
}

Error DefaultClient::DeleteSatelliteByID(const Context& ctx, sv id) const {
  return call(*this, ctx, "DELETE", opPath("/api/private/satellites/{}", {id}));
}

Result<std::vector<platform::json::RawMessage>> DefaultClient::ICEServers(
    const Context& ctx) const {
  auto resp = getAs<getICEServersRes>(*this, ctx, opPath("/api/private/webrtc/ice"));
  if (!resp.ok()) return resp.error();
  return std::vector<platform::json::RawMessage>(std::move(resp->data));
}

}  // namespace jovix::legacy
