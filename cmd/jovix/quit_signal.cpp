/*
 * Turns SIGQUIT into a thread dump in two stages. OnQuit, on whichever thread got the signal,
 * records a backtrace in the file-scope state and puts a 'q' byte into a pipe; Impl::Loop, on the
 * task's own thread, reads the byte and does the slow work of building, printing and saving the
 * dump. An 's' byte in the same pipe ends the loop. Start publishes the pipe before it installs
 * the handler, so the first signal already finds it.
 */
#include "cmd/jovix/quit_signal.h"

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "cmd/jovix/threads.h"
#include "platform/fsutil/fsutil.h"
#include "platform/text/quote.h"

namespace jovix::entry {
namespace {

constexpr size_t kDumpLimit = 1000000;
constexpr int kMaxFrames = 64;

// Shared with the signal handler, which may only touch lock-free atomics.
std::atomic<int> wakeFd{-1};
// The handler sets this only after filling frames, frameCount and signalledThread. While it is
// true, a further SIGQUIT keeps the first backtrace and only wakes the task.
std::atomic<bool> framesTaken{false};
std::atomic<int> frameCount{0};
std::atomic<long> signalledThread{0};
void* frames[kMaxFrames];

void OnQuit(int) {
  // The write below may change errno, which the interrupted code may be about to read.
  int saved = errno;
  if (!framesTaken.load()) {
    frameCount.store(::backtrace(frames, kMaxFrames));
    signalledThread.store(::syscall(SYS_gettid));
    framesTaken.store(true);
  }
  int fd = wakeFd.load();
  if (fd >= 0) {
    char b = 'q';
    ssize_t n = ::write(fd, &b, 1);
    (void)n;
  }
  errno = saved;
}

void WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string SysError(const char* op, const std::string& path, int err) {
  std::string msg = std::strerror(err);
  if (!msg.empty() && msg[0] >= 'A' && msg[0] <= 'Z') msg[0] = static_cast<char>(msg[0] + 32);
  return std::string(op) + " " + path + ": " + msg;
}

// The backtrace of the thread the signal was delivered to, when it was taken.
std::string SignalledBacktrace() {
  if (!framesTaken.load()) return {};
  int n = frameCount.load();
  std::string out = "\nbacktrace of thread " + std::to_string(signalledThread.load()) +
                    " (received the signal):\n";
  if (char** syms = ::backtrace_symbols(frames, n)) {
    for (int i = 0; i < n; ++i) out += "  " + std::string(syms[i]) + "\n";
    // backtrace_symbols returns the array and its strings as one block, so a single free releases
    // them all.
    std::free(syms);
  }
  framesTaken.store(false);
  return out;
}

}  // namespace

std::string DumpFileName(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  // The remainder is negative for times before 1970: -1 ms gives -1, which becomes 999.
  if (ms < 0) ms += 1000;
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char full[96];
  std::snprintf(full, sizeof full, "jovix-agent-%s.%03dZ.dump", buf, static_cast<int>(ms));
  return full;
}

std::string DumpFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  return platform::fsutil::TempDir();
}

std::string TakeDump(size_t limit) {
  // The backtrace comes last, so it is the first part lost to the cut. Reading it also clears
  // framesTaken, so a second call without a new signal has none.
  std::string dump =
      "threads: " + std::to_string(ThreadCount()) + "\n" + ThreadList() + SignalledBacktrace();
  if (dump.size() > limit) dump.resize(limit);
  return dump;
}

struct QuitSignalTask::Impl {
  int errFd = 2;
  int readFd = -1;
  int writeFd = -1;
  struct sigaction previous {};
  platform::context::Registration onDone;
  std::jthread thread;

  void Dump() {
    std::string dump = TakeDump(kDumpLimit);
    // Printed before the file is tried, so a failed open still leaves the dump on errFd.
    WriteAll(errFd, "SIGQUIT:\n" + dump + "\n");
    std::string folder = DumpFolder();
    std::string path =
        (std::filesystem::path(folder) / DumpFileName(std::chrono::system_clock::now())).string();
    WriteAll(errFd, "writing dump to " + platform::text::Quote(path) + "\n");
    // Owner-only, and never through a planted link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_NOFOLLOW makes a symbolic link at path fail here. An existing plain file is emptied but
    // keeps its old mode until fchmod sets it.
    if (fd < 0) {
      WriteAll(errFd, "failed to open dump file: " + SysError("open", path, errno) + "\n");
      return;
    }
    ::fchmod(fd, 0600);
    size_t done = 0;
    while (done < dump.size()) {
      ssize_t n = ::write(fd, dump.data() + done, dump.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        WriteAll(errFd, "failed to write dump file: " + SysError("write", path, errno) + "\n");
        break;
      }
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  }

  void Loop() {
    while (true) {
      pollfd p{readFd, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0) {
        // SA_RESTART does not restart poll, so a signal handled on this thread ends up here.
        if (errno == EINTR) continue;
        return;
      }
      char buf[64];
      ssize_t n = ::read(readFd, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      bool quit = false;
      // Signals that pile up share one dump: "qqq" dumps once, while "qs" returns without dumping.
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == 's') return;
        quit = quit || buf[i] == 'q';
      }
      if (quit) Dump();
    }
  }

  void Stop() const {
    char b = 's';
    ssize_t n = ::write(writeFd, &b, 1);
    (void)n;
  }
};

Result<std::unique_ptr<QuitSignalTask>> QuitSignalTask::Start(const Context& ctx, int errFd) {
  auto impl = std::make_unique<Impl>();
  impl->errFd = errFd;
  int fds[2];
  // Non-blocking, so that the handler's write returns at once even when the pipe is full.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return platform::errors::New(std::string("quit signal pipe: ") + std::strerror(errno));
  }
  impl->readFd = fds[0];
  impl->writeFd = fds[1];
  // Loads the unwinder now, so that the handler's backtrace does not allocate.
  void* warm[2];
  ::backtrace(warm, 2);
  wakeFd.store(impl->writeFd);
  struct sigaction sa {};
  sa.sa_handler = OnQuit;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  if (::sigaction(SIGQUIT, &sa, &impl->previous) != 0) {
    int e = errno;
    wakeFd.store(-1);
    ::close(fds[0]);
    ::close(fds[1]);
    return platform::errors::New(std::string("quit signal handler: ") + std::strerror(e));
  }
  // Moving the unique_ptr leaves the Impl at the same heap address, so the thread and the callback
  // can hold this plain pointer.
  Impl* raw = impl.get();
  impl->thread = std::jthread([raw] { raw->Loop(); });
  impl->onDone = ctx.OnDone([raw] { raw->Stop(); });
  return std::unique_ptr<QuitSignalTask>(new QuitSignalTask(std::move(impl)));
}

QuitSignalTask::QuitSignalTask(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

QuitSignalTask::~QuitSignalTask() {
  // The callback holds the raw Impl pointer, so it is dropped before anything is torn down. The
  // join then has to come before the closes, because Loop still polls readFd.
  impl_->onDone.reset();
  impl_->Stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  ::sigaction(SIGQUIT, &impl_->previous, nullptr);
  wakeFd.store(-1);
  ::close(impl_->readFd);
  ::close(impl_->writeFd);
}

}  // namespace jovix::entry
