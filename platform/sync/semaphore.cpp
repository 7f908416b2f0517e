/*
 * Counts used units under one mutex; waiters recheck the count whenever Release() or the end of
 * their context notifies them.
 */
#include "platform/sync/semaphore.h"

namespace jovix::platform::sync {

Error WeightedSemaphore::Acquire(const Context& ctx, int64_t n) {
  auto reg = ctx.OnDone([this] {
    std::lock_guard lk(m_);
    cv_.notify_all();
  });
  std::unique_lock lk(m_);
  cv_.wait(lk, [&] { return ctx.Done() || used_ + n <= size_; });
  // Units that fit win even if the context has ended too, so the error means nothing was taken.
  if (used_ + n <= size_) {
    used_ += n;
    return {};
  }
  return ctx.Err();
}

bool WeightedSemaphore::TryAcquire(int64_t n) {
  std::lock_guard lk(m_);
  if (used_ + n > size_) return false;
  used_ += n;
  return true;
}

void WeightedSemaphore::Release(int64_t n) {
  {
    std::lock_guard lk(m_);
    used_ -= n;
  }
  // Waiters may want different amounts, so all of them recheck; waking one could pick a waiter
  // that still does not fit.
  cv_.notify_all();
}

}  // namespace jovix::platform::sync
