#include "platform/term/term.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace jovix::platform::term {

namespace {
Error Errno(const char* op) {
  int e = errno;
  return errors::New(std::string(op) + ": " + std::strerror(e));
}
// A signal that ends the process must not leave the terminal raw: while a
// guard holds this slot, the signals below put the saved settings back first.
// A handler can reach only static storage, so there is one slot; a second
// guard at the same time goes without.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};
constexpr size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

struct SignalSlot {
  std::atomic<bool> taken{false};
  int fd = -1;
  termios saved{};
  struct sigaction previous[kSignalCount] {};
  bool installed[kSignalCount]{};
};
SignalSlot slot;

void onEndingSignal(int sig) {
  int saved_errno = errno;
  (void)::tcsetattr(slot.fd, TCSANOW, &slot.saved);
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kEndingSignals[i] == sig && slot.installed[i]) ::sigaction(sig, &slot.previous[i], nullptr);
  }
  // Blocked until the handler returns, then handled as it was before.
  ::raise(sig);
  errno = saved_errno;
}

// Takes the slot and installs the handlers; false when the slot is taken.
bool guardSignals(int fd, const termios& saved) {
  if (slot.taken.exchange(true)) return false;
  slot.fd = fd;
  slot.saved = saved;
  for (size_t i = 0; i < kSignalCount; ++i) {
    slot.installed[i] = false;
    struct sigaction previous {};
    if (::sigaction(kEndingSignals[i], nullptr, &previous) != 0) continue;
    // An ignored signal (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    slot.previous[i] = previous;
    struct sigaction sa {};
    sa.sa_handler = onEndingSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : kEndingSignals) sigaddset(&sa.sa_mask, s);
    slot.installed[i] = ::sigaction(kEndingSignals[i], &sa, nullptr) == 0;
  }
  return true;
}

void releaseSignals() {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (slot.installed[i]) ::sigaction(kEndingSignals[i], &slot.previous[i], nullptr);
    slot.installed[i] = false;
  }
  slot.taken.store(false);
}

}  // namespace

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::string Paint(std::string_view text, int attr) {
  std::string out = "\x1b[" + std::to_string(attr) + "m";
  out.append(text);
  out += "\x1b[0m";
  return out;
}

Result<RawMode> RawMode::Enable(int fd) {
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return Errno("read terminal settings");
  termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  bool guarded = guardSignals(fd, saved);
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
    Error err = Errno("set raw terminal mode");
    if (guarded) releaseSignals();
    return err;
  }
  return RawMode(fd, saved, guarded);
}

RawMode::RawMode(RawMode&& other) noexcept
    : fd_(other.fd_), saved_(other.saved_), guarded_(other.guarded_) {
  other.fd_ = -1;
  other.guarded_ = false;
}

RawMode& RawMode::operator=(RawMode&& other) noexcept {
  if (this != &other) {
    (void)Restore();
    fd_ = other.fd_;
    saved_ = other.saved_;
    guarded_ = other.guarded_;
    other.fd_ = -1;
    other.guarded_ = false;
  }
  return *this;
}

RawMode::~RawMode() { (void)Restore(); }

Error RawMode::Restore() {
  if (fd_ < 0) return {};
  int fd = fd_;
  fd_ = -1;
  Error err;
  if (::tcsetattr(fd, TCSANOW, &saved_) != 0) err = Errno("restore terminal settings");
  if (guarded_) {
    guarded_ = false;
    releaseSignals();
  }
  return err;
}

void WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace jovix::platform::term
