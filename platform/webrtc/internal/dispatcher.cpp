/*
 * Runs posted tasks one at a time, in order, on a single thread, with mu_ released during each
 * task so that it may call Post or Stop itself.
 */
#include "platform/webrtc/internal/dispatcher.h"

#include <cstdio>
#include <cstdlib>

namespace jovix::platform::webrtc::internal {

Dispatcher::Dispatcher() : thread_([this](std::stop_token st) { Run(st); }) {}

Dispatcher::~Dispatcher() {
  Stop();
  if (OnThread()) {
    std::fputs("webrtc: a peer connection was destroyed inside its own callback\n", stderr);
    std::abort();
  }
  thread_.request_stop();
  thread_.join();
}

void Dispatcher::Post(std::function<void()> task) {
  {
    std::lock_guard lk(mu_);
    if (stopped_) return;
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

void Dispatcher::Stop() {
  // Declared outside the lock, so the dropped tasks and their captures are destroyed after mu_ is
  // released.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lk(mu_);
    stopped_ = true;
    dropped.swap(tasks_);
  }
  cv_.notify_one();
}

void Dispatcher::Run(std::stop_token st) {
  std::unique_lock lk(mu_);
  while (true) {
    cv_.wait(lk, st, [&] { return !tasks_.empty() || stopped_; });
    if (tasks_.empty()) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lk.unlock();
    task();
    // Frees the captures now, unlocked, rather than holding them until the next task arrives.
    task = nullptr;
    lk.lock();
  }
}

}  // namespace jovix::platform::webrtc::internal
