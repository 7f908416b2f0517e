/*
 * Checks the file helpers against the real file system and the process environment. Tests that
 * touch files use a fixture with a temporary folder of its own, so listing that folder also shows
 * whether a write left anything extra behind. The write tests first set up what already stands at
 * the path (a plain file, a link, a device, a pipe, hard links, another user's file), then compare
 * content, mode, owner and identity afterwards. The folder lookups change environment variables
 * through a guard object that puts the old values back.
 */
#include "platform/fsutil/fsutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace jovix::platform::fsutil {
namespace {

namespace fs = std::filesystem;

class TempDirTest : public ::testing::Test {
 protected:
  // Gives the permission, set-id and sticky bits. It follows links, and a path that cannot be
  // looked at gives 0, which fails a comparison with any real mode used here.
  static mode_t Mode(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }
  tests_support::TempDir dir_{"jovix-fsutil"};
  // Built from dir_, so it has to stay declared after it: members are initialised in declaration
  // order.
  const fs::path root_ = dir_.path();
};

TEST(Join, Slashes) {
  EXPECT_EQ(Join("/a", "b"), "/a/b");
  EXPECT_EQ(Join("/a/", "b"), "/a/b");
  EXPECT_EQ(Join("/a", "/b"), "/a/b");
  EXPECT_EQ(Join("/", "b"), "/b");
  // An empty first part adds no slash, so a relative name does not turn into one under the root
  // folder; an empty second part still leaves the slash.
  EXPECT_EQ(Join("", "b"), "b");
  EXPECT_EQ(Join("a", ""), "a/");
}

TEST_F(TempDirTest, MkdirAllMakesParentsAndAcceptsExisting) {
  auto deep = root_ / "x" / "y" / "z";
  // Under umask 022 the requested 0750 loses no bits (0750 & ~022 is 0750), so the modes checked
  // below do not depend on the umask the test was started with.
  auto old = ::umask(022);
  EXPECT_TRUE(MkdirAll(deep.string(), 0750).ok());
  EXPECT_TRUE(MkdirAll(deep.string() + "/", 0750).ok());
  ::umask(old);
  EXPECT_EQ(Mode(root_ / "x"), 0750u);
  EXPECT_EQ(Mode(deep), 0750u);

  std::ofstream(root_ / "file") << "x";
  auto err = MkdirAll((root_ / "file").string(), 0750);
  EXPECT_FALSE(err.ok());
  EXPECT_EQ(err.text(), "mkdir " + (root_ / "file").string() + ": not a directory");
  // Here the file stands in the middle of the path, where a parent folder is needed.
  EXPECT_FALSE(MkdirAll((root_ / "file" / "below").string(), 0750).ok());
}

TEST_F(TempDirTest, AtomicWriteReplacesAndForcesMode) {
  auto p = (root_ / "f").string();
  // The old text is longer than the new one, so a tail left over from it would show in the
  // comparison.
  std::ofstream(p) << "a much longer old content";
  ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
  ASSERT_TRUE(WriteFileAtomic(p, "new", 0600).ok());
  EXPECT_EQ(Mode(p), 0600u);
  auto got = ReadFile(p);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "new");
  // The temporary file was renamed over the path, so the folder holds one entry and not two.
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_)) ++n;
  EXPECT_EQ(n, 1u);
}

TEST_F(TempDirTest, AtomicWriteReplacesSymlinkNotItsTarget) {
  auto target = root_ / "target";
  std::ofstream(target) << "untouched";
  fs::create_symlink(target, root_ / "link");
  ASSERT_TRUE(WriteFileAtomic((root_ / "link").string(), "v", 0600).ok());
  // The rename acts on the link's own name, so the link gives way to a regular file and the target
  // is never opened.
  EXPECT_FALSE(fs::is_symlink(root_ / "link"));
  EXPECT_EQ(*ReadFile(target.string()), "untouched");
  EXPECT_EQ(*ReadFile((root_ / "link").string()), "v");
}

TEST_F(TempDirTest, AtomicWriteKeepsAnExistingModeOnlyWhenAsked) {
  auto p = (root_ / "f").string();
  // With no file there yet, Keep has no mode to keep and the given 0600 is used.
  ASSERT_TRUE(WriteFileAtomic(p, "first", 0600, ExistingMode::Keep).ok());
  EXPECT_EQ(Mode(p), 0600u);  // a new file
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomic(p, "second", 0600, ExistingMode::Keep).ok());
  // The mode now comes from the replaced file: 0640 wins over the 0600 passed in.
  EXPECT_EQ(Mode(p), 0640u);
  EXPECT_EQ(*ReadFile(p), "second");
}

