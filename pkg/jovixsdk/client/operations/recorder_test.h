// The recording loopback server of the typed client's tests, under this
// package's test namespace.
#pragma once

#include "tests/support/recorder.h"

namespace jovix::operations::testing {

namespace ht = platform::http::testing;

using tests_support::Answer;
using tests_support::Recorder;
using tests_support::Seen;

}  // namespace jovix::operations::testing
