// The detailed form of an error: every step of its chain with the function
// and source location where it was made, over several lines. Log fields and
// failure reports use it where the one-line text would hide where it failed.
#pragma once

#include <string>

#include "platform/errors/errors.h"

namespace jovix::slog {

// One line per step without a location; a step made at a known location adds
// its function and "file:line" on lines of their own:
//   create request
//       jovix::Fetch()
//           client.cpp:12
//     - connection refused
std::string ErrorDetail(const platform::errors::Error& err);

// Whether the step records where it was made (the errors of this system do;
// ones built from operating-system failures need not).
bool RecordsFrame(const platform::errors::Error& err);

}  // namespace jovix::slog
