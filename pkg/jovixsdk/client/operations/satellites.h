// The parameter records of the typed operations of satellites, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/satellites.h"

namespace jovix::operations {

// POST /private/satellites
struct CreateSatelliteParams {
  std::optional<models::CreateSatelliteRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&CreateSatelliteParams::Request)); }
};

// POST /private/satellite-internal/proxy-preflight
struct SatelliteProxyPreflightParams {
  std::optional<models::SatellitePreflightRequest> Request;
  static constexpr auto Describe() {
    return Params(BodyParam(&SatelliteProxyPreflightParams::Request));
  }
};

}  // namespace jovix::operations
