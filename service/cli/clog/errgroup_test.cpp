#include "service/cli/clog/errgroup.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "service/cli/clog/capture_test.h"

namespace jovix::clog {
namespace {

namespace errors = platform::errors;
using testing::Capture;
using testing::ColorScope;

struct GroupCase {
  int failing;
  int passing;
  const char* want;  // header of Wait's fatal error, or null for none
};

TEST(LoggedErrGroup, CountsFailures) {
  const GroupCase cases[] = {{0, 3, nullptr},
                             {1, 2, "1 failure emitted"},
                             {2, 1, "2 failures emitted"},
                             {5, 0, "5 failures emitted"}};
  for (const auto& c : cases) {
    ColorScope off(false);
    Capture cap;
    auto g = LoggedErrGroup();
    for (int i = 0; i < c.failing; ++i)
      g->Go([i] { return errors::New("task " + std::to_string(i) + " failed"); });
    for (int i = 0; i < c.passing; ++i) g->Go([] { return jovix::Error{}; });
    auto err = g->Wait();
    auto writes = cap.Writes();
    ASSERT_EQ(writes.size(), static_cast<size_t>(c.failing)) << c.failing;
    for (const auto& w : writes) {
      EXPECT_EQ(w.rfind("fatal: task ", 0), 0u) << w;
      std::string tail = " failed\r\n\n";
      ASSERT_GE(w.size(), tail.size());
      EXPECT_EQ(w.substr(w.size() - tail.size()), tail) << w;
    }
    if (!c.want) {
      EXPECT_TRUE(err.ok()) << err.text();
      continue;
    }
    ASSERT_FALSE(err.ok());
    auto* cli = errors::As<CLIError>(err);
    ASSERT_NE(cli, nullptr);
    EXPECT_EQ(cli->Message().Level, "fatal");
    EXPECT_EQ(cli->Message().Header, c.want);
    EXPECT_EQ(err.text(), c.want);
    // Wait hands back the summary only; it does not print it.
    EXPECT_EQ(cap.Writes().size(), static_cast<size_t>(c.failing));
  }
}

// A failure is printed while other tasks still run, as the failing task
// returns, and a CLIError prints its own message.
TEST(LoggedErrGroup, PrintsFailuresAsTheyHappen) {
  ColorScope off(false);
  Capture cap;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  auto g = LoggedErrGroup();
  g->Go([&] {
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return release; });
    return errors::New("second");
  });
  g->Go([] { return errors::Wrap(Error("first", {"why"}), "ctx"); });
  // The first failure is printed while the other task is still blocked.
  EXPECT_TRUE(cap.WaitFor(1));
  {
    std::lock_guard lk(m);
    release = true;
  }
  cv.notify_all();
  auto err = g->Wait();
  auto w = cap.Writes();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], "error: first\r\n  | why\r\n\n");
  EXPECT_EQ(w[1], "fatal: second\r\n\n");
  EXPECT_EQ(err.text(), "2 failures emitted");
}

TEST(LoggedErrGroup, DestructorWaitsForTasks) {
  std::atomic<bool> done{false};
  {
    auto g = LoggedErrGroup();
    g->Go([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done = true;
      return jovix::Error{};
    });
  }
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace jovix::clog
