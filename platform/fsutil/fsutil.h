// Small file helpers: whole-file reads, replacement of a file's content,
// folder creation with parents, and the home, temporary and per-user
// application-data folders.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/errors/errors.h"

namespace jovix::platform::fsutil {

// The error of a failed system call on path: "<op> <path>: <reason>". It keeps
// the errno value, so callers can tell a missing file from other failures.
class PathError : public errors::Payload {
 public:
  PathError(std::string op, std::string path, int code)
      : op_(std::move(op)), path_(std::move(path)), code_(code) {}
  std::string text() const override;
  const std::string& op() const { return op_; }
  const std::string& path() const { return path_; }
  int code() const { return code_; }

 private:
  std::string op_, path_;
  int code_;
};

// True when err's chain holds a PathError for a missing file or folder.
bool IsNotExist(const Error& err);

// Creates path and every missing parent with mode (less the umask); an
// existing folder is fine, an existing non-folder is an error.
Error MkdirAll(const std::string& path, mode_t mode);

// The whole content of path, byte for byte.
Result<std::string> ReadFile(const std::string& path);

// What a replacing write does with the mode of a regular file already at the
// path: keep it, or set the mode given (secrets are private whatever they were).
enum class ExistingMode { Keep, Force };

// Replaces path's content with data. A new file, a regular file with one link
// and a symbolic link (replaced, not followed) get a temporary file in the
// same folder, synced and renamed over path, so readers see the old or the
// new content, never a mix; the new file gets mode (the umask does not apply)
// and a replaced file keeps its owner and group where the process may set
// them, and its mode under ExistingMode::Keep. Anything else already there (a
// device, a pipe, a file with more links) is written in place, truncated, so
// it stays what it was. SIGHUP, SIGINT and SIGTERM wait while the temporary
// file exists and act afterwards, so none is ever left behind by them.
Error WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode,
                      ExistingMode existing = ExistingMode::Force);

// Removes path (a missing file gives a PathError with ENOENT).
Error Remove(const std::string& path);

// $HOME, else the password database's entry of the user.
Result<std::string> HomeDir();

// $TMPDIR when set, else "/tmp".
std::string TempDir();

// The per-user application-data folder: $XDG_CONFIG_HOME when it is an
// absolute path, else "<home>/.config".
Result<std::string> UserConfigDir();

// a + "/" + b with one slash between them.
std::string Join(std::string_view a, std::string_view b);

}  // namespace jovix::platform::fsutil
