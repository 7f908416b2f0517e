/*
 * Tests for the path, file and environment helpers, run against the real file system and the
 * process environment. File cases share a fixture that makes a fresh temporary folder before each
 * test and removes it afterwards. Environment cases set a variable through a scope object whose
 * destructor restores it. Some checks compare complete error texts, so rewording a message in the
 * helpers breaks them.
 */
#include "platform/fsutil/fsutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace jovix::platform::fsutil {
namespace {

namespace fs = std::filesystem;

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters in place, so it needs a writable
    // buffer, and root_ can be set from it afterwards.
    std::string tmpl = (fs::temp_directory_path() / "jovix-fsutil-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Follows links, and gives 0 when stat fails, which matches none of the modes expected below.
  static mode_t Mode(const fs::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }
  fs::path root_;
};

TEST(Join, Slashes) {
  EXPECT_EQ(Join("/a", "b"), "/a/b");
  EXPECT_EQ(Join("/a/", "b"), "/a/b");
  EXPECT_EQ(Join("/a", "/b"), "/a/b");
  EXPECT_EQ(Join("/", "b"), "/b");
  EXPECT_EQ(Join("", "b"), "b");
  EXPECT_EQ(Join("a", ""), "a/");
}

TEST_F(TempDirTest, MkdirAllMakesParentsAndAcceptsExisting) {
  auto deep = root_ / "x" / "y" / "z";
  // Fixes the mask so the result does not depend on who runs the test: 0750 & ~022 is still 0750,
  // while a mask of 077 would leave 0700.
  auto old = ::umask(022);
  EXPECT_TRUE(MkdirAll(deep.string(), 0750).ok());
  EXPECT_TRUE(MkdirAll(deep.string() + "/", 0750).ok());
  ::umask(old);
  EXPECT_EQ(Mode(root_ / "x"), 0750u);
  EXPECT_EQ(Mode(deep), 0750u);

  std::ofstream(root_ / "file") << "x";
  auto err = MkdirAll((root_ / "file").string(), 0750);
  EXPECT_TRUE(err);
  EXPECT_EQ(err.text(), "mkdir " + (root_ / "file").string() + ": not a directory");
  EXPECT_TRUE(MkdirAll((root_ / "file" / "below").string(), 0750));
}

TEST_F(TempDirTest, AtomicWriteReplacesAndForcesMode) {
  auto p = (root_ / "f").string();
  // The old text is longer than the new one, so a write in place without truncation would leave a
  // tail and fail the comparison.
  std::ofstream(p) << "a much longer old content";
  ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
  ASSERT_TRUE(WriteFileAtomic(p, "new", 0600).ok());
  EXPECT_EQ(Mode(p), 0600u);
  auto got = ReadFile(p);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "new");
  // One entry left means that no temporary file stayed behind next to the target.
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_)) ++n;
  EXPECT_EQ(n, 1u);
}

TEST_F(TempDirTest, AtomicWriteReplacesSymlinkNotItsTarget) {
  auto target = root_ / "target";
  std::ofstream(target) << "untouched";
  fs::create_symlink(target, root_ / "link");
  ASSERT_TRUE(WriteFileAtomic((root_ / "link").string(), "v", 0600).ok());
  EXPECT_FALSE(fs::is_symlink(root_ / "link"));
  EXPECT_EQ(*ReadFile(target.string()), "untouched");
  EXPECT_EQ(*ReadFile((root_ / "link").string()), "v");
}

TEST_F(TempDirTest, AtomicWriteIntoMissingFolderFails) {
  auto err = WriteFileAtomic((root_ / "nope" / "f").string(), "v", 0600);
  ASSERT_TRUE(err);
  EXPECT_TRUE(IsNotExist(err));
}

TEST_F(TempDirTest, ReadAndRemoveErrors) {
  auto p = (root_ / "missing").string();
  auto r = ReadFile(p);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(IsNotExist(r.error()));
  EXPECT_EQ(r.error().text(), "open " + p + ": no such file or directory");
  auto* pe = errors::As<PathError>(errors::Wrap(r.error(), "ctx"));
  ASSERT_NE(pe, nullptr);
  EXPECT_EQ(pe->path(), p);

  auto err = Remove(p);
  EXPECT_TRUE(IsNotExist(err));
  EXPECT_FALSE(IsNotExist(errors::New("other")));
  // A default Error means success, so it must not count as a missing file.
  EXPECT_FALSE(IsNotExist(Error{}));
}

// Environment lookups, each case with its own values put back afterwards.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    // Copied before the variable changes, as setenv may invalidate what getenv returned. An unset
    // variable leaves saved_ empty, and the destructor then unsets it again instead of setting it
    // to "".
    if (const char* v = std::getenv(name)) saved_ = v;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvScope() {
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(Folders, FromEnvironment) {
  {
    EnvScope x("XDG_CONFIG_HOME", "/cfg/here");
    EXPECT_EQ(*UserConfigDir(), "/cfg/here");
  }
  {
    // An empty value counts as unset, so the folder is built from HOME.
    EnvScope x("XDG_CONFIG_HOME", "");
    EnvScope h("HOME", "/home/someone");
    EXPECT_EQ(*UserConfigDir(), "/home/someone/.config");
    EXPECT_EQ(*HomeDir(), "/home/someone");
  }
  {
    // A relative value is ignored in the same way.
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
