// Duration: a span of time in the API's records, carried in JSON as a bare
// integer count of milliseconds (written truncated toward zero, read strictly)
// and shown in the duration text form ("1h2m3.5s", "40ms", "0s").
#pragma once

#include "platform/json/millis.h"

namespace jovix::legacy {

// Nanoseconds in `nanoseconds`; String() gives the text form.
using Duration = platform::json::MillisDuration;

}  // namespace jovix::legacy
