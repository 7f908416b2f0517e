// A thread of our own that runs event callbacks in order, so that library
// threads only ever enqueue and never wait on user code.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace jovix::platform::webrtc::internal {

class Dispatcher {
 public:
  Dispatcher();
  // Drops queued tasks, waits for the running one and joins the thread.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void Post(std::function<void()> task);
  bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  // Stops taking tasks and drops the queued ones.
  void Stop();

 private:
  void Run(std::stop_token st);

  std::mutex mu_;
  std::condition_variable_any cv_;
  std::deque<std::function<void()>> tasks_;
  bool stopped_ = false;
  std::jthread thread_;
};

}  // namespace jovix::platform::webrtc::internal
