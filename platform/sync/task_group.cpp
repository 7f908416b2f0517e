#include "platform/sync/task_group.h"

namespace jovix::platform::sync {

TaskGroup::TaskGroup(const Context& parent) {
  auto [ctx, cancel] = context::WithCancel(parent);
  ctx_ = ctx;
  cancel_ = cancel;
}

// The first error went to whoever called Wait(); a destructor has no one to give it to.
TaskGroup::~TaskGroup() { (void)Wait(); }

void TaskGroup::Go(std::function<Error()> task) {
  std::lock_guard lk(m_);
  threads_.emplace_back([this, task = std::move(task)] {
    Error err = task();
    if (!err) return;
    {
      std::lock_guard inner(m_);
      if (first_) return;
      first_ = err;
    }
    cancel_();
  });
}

Error TaskGroup::Wait() {
  for (;;) {
    std::vector<std::jthread> running;
    {
      std::lock_guard lk(m_);
      running.swap(threads_);
    }
    if (running.empty()) break;
    running.clear();  // joins; tasks may have started more
  }
  cancel_();
  std::lock_guard lk(m_);
  return first_;
}

}  // namespace jovix::platform::sync
