#include "service/cli/clog/log.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/term/term.h"

namespace jovix::clog {

namespace term = platform::term;

namespace {

std::atomic<int> g_fd{STDERR_FILENO};
std::mutex g_write_mu;

// One write(2) for the whole text; the lock keeps a short write's remainder
// from mixing with another message.
void WriteMessage(const std::string& text) {
  std::lock_guard lk(g_write_mu);
  // Loaded once per message, so a swap halfway through cannot split the message between two
  // descriptors.
  int fd = g_fd.load();
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    // After a short write only the rest goes out: if 4 of 10 bytes were taken, p moves by 4 and
    // left becomes 6.
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void Print(const char* level, int color, std::string header, std::vector<std::string> lines) {
  WriteMessage(CLIMessage{level, color, std::move(header), std::move(lines)}.String());
}

}  // namespace

void Log(const jovix::Error& err) {
  if (err.ok()) return;
  if (const auto* cli = platform::errors::As<CLIError>(err)) {
    WriteMessage(cli->Message().String() + "\n");
    return;
  }
  WriteMessage(CLIMessage{"fatal", term::kRed, err.text(), {}}.String() + "\n");
}

void LogInfo(std::string header, std::vector<std::string> lines) {
  Print("info", term::kBlue, std::move(header), std::move(lines));
}

void LogSuccess(std::string header, std::vector<std::string> lines) {
  Print("success", term::kGreen, std::move(header), std::move(lines));
}

void LogWarn(std::string header, std::vector<std::string> lines) {
  Print("warning", term::kYellow, std::move(header), std::move(lines));
}

int SetMessageFdForTest(int fd) { return g_fd.exchange(fd); }

}  // namespace jovix::clog
