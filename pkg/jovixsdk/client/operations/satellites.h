// Typed operations of satellites: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kCreateSatellite{"create-satellite", "POST", "/private/satellites"};
struct CreateSatelliteParams {
  std::optional<models::CreateSatelliteRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&CreateSatelliteParams::Request)); }
};
using CreateSatelliteCreated =
    Response<kCreateSatellite, 201, std::optional<models::GetSatelliteResponse>>;
using CreateSatelliteReader = Reader<CreateSatelliteCreated>;

inline constexpr OperationInfo kSatelliteProxyPreflight{
    "satellite-proxy-preflight", "POST", "/private/satellite-internal/proxy-preflight"};
struct SatelliteProxyPreflightParams {
  std::optional<models::SatellitePreflightRequest> Request;
  static constexpr auto Describe() {
    return Params(BodyParam(&SatelliteProxyPreflightParams::Request));
  }
};
using SatelliteProxyPreflightOK =
    Response<kSatelliteProxyPreflight, 200, std::optional<models::SatellitePreflightResponse>>;
using SatelliteProxyPreflightReader = Reader<SatelliteProxyPreflightOK>;

}  // namespace jovix::operations
