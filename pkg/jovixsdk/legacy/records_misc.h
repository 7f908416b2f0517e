// Small request and answer records: the activity report, the ICE server list
// and the setup-mode query.
#pragma once

#include <string>

#include "platform/json/record.h"

namespace jovix::legacy {

namespace json = platform::json;

struct activityRequest {
  std::string source;
  std::string workspace_id;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Source", "source", &activityRequest::source),
                        json::Field("WorkspaceID", "workspace_id", &activityRequest::workspace_id));
  }
};

// The ICE server records are handed on to the peer-to-peer layer exactly as
// the deployment sent them, so each is kept as its JSON text.
struct getICEServersRes {
  json::List<json::RawMessage> data;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Data", "data", &getICEServersRes::data));
  }
};

struct configSetupMode {
  bool setup_mode = false;

  static constexpr auto Describe() {
    return json::Fields(json::Field("SetupMode", "setup_mode", &configSetupMode::setup_mode));
  }
};

}  // namespace jovix::legacy
