// Test helpers: capture what the message writer prints, one entry per
// write(2) call, and set the colour state a test needs.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/cli/clog/clog.h"

namespace jovix::clog::testing {

// A datagram-like socket keeps the boundary of every write, so a test sees
// exactly how many writes a message took.
class Capture {
 public:
  Capture() {
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_) != 0) fds_[0] = fds_[1] = -1;
    old_ = SetMessageFdForTest(fds_[1]);
    reader_ = std::jthread([this] {
      std::vector<char> buf(1 << 20);
      for (;;) {
        ssize_t n = ::recv(fds_[0], buf.data(), buf.size(), 0);
        if (n <= 0) return;
        {
          std::lock_guard lk(m_);
          writes_.emplace_back(buf.data(), static_cast<size_t>(n));
        }
        cv_.notify_all();
      }
    });
  }
  ~Capture() { Stop(); }

  // Every write so far, in order; stops capturing.
  std::vector<std::string> Writes() {
    Stop();
    std::lock_guard lk(m_);
    return writes_;
  }
  // Waits (at most 10 s) until n writes have arrived; false on time-out.
  bool WaitFor(size_t n) {
    std::unique_lock lk(m_);
    return cv_.wait_for(lk, std::chrono::seconds(10), [&] { return writes_.size() >= n; });
  }
  std::string Text() {
    std::string out;
    for (const auto& w : Writes()) out += w;
    return out;
  }

 private:
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    SetMessageFdForTest(old_);
    ::shutdown(fds_[1], SHUT_WR);
    reader_.join();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

  int fds_[2];
  int old_ = 2;
  bool stopped_ = false;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> writes_;
  std::jthread reader_;
};

// Colour on (switch forced, NO_COLOR absent) or off (NO_COLOR present, even
// empty); NO_COLOR is put back afterwards.
class ColorScope {
 public:
  explicit ColorScope(bool on) {
    if (const char* v = std::getenv("NO_COLOR")) saved_ = v;
    if (on) {
      ForceColor();
      ::unsetenv("NO_COLOR");
    } else {
      ::setenv("NO_COLOR", "", 1);
    }
  }
  ~ColorScope() {
    if (saved_) ::setenv("NO_COLOR", saved_->c_str(), 1);
    else ::unsetenv("NO_COLOR");
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace jovix::clog::testing
