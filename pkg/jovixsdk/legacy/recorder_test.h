// The recording loopback server of the client tests, under this package's
// test namespace.
#pragma once

#include "tests/support/recorder.h"

namespace jovix::legacy::testing {

namespace ht = platform::http::testing;

using tests_support::Recorder;
using tests_support::Seen;

}  // namespace jovix::legacy::testing
