// Typed operations of satellites: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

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
