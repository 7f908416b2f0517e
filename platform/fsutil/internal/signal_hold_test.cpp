/*
 * Checks what a signal does during a hold and after it. Each case runs in a forked child, so a
 * signal that ends the process ends the child and not the test program. The child reports through
 * a pipe, and the parent then compares that text and the wait status.
 */
#include "platform/fsutil/internal/signal_hold.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace jovix::platform::fsutil::internal {
namespace {

// Runs body in a child process; returns what it wrote to its pipe and how it
// ended.
struct Outcome {
  std::string said;
  int status = 0;
};

template <class F>
Outcome inChild(F body) {
  int p[2];
  EXPECT_EQ(::pipe(p), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    // The child leaves through _exit afterwards, so it does not run the exit handlers or flush the
    // buffers copied from the parent.
    body(p[1]);
    ::_exit(0);
  }
  ::close(p[1]);
  Outcome out;
  char buf[64];
  // Ends at end of file, which comes only when no write end is open; that is why the parent closes
  // its own copy first.
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;)
    out.said.append(buf, static_cast<size_t>(n));
  ::close(p[0]);
  ::waitpid(pid, &out.status, 0);
  return out;
}

// Writes straight to the descriptor, so the text is already in the pipe if a signal ends the
// process next.
void say(int fd, const char* s) { (void)!::write(fd, s, std::char_traits<char>::length(s)); }

TEST(SignalHold, EndingSignalActsOnlyWhenTheHoldEnds) {
  for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
    Outcome o = inChild([sig](int fd) {
      // Another thread, with the signal open to it, must not end the process
      // early either.
      std::atomic<bool> stop{false};
      std::thread other([&] {
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      {
        SignalHold hold;
        ::kill(::getpid(), sig);
        // Leaves time for a signal that was not held back to end the process before "held;" is
        // written.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        say(fd, "held;");
      }
      // Must not be reached: the end of the hold sends the signal again, and its default action
      // ends the child.
      say(fd, "after;");
      stop = true;
      other.join();
    });
    EXPECT_EQ(o.said, "held;") << sig;
    EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == sig)
        << sig << " status " << o.status;
  }
}

TEST(SignalHold, IgnoredStaysIgnoredAndHandlersRunAfterwards) {
  Outcome ignored = inChild([](int fd) {
    ::signal(SIGINT, SIG_IGN);
    {
      SignalHold hold;
      ::kill(::getpid(), SIGINT);
    }
    say(fd, "alive");
  });
  EXPECT_EQ(ignored.said, "alive");
  EXPECT_TRUE(WIFEXITED(ignored.status) && WEXITSTATUS(ignored.status) == 0);

  // Static, because a handler without captures can reach it only that way; the child counts in its
  // own copy.
  static volatile sig_atomic_t handled = 0;
  Outcome caught = inChild([](int fd) {
    ::signal(SIGTERM, [](int) { handled = handled + 1; });
    {
      SignalHold hold;
      ::kill(::getpid(), SIGTERM);
      ::kill(::getpid(), SIGTERM);
      say(fd, handled == 0 ? "none;" : "early;");
    }
    // Two arrivals set the same pending bit, so the signal is sent again once and the count is 1,
    // not 2.
    say(fd, handled == 1 ? "once" : "wrong");
  });
  EXPECT_EQ(caught.said, "none;once");
  EXPECT_TRUE(WIFEXITED(caught.status) && WEXITSTATUS(caught.status) == 0) << caught.status;
}

TEST(SignalHold, NothingPendingChangesNothing) {
  // The second hold also shows that the first one released its lock, as it would otherwise wait
  // forever.
  Outcome o = inChild([](int fd) {
    { SignalHold hold; }
    { SignalHold again; }
    struct sigaction sa {};
    ::sigaction(SIGTERM, nullptr, &sa);
    say(fd, sa.sa_handler == SIG_DFL ? "default" : "changed");
  });
  EXPECT_EQ(o.said, "default");
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0);
}

}  // namespace
}  // namespace jovix::platform::fsutil::internal
