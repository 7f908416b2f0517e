// A weighted semaphore: Acquire(n) blocks until n units are free or the
// context ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/context/context.h"

namespace jovix::platform::sync {

class WeightedSemaphore {
 public:
  explicit WeightedSemaphore(int64_t size) : size_(size) {}

  Error Acquire(const Context& ctx, int64_t n);
  bool TryAcquire(int64_t n);
  void Release(int64_t n);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int64_t size_;
  int64_t used_ = 0;
};

}  // namespace jovix::platform::sync
