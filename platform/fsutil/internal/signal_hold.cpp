#include "platform/fsutil/internal/signal_hold.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace jovix::platform::fsutil::internal {

namespace {

constexpr int kHeld[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int kCount = sizeof kHeld / sizeof kHeld[0];

// A handler reaches only static storage; the mutex keeps the saved actions
// to one hold at a time.
std::mutex holdMutex;
struct sigaction saved[kCount];
bool installed[kCount];
std::atomic<unsigned> pending{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

void noteSignal(int sig) {
  for (int i = 0; i < kCount; ++i) {
    if (kHeld[i] == sig) pending.fetch_or(1u << i);
  }
}

}  // namespace

SignalHold::SignalHold() {
  holdMutex.lock();
  pending.store(0);
  for (int i = 0; i < kCount; ++i) {
    installed[i] = false;
    if (::sigaction(kHeld[i], nullptr, &saved[i]) != 0 || saved[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = noteSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : kHeld) sigaddset(&sa.sa_mask, s);
    installed[i] = ::sigaction(kHeld[i], &sa, nullptr) == 0;
  }
}

SignalHold::~SignalHold() {
  int saved_errno = errno;
  for (int i = 0; i < kCount; ++i) {
    if (installed[i]) ::sigaction(kHeld[i], &saved[i], nullptr);
  }
  unsigned caught = pending.exchange(0);
  holdMutex.unlock();
  // To the process, not this thread, which may block the signal.
  for (int i = 0; i < kCount; ++i) {
    if (caught & (1u << i)) ::kill(::getpid(), kHeld[i]);
  }
  errno = saved_errno;
}

}  // namespace jovix::platform::fsutil::internal
