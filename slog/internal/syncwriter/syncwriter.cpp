/*
 * Serialises writes and syncs to one Destination under mu_, so entries sent through the same
 * Writer do not mix. Failures are not returned to the caller but turned into text by ErrorDetail
 * and given to errorf_, which falls back to a direct write to standard error.
 */
#include "slog/internal/syncwriter/syncwriter.h"

#include <unistd.h>

#include <cerrno>

#include "slog/error_detail.h"

namespace jovix::syncwriter {
namespace {

void ReportOnStderr(const std::string& text) {
  std::string line = text + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    // Gives up on other failures, as there is nowhere left to report them.
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

bool Harmless(const Destination& d, const platform::errors::Error& err) {
  // For destinations other than File, a sync failure is reported whatever its code.
  if (!dynamic_cast<const File*>(&d)) return false;
  const auto* sys = platform::errors::As<SysError>(err);
  if (!sys) return false;
  // EINVAL, for one, is what fsync gives for a descriptor that cannot be synced, such as a pipe.
  return sys->code() == EINVAL || sys->code() == ENOTTY || sys->code() == EBADF;
}

}  // namespace

Writer::Writer(std::shared_ptr<Destination> w, Errorf errorf)
    : w_(std::move(w)), errorf_(errorf ? std::move(errorf) : Errorf(ReportOnStderr)) {}

void Writer::Write(std::string_view name, std::string_view bytes) {
  std::lock_guard lk(mu_);
  // Without a destination the entry is dropped silently.
  if (!w_) return;
  if (platform::errors::Error err = w_->Write(bytes); !err.ok()) {
    errorf_(std::string(name) + ": failed to write entry: " + slog::ErrorDetail(err));
  }
}

void Writer::Sync(std::string_view name) {
  std::lock_guard lk(mu_);
  if (!w_ || !w_->CanSync()) return;
  platform::errors::Error err = w_->Sync();
  if (err.ok() || Harmless(*w_, err)) return;
  errorf_("failed to sync " + std::string(name) + ": " + slog::ErrorDetail(err));
}

std::shared_ptr<Writer> New(std::shared_ptr<Destination> w) {
  return std::make_shared<Writer>(std::move(w));
}

}  // namespace jovix::syncwriter
