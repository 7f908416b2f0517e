// Runs tasks on their own threads and returns the first error, like an error
// group. With a context, the first failure cancels the group's context.
// Every thread is joined by Wait() or, at the latest, by the destructor.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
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

  void Go(std::function<Error()> task);
  // Waits for every task started so far; returns the first error.
  Error Wait();
  const Context& context() const { return ctx_; }

 private:
  std::mutex m_;
  std::vector<std::jthread> threads_;
  Error first_;
  Context ctx_;
  context::CancelFunc cancel_;
};

}  // namespace jovix::platform::sync
