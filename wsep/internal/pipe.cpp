/*
 * Passes bytes from a writer to readers without a buffer: Write publishes a view of the caller's
 * memory in pending_, Read copies from its front, and Write returns once the view is empty. One
 * mutex guards the state, and one condition variable serves both sides.
 */
#include "wsep/internal/pipe.h"

#include <algorithm>
#include <cstring>

namespace jovix::wsep {

const Error ErrClosedPipe = platform::errors::New("io: read/write on closed pipe");

Error pipe::Write(const Context& ctx, std::string_view p) {
  // Wakes the waits below when ctx ends; taking the lock keeps the wake-up from falling between a
  // waiter's check and its sleep.
  auto reg = ctx.OnDone([this] {
    std::lock_guard lk(mu_);
    cv_.notify_all();
  });
  std::unique_lock lk(mu_);
  // One writer at a time; a second waits for the first to finish.
  cv_.wait(lk, [&] { return !writing_ || rclosed_ || wclosed_ || ctx.Done(); });
  if (rclosed_ || wclosed_) return ErrClosedPipe;
  if (ctx.Done()) return ctx.Err();
  if (p.empty()) return {};
  writing_ = true;
  pending_ = p;
  cv_.notify_all();
  cv_.wait(lk, [&] { return pending_.empty() || rclosed_ || wclosed_ || ctx.Done(); });
  bool all = pending_.empty();
  // The view must not outlive this call, as the bytes belong to the caller.
  pending_ = {};
  writing_ = false;
  cv_.notify_all();
  if (all) return {};
  if (rclosed_ || wclosed_) return ErrClosedPipe;
  return ctx.Err();
}

Result<size_t> pipe::Read(std::span<char> buf) {
  std::unique_lock lk(mu_);
  cv_.wait(lk, [&] { return !pending_.empty() || wclosed_ || rclosed_; });
  if (rclosed_) return ErrClosedPipe;
  if (pending_.empty()) return size_t{0};
  size_t n = std::min(buf.size(), pending_.size());
  std::memcpy(buf.data(), pending_.data(), n);
  pending_.remove_prefix(n);
  if (pending_.empty()) cv_.notify_all();
  return n;
}

void pipe::CloseWrite() {
  std::lock_guard lk(mu_);
  wclosed_ = true;
  cv_.notify_all();
}

void pipe::CloseRead() {
  std::lock_guard lk(mu_);
  rclosed_ = true;
  cv_.notify_all();
}

}  // namespace jovix::wsep
