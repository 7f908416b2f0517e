// Cancellation and deadlines for blocking work. A Context is a cheap shared
// handle; a blocking call registers a callback that unblocks it (close a
// socket, wake a condition variable) and checks Err() when it returns.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/errors/errors.h"

namespace jovix::platform::context {

using Clock = std::chrono::steady_clock;

// The errors a done context reports.
extern const Error Canceled;          // "context canceled"
extern const Error DeadlineExceeded;  // "context deadline exceeded"

class Context;

// Unregisters its callback when destroyed (unless it already ran).
class [[nodiscard]] Registration {
 public:
  Registration() = default;
  Registration(Registration&&) noexcept = default;
  Registration& operator=(Registration&&) noexcept;
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration();
  void reset();

 private:
  friend class Context;
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

class Context {
 public:
  // The background context: never done.
  Context();

  bool Done() const;
  // Canceled, DeadlineExceeded, or empty while not done.
  Error Err() const;
  std::optional<Clock::time_point> Deadline() const;

  // Runs fn once when the context ends (at once, on this thread, when it has
  // already ended). fn must not block; it may run on any thread.
  Registration OnDone(std::function<void()> fn) const;

  // Blocks until the context ends or d elapses; true when it ended.
  bool WaitFor(Clock::duration d) const;
  // Blocks until the context ends.
  void Wait() const;

  // The value stored under key by WithValue here or in an ancestor (the
  // nearest wins), or null.
  std::shared_ptr<const void> Value(const void* key) const;

  struct State;

 private:
  friend class CancelFunc;
  friend std::pair<Context, class CancelFunc> WithCancel(const Context&);
  friend std::pair<Context, class CancelFunc> WithDeadline(const Context&, Clock::time_point);
  friend Context WithValue(const Context&, const void*, std::shared_ptr<const void>);
  explicit Context(std::shared_ptr<State> s) : s_(std::move(s)) {}
  std::shared_ptr<State> s_;
};

// Ends its context with Canceled; safe to call more than once, from any thread.
class CancelFunc {
 public:
  CancelFunc() = default;
  void operator()() const;

 private:
  friend std::pair<Context, CancelFunc> WithCancel(const Context&);
  friend std::pair<Context, CancelFunc> WithDeadline(const Context&, Clock::time_point);
  explicit CancelFunc(std::shared_ptr<Context::State> s) : s_(std::move(s)) {}
  std::shared_ptr<Context::State> s_;
};

// Cancels its context when it goes out of scope.
class ScopedCancel {
 public:
  explicit ScopedCancel(CancelFunc f) : f_(std::move(f)) {}
  ScopedCancel(const ScopedCancel&) = delete;
  ScopedCancel& operator=(const ScopedCancel&) = delete;
  ~ScopedCancel() { f_(); }

 private:
  CancelFunc f_;
};

Context Background();
std::pair<Context, CancelFunc> WithCancel(const Context& parent);
std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Clock::time_point deadline);
std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Clock::duration timeout);
// A child that ends with its parent and carries value under key (the address
// of a private object identifies a package's key).
Context WithValue(const Context& parent, const void* key, std::shared_ptr<const void> value);

}  // namespace jovix::platform::context

namespace jovix {
using platform::context::Context;
}  // namespace jovix