// What is already at the path and is no plain file with one name stays what
// it is: written in place, not replaced by a new file.
TEST_F(TempDirTest, AtomicWriteWritesIntoADevice) {
  auto dev = root_ / "null";
  if (::mknod(dev.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "mknod is not permitted here";
  // The umask may have cut the mode given to mknod, so it is set again exactly; the check for 0666
  // below relies on it.
  ASSERT_EQ(::chmod(dev.c_str(), 0666), 0);
  ASSERT_TRUE(WriteFileAtomic(dev.string(), "into the device", 0600).ok());
  struct stat st {};
  ASSERT_EQ(::lstat(dev.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  EXPECT_EQ(st.st_mode & 07777, 0666u);  // a device's mode is not forced
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

TEST_F(TempDirTest, AtomicWriteLeavesPipesAndHardLinksInPlace) {
  auto fifo = root_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The reading end is opened first and without blocking. Opening a pipe for writing waits until a
  // reader exists, so without this the write below would hang.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(WriteFileAtomic(fifo.string(), "piped", 0600).ok());
  char buf[16] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "piped");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // Each round builds a fresh pair of names, since the round before has changed both content and
  // mode of the shared file.
  for (auto existing : {ExistingMode::Keep, ExistingMode::Force}) {
    auto a = root_ / "a";
    auto b = root_ / "b";
    fs::remove(a);
    fs::remove(b);
    std::ofstream(a) << "old content, longer than the new one";
    ASSERT_EQ(::chmod(a.c_str(), 0644), 0);
    fs::create_hard_link(a, b);
    ASSERT_TRUE(WriteFileAtomic(a.string(), "new", 0600, existing).ok());
    // Read through the other name: both still lead to one file, so the new text shows there too,
    // with no tail of the longer old one.
    EXPECT_EQ(*ReadFile(b.string()), "new");
    EXPECT_EQ(fs::hard_link_count(a), 2u);
    EXPECT_TRUE(fs::equivalent(a, b));
    // Keep leaves the 0644 set above; Force sets 0600 on the open file, which both names share.
    EXPECT_EQ(Mode(b), existing == ExistingMode::Keep ? 0644u : 0600u);
  }

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "fifo"}));
}

TEST_F(TempDirTest, AtomicWriteKeepsAnotherUsersOwnership) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kNobody = 65534;
  auto p = (root_ / "theirs").string();
  std::ofstream(p) << "x";
  ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  // Keep has to come first, while the file still has 0640. After the Force round it has 0600, and
  // a Keep round could no longer tell the kept mode from the given one.
  for (auto [existing, mode] :
       {std::pair{ExistingMode::Keep, 0640u}, std::pair{ExistingMode::Force, 0600u}}) {
    ASSERT_TRUE(WriteFileAtomic(p, "y", 0600, existing).ok());
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(st.st_nlink, 1u);
  }
}

TEST_F(TempDirTest, AtomicWriteIntoMissingFolderFails) {
  // The look at the path fails first, but the error reported is the one from creating the
  // temporary file in the missing folder.
  auto err = WriteFileAtomic((root_ / "nope" / "f").string(), "v", 0600);
  ASSERT_FALSE(err.ok());
  EXPECT_TRUE(IsNotExist(err));
}

TEST_F(TempDirTest, ReadAndRemoveErrors) {
  auto p = (root_ / "missing").string();
  auto r = ReadFile(p);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(IsNotExist(r.error()));
  EXPECT_EQ(r.error().text(), "open " + p + ": no such file or directory");
  // The typed error must still be found beneath an added layer of context, as callers that wrap
  // errors depend on it.
  auto* pe = errors::As<PathError>(errors::Wrap(r.error(), "ctx"));
  ASSERT_NE(pe, nullptr);
  EXPECT_EQ(pe->path(), p);

  auto err = Remove(p);
  EXPECT_TRUE(IsNotExist(err));
  EXPECT_FALSE(IsNotExist(errors::New("other")));
  // A success value holds no PathError, so it does not count as a missing file.
  EXPECT_FALSE(IsNotExist(Error{}));
}

// Environment lookups, each case with its own values put back afterwards.
class EnvScope {
 public:
  // A null value unsets the variable for the scope, which differs from setting it to an empty
  // string.
  EnvScope(const char* name, const char* value) : name_(name) {
    // Copied into a string, because setenv may invalidate the pointer getenv returned.
    if (const char* v = std::getenv(name)) saved_ = v;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvScope() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the scope; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(Folders, FromEnvironment) {
  {
    EnvScope x("XDG_CONFIG_HOME", "/cfg/here");
    EXPECT_EQ(*UserConfigDir(), "/cfg/here");
  }
  {
    // An empty value is no absolute path, so the lookup falls back to the home folder.
    EnvScope x("XDG_CONFIG_HOME", "");
    EnvScope h("HOME", "/home/someone");
    EXPECT_EQ(*UserConfigDir(), "/home/someone/.config");
    EXPECT_EQ(*HomeDir(), "/home/someone");
  }
  {
    EnvScope x("XDG_CONFIG_HOME", "not/absolute");
    EnvScope h("HOME", "/h");
    EXPECT_EQ(*UserConfigDir(), "/h/.config");
  }
  {
    EnvScope h("HOME", nullptr);
    auto home = HomeDir();  // from the password database, when the user has an entry
    if (home.ok()) {
      EXPECT_FALSE(home->empty());
    }
  }
  {
    EnvScope t("TMPDIR", "/var/tmp/x");
    EXPECT_EQ(TempDir(), "/var/tmp/x");
  }
  {
    EnvScope t("TMPDIR", nullptr);
    EXPECT_EQ(TempDir(), "/tmp");
  }
}

}  // namespace
}  // namespace jovix::platform::fsutil
