// Small file helpers: whole-file reads, atomic replacement of a file with a
// forced mode, folder creation with parents, and the home, temporary and
// per-user application-data folders.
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
  PathError(std::string op, std::string path, int code) : op_(std::move(op)), path_(std::move(path)), code_(code) {}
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

// Replaces path with data: writes a temporary file in the same folder, forces
// its mode (the umask does not apply), syncs it and renames it over path, so
// readers see the old or the new content, never a mix. The temporary file is
// removed on failure.
Error WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode);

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
