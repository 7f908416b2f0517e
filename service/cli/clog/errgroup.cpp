#include "service/cli/clog/errgroup.h"

#include <atomic>
#include <cstdint>

#include <fmt/format.h>

#include "platform/sync/task_group.h"
#include "service/cli/clog/log.h"
#include "service/cli/clog/message.h"

namespace jovix::clog {

namespace {

// Handed to the task group in place of a task's own error, which has
// already been printed.
const jovix::Error kFailed = platform::errors::New("");

class group final : public ErrGroup {
 public:
  void Go(std::function<jovix::Error()> task) override {
    tasks_.Go([this, task = std::move(task)]() -> jovix::Error {
      jovix::Error err = task();
      if (err.ok()) return {};
      failures_.fetch_add(1);
      Log(err);
      return kFailed;
    });
  }

  jovix::Error Wait() override {
    (void)tasks_.Wait();
    int32_t n = failures_.load();
    if (n == 0) return {};
    return Fatal(fmt::format("{} {} emitted", n, n == 1 ? "failure" : "failures"));
  }

 private:
  std::atomic<int32_t> failures_{0};
  platform::sync::TaskGroup tasks_;  // last: joined before failures_ goes
};

}  // namespace

std::unique_ptr<ErrGroup> LoggedErrGroup() { return std::make_unique<group>(); }

}  // namespace jovix::clog
