// The workspace binaries archive as the deployment sent it.
#pragma once

#include <cstdint>

#include "platform/http/client.h"

namespace jovix::legacy {

// The workspace binaries archive as it came: the body (whatever the status)
// and its length, -1 when the answer states none.
struct TavpackDownload {
  platform::http::Body body;
  int64_t length = -1;
};

}  // namespace jovix::legacy
