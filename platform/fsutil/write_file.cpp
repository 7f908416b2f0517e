// Replacing a file's content without leaving a mix of old and new, a changed
// owner, or a temporary file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/fd/fd.h"
#include "platform/fsutil/fsutil.h"
#include "platform/fsutil/internal/signal_hold.h"

namespace jovix::platform::fsutil {

using fd::Fd;

namespace {

Error Fail(const char* op, const std::string& path, int code) {
  return errors::Make<PathError>(op, path, code);
}

Error WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("write", path, errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// A device, a pipe or a file with several names: renaming a new file over it
// would replace the device or split the names, so it is truncated and
// written instead.
Error WriteInPlace(const std::string& path, std::string_view data, mode_t mode,
                   ExistingMode existing) {
  Fd f(::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (f.get() < 0) return Fail("open", path, errno);
  struct stat st {};
  if (::fstat(f.get(), &st) != 0) return Fail("stat", path, errno);
  const bool regular = S_ISREG(st.st_mode);
  if (regular && existing == ExistingMode::Force && ::fchmod(f.get(), mode) != 0)
    return Fail("chmod", path, errno);
  if (auto err = WriteAll(f.get(), data, path); !err.ok()) return err;
  if (regular && ::fsync(f.get()) != 0) return Fail("sync", path, errno);
  if (::close(f.release()) != 0) return Fail("close", path, errno);
  return {};
}

// old is the regular file being replaced, or null for a new file (or a link,
// which gives way to the file).
Error ReplaceByRename(const std::string& path, const struct stat* old, std::string_view data,
                      mode_t mode, ExistingMode existing) {
  std::string dir = ".";
  std::string base = path;
  if (auto slash = path.rfind('/'); slash != std::string::npos) {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
  std::string tmp = Join(dir, "." + base + ".tmp-XXXXXX");
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');

  // From the temporary file's creation to its rename or removal.
  internal::SignalHold hold;
  Fd f(::mkostemp(name.data(), O_CLOEXEC));
  if (f.get() < 0) return Fail("create temporary file for", path, errno);
  std::string tmp_path(name.data());
  auto fail = [&](Error err) {
    f.reset();
    ::unlink(tmp_path.c_str());
    return err;
  };
  if (old) {
    struct stat made {};
    if (::fstat(f.get(), &made) != 0) return fail(Fail("stat", tmp_path, errno));
    // Only root may give a file away; a member of the group may set that.
    if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        ::fchown(f.get(), old->st_uid, old->st_gid) != 0 && made.st_gid != old->st_gid) {
      (void)::fchown(f.get(), static_cast<uid_t>(-1), old->st_gid);
    }
    if (existing == ExistingMode::Keep) mode = old->st_mode & 07777;
  }
  // After the owner: changing that clears the set-id bits.
  if (::fchmod(f.get(), mode) != 0) return fail(Fail("chmod", tmp_path, errno));
  if (auto err = WriteAll(f.get(), data, tmp_path); !err.ok()) return fail(err);
  if (::fsync(f.get()) != 0) return fail(Fail("sync", tmp_path, errno));
  if (::close(f.release()) != 0) return fail(Fail("close", tmp_path, errno));
  if (::rename(tmp_path.c_str(), path.c_str()) != 0) return fail(Fail("rename", path, errno));
  return {};
}

}  // namespace

Error WriteFileAtomic(const std::string& path, std::string_view data, mode_t mode,
                      ExistingMode existing) {
  struct stat st {};
  // A path that cannot be looked at is left to the temporary file's creation
  // to report.
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
    return ReplaceByRename(path, nullptr, data, mode, existing);
  if (S_ISREG(st.st_mode) && st.st_nlink == 1)
    return ReplaceByRename(path, &st, data, mode, existing);
  return WriteInPlace(path, data, mode, existing);
}

}  // namespace jovix::platform::fsutil
