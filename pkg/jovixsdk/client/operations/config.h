// Typed operations of the deployment configuration and feature flags: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kGetConfigAppearance{"get-config-appearance", "GET",
                                                    "/private/appearance/config"};
struct GetConfigAppearanceParams {
  static constexpr auto Describe() { return Params(); }
};
using GetConfigAppearanceOK =
    Response<kGetConfigAppearance, 200, std::optional<models::ConfigAppearance>>;
using GetConfigAppearanceReader = Reader<GetConfigAppearanceOK>;

inline constexpr OperationInfo kGetConfigSSH{"get-config-ssh", "GET", "/private/ssh/config"};
struct GetConfigSSHParams {
  static constexpr auto Describe() { return Params(); }
};
using GetConfigSSHOK = Response<kGetConfigSSH, 200, std::optional<models::ConfigSSHSettings>>;
using GetConfigSSHReader = Reader<GetConfigSSHOK>;

inline constexpr OperationInfo kGetFeatureFlags{"get-feature-flags", "GET",
                                                "/private/feature-flags"};
struct GetFeatureFlagsParams {
  std::optional<bool> Experimental;
  static constexpr auto Describe() {
    return Params(QueryParam("experimental", &GetFeatureFlagsParams::Experimental));
  }
};
using GetFeatureFlagsOK =
    Response<kGetFeatureFlags, 200, std::optional<models::FeatureFlagsResponse>>;
using GetFeatureFlagsReader = Reader<GetFeatureFlagsOK>;

inline constexpr OperationInfo kGetIceConfig{"get-ice-config", "GET", "/private/webrtc/config"};
struct GetIceConfigParams {
  static constexpr auto Describe() { return Params(); }
};
using GetIceConfigOK = Response<kGetIceConfig, 200, std::optional<models::ConfigWebRTC>>;
using GetIceConfigReader = Reader<GetIceConfigOK>;

inline constexpr OperationInfo kPutFeatureFlags{"put-feature-flags", "PUT",
                                                "/private/feature-flags"};
struct PutFeatureFlagsParams {
  std::optional<models::SetFeatureFlagRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&PutFeatureFlagsParams::Request)); }
};
using PutFeatureFlagsOK =
    Response<kPutFeatureFlags, 200, std::optional<models::FeatureFlagsResponse>>;
using PutFeatureFlagsReader = Reader<PutFeatureFlagsOK>;

inline constexpr OperationInfo kSetConfigAppearance{"set-config-appearance", "PUT",
                                                    "/private/appearance/config"};
struct SetConfigAppearanceParams {
  std::optional<models::ConfigAppearance> Request;
  static constexpr auto Describe() {
    return Params(BodyParam(&SetConfigAppearanceParams::Request));
  }
};
using SetConfigAppearanceOK =
    Response<kSetConfigAppearance, 200, std::optional<models::ConfigAppearance>>;
using SetConfigAppearanceReader = Reader<SetConfigAppearanceOK>;

inline constexpr OperationInfo kSetConfigSSH{"set-config-ssh", "PUT", "/private/ssh/config"};
struct SetConfigSSHParams {
  std::optional<models::ConfigSSHSettings> Request;
  static constexpr auto Describe() { return Params(BodyParam(&SetConfigSSHParams::Request)); }
};
using SetConfigSSHOK = Response<kSetConfigSSH, 200, std::optional<models::ConfigSSHSettings>>;
using SetConfigSSHReader = Reader<SetConfigSSHOK>;

inline constexpr OperationInfo kSetIceConfig{"set-ice-config", "PATCH", "/private/webrtc/config"};
struct SetIceConfigParams {
  std::optional<models::ConfigWebRTC> Request;
  static constexpr auto Describe() { return Params(BodyParam(&SetIceConfigParams::Request)); }
};
using SetIceConfigOK = Response<kSetIceConfig, 200, std::optional<models::ConfigWebRTC>>;
using SetIceConfigReader = Reader<SetIceConfigOK>;

}  // namespace jovix::operations
