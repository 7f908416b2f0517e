/*
 * Points a Spinner at a pipe instead of a terminal and compares the bytes it writes, including the
 * "\r\x1b[K" that returns to the start of the line and erases it. ReadAtLeast() watches the
 * animation while it runs. ReadAll() collects the rest and has to come after the spinner has
 * stopped, because it closes the end the spinner writes to.
 */
#include "platform/term/spinner.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace jovix::platform::term {
namespace {

struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) == 0) {
      r = p[0];
      w = p[1];
    }
  }
  ~Pipe() {
    if (r >= 0) ::close(r);
    if (w >= 0) ::close(w);
  }
  std::string ReadAll() {
    ::close(w);
    // Keeps the destructor from closing the same descriptor number again.
    w = -1;
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(r, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  // Blocks until at least n bytes came.
  std::string ReadAtLeast(size_t n) {
    std::string out;
    char buf[4096];
    while (out.size() < n) {
      ssize_t k = ::read(r, buf, sizeof buf);
      if (k <= 0) break;
      out.append(buf, static_cast<size_t>(k));
    }
    return out;
  }
};

TEST(Spinner, DrawsFramesWithSuffixThenFinalMessage) {
  Pipe p;
  ASSERT_GE(p.r, 0);
  SpinnerOptions o;
  o.fd = p.w;
  o.interval = std::chrono::milliseconds(1);
  o.paintFrame = [](std::string_view f) { return "<" + std::string(f) + ">"; };
  Spinner s(o);
  s.SetSuffix("  -- step");
  s.SetFinalMessage("done -- step");
  s.Start();
  EXPECT_TRUE(s.Running());
  // Three steps: the first frame, then the next two in order.
  std::string want = "\r\x1b[K<⣾>  -- step \r\x1b[K<⣽>  -- step \r\x1b[K<⣻>  -- step ";
  std::string got = p.ReadAtLeast(want.size());
  // The spinner keeps drawing and a read may bring more than was asked for, so only the beginning
  // is compared.
  EXPECT_EQ(got.substr(0, want.size()), want);
  s.Stop();
  EXPECT_FALSE(s.Running());
  // Bytes already read are gone from the pipe, so the rest is appended to them before the tail is
  // checked.
  got += p.ReadAll();
  std::string tail = "\r\x1b[Kdone -- step";
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
}

TEST(Spinner, StopWithoutStartAndTwiceWritesNothingMore) {
  Pipe p;
  SpinnerOptions o;
  o.fd = p.w;
  {
    Spinner idle(o);
    // Writes nothing, so the bytes expected below come from the second spinner alone.
    idle.Stop();
  }
  Spinner s(o);
  s.SetSuffix(" x");
  s.SetFinalMessage("end");
  s.Start();
  s.Stop();
  s.Stop();
  std::string got = p.ReadAll();
  EXPECT_EQ(got, "\r\x1b[K⣾ x \r\x1b[Kend");  // 100 ms interval: stopped before a second frame
}

TEST(Spinner, DestructorJoinsARunningSpinner) {
  Pipe p;
  SpinnerOptions o;
  o.fd = p.w;
  o.interval = std::chrono::milliseconds(1);
  {
    Spinner s(o);
    s.SetFinalMessage("bye");
    s.Start();
    // Waits for the first byte, so the spinner has drawn before the end of the block destroys it
    // without a Stop().
    p.ReadAtLeast(1);
  }
  std::string got = p.ReadAll();
  EXPECT_EQ(got.substr(got.size() - 3), "bye");
}

}  // namespace
}  // namespace jovix::platform::term
