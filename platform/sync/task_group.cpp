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
  // Declared before the lock, so the finished threads are joined after it is
  // released. They have returned from their task: joining them is quick.
  std::vector<std::jthread> done;
  std::lock_guard lk(m_);
  for (uint64_t id : finished_) {
    auto it = threads_.find(id);
    if (it == threads_.end()) continue;  // taken by Wait already
    done.push_back(std::move(it->second));
    threads_.erase(it);
  }
  finished_.clear();
  uint64_t id = next_++;
  threads_.emplace(id, std::jthread([this, id, task = std::move(task)] {
                     if (Error err = task(); !err.ok()) Fail(err);
                     std::lock_guard g(m_);
                     finished_.push_back(id);
                   }));
}

void TaskGroup::Fail(Error err) {
  {
    std::lock_guard lk(m_);
    if (!first_.ok()) return;
    first_ = err;
  }
  cancel_();
}

Error TaskGroup::Wait() {
  for (;;) {
    std::map<uint64_t, std::jthread> running;
    {
      std::lock_guard lk(m_);
      running.swap(threads_);
      finished_.clear();
    }
    if (running.empty()) break;
    running.clear();  // joins; tasks may have started more
  }
  cancel_();
  std::lock_guard lk(m_);
  return first_;
}

size_t TaskGroup::Threads() const {
  std::lock_guard lk(m_);
  return threads_.size();
}

}  // namespace jovix::platform::sync
