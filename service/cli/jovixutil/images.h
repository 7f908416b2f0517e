// The images of a workspace list, fetched once per distinct image.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::jovixutil {

using ImageMap = std::map<std::string, legacy::Image, std::less<>>;

// At most this many image requests are in flight at once.
inline constexpr int kMaxImageRequests = 16;

// Image identifier to image, one entry per distinct image_id. Failed fetches
// are printed as they happen; any failure makes the result the fatal
// "<n> failure(s) emitted".
Result<ImageMap> MakeImageMap(const Context& ctx, const legacy::Client& client,
                              const std::vector<legacy::Workspace>& workspaces);

}  // namespace jovix::jovixutil
