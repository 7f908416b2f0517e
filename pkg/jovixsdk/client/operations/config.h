// The parameter records of the typed operations of the deployment configuration and feature flags,
// each describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/config.h"
#include "pkg/jovixsdk/models/users.h"

namespace jovix::operations {

// GET /private/appearance/config
struct GetConfigAppearanceParams {
  static constexpr auto Describe() { return Params(); }
};

// GET /private/ssh/config
struct GetConfigSSHParams {
  static constexpr auto Describe() { return Params(); }
};

// GET /private/feature-flags
struct GetFeatureFlagsParams {
  std::optional<bool> Experimental;
  static constexpr auto Describe() {
    return Params(QueryParam("experimental", &GetFeatureFlagsParams::Experimental));
  }
};

// GET /private/webrtc/config
struct GetIceConfigParams {
  static constexpr auto Describe() { return Params(); }
};

// PUT /private/feature-flags
struct PutFeatureFlagsParams {
  std::optional<models::SetFeatureFlagRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&PutFeatureFlagsParams::Request)); }
};

// PUT /private/appearance/config
struct SetConfigAppearanceParams {
  std::optional<models::ConfigAppearance> Request;
  static constexpr auto Describe() {
    return Params(BodyParam(&SetConfigAppearanceParams::Request));
  }
};

// PUT /private/ssh/config
struct SetConfigSSHParams {
  std::optional<models::ConfigSSHSettings> Request;
  static constexpr auto Describe() { return Params(BodyParam(&SetConfigSSHParams::Request)); }
};

// PATCH /private/webrtc/config
struct SetIceConfigParams {
  std::optional<models::ConfigWebRTC> Request;
  static constexpr auto Describe() { return Params(BodyParam(&SetIceConfigParams::Request)); }
};

}  // namespace jovix::operations
