// A one-shot result handed from a library callback to a waiting caller.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::webrtc::internal {

template <class T>
class Waiter {
 public:
  void Set(T v) {
    {
      std::lock_guard lk(mu_);
      if (v_) return;
      v_.emplace(std::move(v));
    }
    cv_.notify_all();
  }
  // The value, or nothing when the context ends first.
  std::optional<T> Wait(const Context& ctx) {
    auto reg = ctx.OnDone([this] {
      { std::lock_guard lk(mu_); }
      cv_.notify_all();
    });
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return v_.has_value() || ctx.Done(); });
    if (v_) return std::move(*v_);
    return std::nullopt;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<T> v_;
};

}  // namespace jovix::platform::webrtc::internal
