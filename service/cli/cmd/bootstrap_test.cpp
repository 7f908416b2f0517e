#include "service/cli/cmd/bootstrap.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/process/process.h"
#include "service/cli/clog/capture_test.h"
#include "service/cli/clog/clog.h"
#include "tests/support/temp_dir.h"

namespace jovix::cmd {
namespace {

using namespace std::chrono_literals;

TEST(BootstrapProgressTest, Line) {
  struct Case {
    xio::CountProgress p;
    int64_t total;
    const char* want;
  };
  const Case cases[] = {
      {{1000, 20, 250, 4000, 16s, 4s + 900ms},
       5000,
       "   4s elapsed:  20.00% of extraction complete (1.0 kB/5.0 kB) at 250 B/s, estimated time "
       "left 16s"},
      {{0, 0, 0, 5000, -1s, 2s},
       5000,
       "   2s elapsed:   0.00% of extraction complete (0 B/5.0 kB) at 0 B/s, estimated time left "
       "-1s"},
      {{12'345'678, 100, 1'234'567.8, 0, 0s, 10s + 1ms},
       12'345'678,
       "  10s elapsed: 100.00% of extraction complete (12 MB/12 MB) at 1.2 MB/s, estimated time "
       "left 0s"},
      {{3'000'000, 0, 50'000, 0, 0s, 1min},
       -1,
       " 1m0s elapsed: 3.0 MB of extraction complete (size unknown) at 50 kB/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(progressLine(c.p, c.total), c.want);
}

// With ctx ended beforehand the first wait returns at once, before a line is made. The reader only
// serves to build the CountReader.
TEST(BootstrapProgressTest, EndsWithoutLineWhenCancelled) {
  clog::testing::ColorScope color(false);
  clog::testing::Capture capture;
  class none : public xio::Reader {
    Result<size_t> Read(std::span<char>) override { return size_t{0}; }
  } inner;
  xio::CountReader r(inner);
  auto [ctx, cancel] = platform::context::WithCancel(Context());
  cancel();
  reportProgress(ctx, r, xio::CountReader::Clock::now(), 100);
  EXPECT_EQ(capture.Text(), "");
}

// Gives "" for a launch that reported nothing, "plain: ..." for an error that is not a CLIError,
// and otherwise the header and lines joined with " | ".
std::string launch(const Context& ctx, const std::string& script) {
  platform::sync::Channel<Error> errs(1);
  launchDaemon(ctx, "Test daemon", errs, "sh", {"-c", script});
  // Without the close, Recv would wait for good after a launch that succeeded.
  errs.Close();
  auto err = errs.Recv();
  if (!err) return "";
  auto* cli = platform::errors::As<clog::CLIError>(*err);
  if (!cli) return "plain: " + err->text();
  std::string out = cli->Message().Header;
  for (const auto& l : cli->Message().Lines) out += " | " + l;
  return out;
}

TEST(BootstrapLaunchTest, Outcomes) {
  clog::testing::ColorScope color(false);
  EXPECT_EQ(launch(Context(), "echo fine"), "");
  EXPECT_EQ(launch(Context(), "echo out; echo err >&2; printf 'last\\n\\n\\n'; exit 7"),
            "Launch Test daemon | exit status 7 |  | out\nerr\nlast");
  EXPECT_EQ(launch(Context(), "exit 1"), "Launch Test daemon | exit status 1 |  | ");

  platform::sync::Channel<Error> errs(1);
  launchDaemon(Context(), "Missing", errs, "/nonexistent/program", {});
  errs.Close();
  auto err = errs.Recv();
  ASSERT_TRUE(err);
  EXPECT_NE(platform::errors::As<clog::CLIError>(*err)->Message().Header.find("Launch Missing"),
            std::string::npos);
}

TEST(BootstrapLaunchTest, ChildHoldingTheOutputDoesNotKeepItWaiting) {
  clog::testing::ColorScope color(false);
  // The daemon exits at once; its own child keeps the output open.
  EXPECT_EQ(launch(Context(), "sleep 10 & echo started; exit 2"),
            "Launch Test daemon | exit status 2 |  | started");
}

TEST(BootstrapLaunchTest, KilledWhenTheContextEnds) {
  clog::testing::ColorScope color(false);
  auto [ctx, cancel] = platform::context::WithCancel(Context());
  cancel();
  // A daemon that never ends on its own, with a child holding its output.
  platform::process::ExitStatus killed;
  killed.signal = SIGKILL;
  EXPECT_EQ(launch(ctx, "sleep 10 & exec sleep 30"),
            "Launch Test daemon | " + killed.text() + " |  | ");
}

// A daemon script that starts a long sleep of its own first and notes its
// pid; Child tells whether that sleep outlived the launch.
class DaemonChild {
 public:
  ~DaemonChild() {
    if (pidfd_ >= 0) {
      (void)::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
      ::close(pidfd_);
    }
  }
  std::string file() const { return dir_ + "/child"; }
  // The note appears whole, once the sleep runs.
  std::string script(const std::string& rest) const {
    return "sleep 600 & echo $! > " + file() + ".new && mv " + file() + ".new " + file() + "; " +
           rest;
  }

  // Whether the child has ended; the cap only keeps a failing test from
  // hanging.
  bool Ended(int wait_ms) {
    // The pidfd is opened once and kept, so later calls watch the same process even if its pid is
    // reused.
    if (pidfd_ < 0) {
      std::ifstream in(file());
      int pid = 0;
      if (!(in >> pid) || pid <= 0) return false;
      pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
      // Already gone (and reaped by whoever inherited it).
      if (pidfd_ < 0) return errno == ESRCH;
    }
    // A pidfd turns readable at the end of the process; a timeout gives 0 and so false.
    pollfd p{pidfd_, POLLIN, 0};
    return ::poll(&p, 1, wait_ms) == 1;
  }

 private:
  tests_support::TempDir tmp_{"bootstrap-test"};
  const std::string dir_ = tmp_.str();
  int pidfd_ = -1;
};

TEST(BootstrapLaunchTest, WhatAFailedOrKilledDaemonStartedGoesWithIt) {
  clog::testing::ColorScope color(false);
  {
    DaemonChild child;
    EXPECT_EQ(launch(Context(), child.script("echo started; exit 2")),
              "Launch Test daemon | exit status 2 |  | started");
    EXPECT_TRUE(child.Ended(30000));
  }
  {
    DaemonChild child;
    auto [ctx, cancel] = platform::context::WithCancel(Context());
    std::thread stop([&, c = cancel] {
      // Ends the launch once the daemon is up with its child.
      while (!std::ifstream(child.file()).good()) std::this_thread::yield();
      c();
    });
    platform::process::ExitStatus killed;
    killed.signal = SIGKILL;
    EXPECT_EQ(launch(ctx, child.script("exec sleep 600")),
              "Launch Test daemon | " + killed.text() + " |  | ");
    stop.join();
    EXPECT_TRUE(child.Ended(30000));
  }
}

TEST(BootstrapLaunchTest, WhatASucceededDaemonLeftInTheBackgroundStays) {
  clog::testing::ColorScope color(false);
  DaemonChild child;
  // The script moves the note into place before it exits, so Ended finds the pid at once and a
  // false means that the sleep is alive.
  EXPECT_EQ(launch(Context(), child.script("exit 0")), "");
  EXPECT_FALSE(child.Ended(0));
}

}  // namespace
}  // namespace jovix::cmd
