// Runs tasks on their own threads and returns the first error, like an error
// group. With a context, the first failure cancels the group's context.
// A finished thread is joined when the next task starts, so a long-lived
// group does not pile them up; the rest are joined by Wait() or, at the
// latest, by the destructor.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::sync {

class TaskGroup {
 public:
  TaskGroup() = default;
  // The group's context ends when a task fails or Wait() returns.
  explicit TaskGroup(const Context& parent);
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup();

  // Tasks may start more tasks of the same group.
  void Go(std::function<Error()> task);
  // A task with nothing to report.
  template <class F>
  requires std::is_void_v<std::invoke_result_t<F&>>
  void Go(F task) {
    Go(std::function<Error()>([task = std::move(task)]() mutable -> Error {
      task();
      return {};
    }));
  }

  // Waits for every task started so far, and for those they start; returns
  // the first error.
  Error Wait();
  const Context& context() const { return ctx_; }
  // Threads started and not yet joined, finished ones included.
  size_t Threads() const;

 private:
  void Fail(Error err);

  mutable std::mutex m_;
  std::map<uint64_t, std::jthread> threads_;
  std::vector<uint64_t> finished_;  // keys of threads_ whose task has returned
  uint64_t next_ = 0;
  Error first_;
  Context ctx_;
  context::CancelFunc cancel_;
};

}  // namespace jovix::platform::sync
