// A task group that prints each failure as it happens and, at the end, sums
// the failures up in one fatal CLI error.
#pragma once

#include <functional>
#include <memory>

#include "platform/errors/errors.h"

namespace jovix::clog {

class ErrGroup {
 public:
  virtual ~ErrGroup() = default;
  // Starts task on its own thread; a failure is printed at once with Log.
  virtual void Go(std::function<jovix::Error()> task) = 0;
  // Waits for every task; none failed: no error; else the fatal CLI error
  // "<n> failure(s) emitted".
  virtual jovix::Error Wait() = 0;
};

// A new group with no failures. Its destructor waits for running tasks.
std::unique_ptr<ErrGroup> LoggedErrGroup();

}  // namespace jovix::clog
