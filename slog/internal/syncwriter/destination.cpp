/*
 * Implements File over write, fsync and close, and turns a failed write or fsync into a SysError
 * that keeps the errno.
 */
#include "slog/internal/syncwriter/destination.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace jovix::syncwriter {
namespace {

platform::errors::Error Fail(const char* op, const std::string& name, int code) {
  // A system failure records no frame: its detailed form is one line.
  return platform::errors::FromPayload(std::make_shared<const SysError>(op, name, code),
                                       std::source_location{});
}

}  // namespace

std::string SysError::text() const { return op_ + " " + name_ + ": " + std::strerror(code_); }

File::File(int fd, std::string name, bool owned) : fd_(fd), name_(std::move(name)), owned_(owned) {}

File::~File() {
  // Copying is deleted, so an owned descriptor is closed only once.
  if (owned_ && fd_ >= 0) ::close(fd_);
}

platform::errors::Error File::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered: if it takes 60 of 100, the next pass offers the
    // remaining 40. After EINTR the same bytes are tried again.
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("write", name_, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

platform::errors::Error File::Sync() {
  if (::fsync(fd_) != 0) return Fail("sync", name_, errno);
  return {};
}

std::shared_ptr<File> Stderr() {
  // Not owned, as closing it would take standard error from the whole process.
  return std::make_shared<File>(STDERR_FILENO, "/dev/stderr", false);
}

}  // namespace jovix::syncwriter
