// Typed operations of the changelog, the version and analytics events: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kGetChangelog{"get-changelog", "GET", "/private/docs/changelogs"};
struct GetChangelogParams {
  std::string Version;
  static constexpr auto Describe() {
    return Params(QueryParam("version", &GetChangelogParams::Version));
  }
};
using GetChangelogOK = Response<kGetChangelog, 200, std::optional<models::GetChangelogResponse>>;
using GetChangelogReader = Reader<GetChangelogOK>;

inline constexpr OperationInfo kGetVersion{"get-version", "GET", "/private/version"};
struct GetVersionParams {
  static constexpr auto Describe() { return Params(); }
};
using GetVersionOK = Response<kGetVersion, 200, std::optional<models::Version>>;
using GetVersionReader = Reader<GetVersionOK>;

inline constexpr OperationInfo kListChangelogVersions{"list-changelog-versions", "GET",
                                                      "/private/docs/changelogs/versions"};
struct ListChangelogVersionsParams {
  static constexpr auto Describe() { return Params(); }
};
using ListChangelogVersionsOK =
    Response<kListChangelogVersions, 200, std::optional<models::ListChangelogVersionsResponse>>;
using ListChangelogVersionsReader = Reader<ListChangelogVersionsOK>;

inline constexpr OperationInfo kPostAmplitudeEvents{"post-amplitude-events", "POST",
                                                    "/private/amplitude/events"};
struct PostAmplitudeEventsParams {
  std::optional<std::string> XJovixAmplitude;
  std::optional<models::AmplitudeEventRequest> Request;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &PostAmplitudeEventsParams::XJovixAmplitude),
                  BodyParam(&PostAmplitudeEventsParams::Request));
  }
};
using PostAmplitudeEventsOK =
    Response<kPostAmplitudeEvents, 200, std::optional<models::AmplitudeEventResponse>>;
using PostAmplitudeEventsPreconditionFailed =
    ErrorResponse<kPostAmplitudeEvents, 412, platform::json::Value>;
using PostAmplitudeEventsReader =
    Reader<PostAmplitudeEventsOK, PostAmplitudeEventsPreconditionFailed>;

}  // namespace jovix::operations
