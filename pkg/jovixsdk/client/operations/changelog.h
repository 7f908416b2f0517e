// The parameter records of the typed operations of the changelog, the version and analytics events,
// each describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/audit.h"

namespace jovix::operations {

// GET /private/docs/changelogs
struct GetChangelogParams {
  std::string Version;
  static constexpr auto Describe() {
    return Params(QueryParam("version", &GetChangelogParams::Version));
  }
};

// GET /private/version
struct GetVersionParams {
  static constexpr auto Describe() { return Params(); }
};

// GET /private/docs/changelogs/versions
struct ListChangelogVersionsParams {
  static constexpr auto Describe() { return Params(); }
};

// POST /private/amplitude/events
struct PostAmplitudeEventsParams {
  std::optional<std::string> XJovixAmplitude;
  std::optional<models::AmplitudeEventRequest> Request;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &PostAmplitudeEventsParams::XJovixAmplitude),
                  BodyParam(&PostAmplitudeEventsParams::Request));
  }
};

}  // namespace jovix::operations
