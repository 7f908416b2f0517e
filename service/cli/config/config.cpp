/*
 * Stores small named values as files in a per-user "jovix" configuration folder; reading and
 * writing create the folder when needed, while deleting does not.
 */
#include "service/cli/config/config.h"

#include "platform/fsutil/fsutil.h"

namespace jovix::config {

namespace fsutil = platform::fsutil;

namespace {
// The owner has full access and the group may list and enter the folder, but the files are for the
// owner alone.
constexpr mode_t kFolderMode = 0750;
constexpr mode_t kFileMode = 0600;
}  // namespace

Result<std::string> Folder() {
  auto base = fsutil::UserConfigDir();
  if (!base.ok()) return base.error();
  return fsutil::Join(*base, "jovix");
}

Result<std::string> File::Path() const {
  auto dir = Folder();
  if (!dir.ok()) return dir.error();
  return fsutil::Join(*dir, name_);
}

Result<std::string> File::Read() const {
  auto dir = Folder();
  if (!dir.ok()) return dir.error();
  if (auto err = fsutil::MkdirAll(*dir, kFolderMode); !err.ok()) return err;
  return fsutil::ReadFile(fsutil::Join(*dir, name_));
}

Error File::Write(std::string_view value) const {
  auto dir = Folder();
  if (!dir.ok()) return dir.error();
  if (auto err = fsutil::MkdirAll(*dir, kFolderMode); !err.ok()) return err;
  // Replaces the file atomically, so a reader sees either the old or the new value.
  return fsutil::WriteFileAtomic(fsutil::Join(*dir, name_), value, kFileMode);
}

Error File::Delete() const {
  auto path = Path();
  if (!path.ok()) return path.error();
  return fsutil::Remove(*path);
}

}  // namespace jovix::config
