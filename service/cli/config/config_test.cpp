#include "service/cli/config/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/fsutil/fsutil.h"
#include "tests/support/temp_dir.h"

namespace jovix::config {
namespace {

namespace fs = std::filesystem;

// Points the session folder at a fresh temporary folder for one test.
class SessionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) saved_ = v;
    ::setenv("XDG_CONFIG_HOME", (root_ / "cfg").c_str(), 1);
    old_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(old_umask_);
    if (saved_) ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
  }
  fs::path folder() const { return root_ / "cfg" / "jovix"; }
  static mode_t Mode(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  tests_support::TempDir dir_{"jovix-config"};
  const fs::path root_ = dir_.path();
  std::optional<std::string> saved_;
  mode_t old_umask_ = 022;
};

TEST_F(SessionFiles, NamesAndPaths) {
  EXPECT_EQ(URL.name(), "url");
  EXPECT_EQ(Session.name(), "session");
  auto p = Session.Path();
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(*p, (folder() / "session").string());
}

TEST_F(SessionFiles, WriteThenReadByteForByte) {
  const std::string values[] = {"https://dev.example.com", "https://x.example.com/\n",
                                "  spaced  \r\n",          "",
                                std::string("a\0b", 3),    std::string(100000, 'z')};
  for (const auto& v : values) {
    ASSERT_TRUE(URL.Write(v).ok());
    auto got = URL.Read();
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_EQ(*got, v);
    EXPECT_EQ(Slurp(folder() / "url"), v);
  }
}

TEST_F(SessionFiles, WriteCreatesFolder0750AndFile0600) {
  ASSERT_TRUE(Session.Write("tok").ok());
  EXPECT_EQ(Mode(folder()), 0750u);
  EXPECT_EQ(Mode(root_ / "cfg"), 0750u);  // missing parents too
  EXPECT_EQ(Mode(folder() / "session"), 0600u);
  // No temporary file is left behind.
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder())) ++n;
  EXPECT_EQ(n, 1u);
}

TEST_F(SessionFiles, WriteForcesModeOnAnExistingLooseFile) {
  fs::create_directories(folder());
  { std::ofstream(folder() / "session") << "old-token-that-is-long"; }
  ASSERT_EQ(::chmod((folder() / "session").c_str(), 0644), 0);
  ::umask(0);  // the mode must not depend on the umask
  ASSERT_TRUE(Session.Write("new").ok());
  EXPECT_EQ(Mode(folder() / "session"), 0600u);
  EXPECT_EQ(Slurp(folder() / "session"), "new");  // the longer old value is gone
}

TEST_F(SessionFiles, ReadCreatesFolderEvenWhenFileIsMissing) {
  ASSERT_FALSE(fs::exists(folder()));
  auto got = URL.Read();
  ASSERT_FALSE(got.ok());
  // The error has to stay recognizable as "does not exist" and has to name the file, not just the
  // folder.
  EXPECT_TRUE(platform::fsutil::IsNotExist(got.error())) << got.error().text();
  EXPECT_NE(got.error().text().find((folder() / "url").string()), std::string::npos);
  EXPECT_TRUE(fs::is_directory(folder()));
  EXPECT_EQ(Mode(folder()), 0750u);
}

TEST_F(SessionFiles, PresentButEmptyFileReadsEmpty) {
  fs::create_directories(folder());
  { std::ofstream(folder() / "url"); }
  auto got = URL.Read();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, "");
}

TEST_F(SessionFiles, DeleteRemovesOnlyTheFile) {
  ASSERT_TRUE(URL.Write("u").ok());
  ASSERT_TRUE(Session.Write("s").ok());
  ASSERT_TRUE(Session.Delete().ok());
  EXPECT_FALSE(fs::exists(folder() / "session"));
  auto url = URL.Read();
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(*url, "u");

  auto again = Session.Delete();
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(platform::fsutil::IsNotExist(again));
}

TEST_F(SessionFiles, DeleteDoesNotCreateFolder) {
  auto err = Session.Delete();
  EXPECT_TRUE(platform::fsutil::IsNotExist(err));
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(SessionFiles, UnwritableFolderFailsAndKeepsOldValue) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  ASSERT_TRUE(Session.Write("keep").ok());
  ASSERT_EQ(::chmod(folder().c_str(), 0500), 0);
  EXPECT_FALSE(Session.Write("lost?").ok());
  ASSERT_EQ(::chmod(folder().c_str(), 0750), 0);
  EXPECT_EQ(Slurp(folder() / "session"), "keep");
}

TEST_F(SessionFiles, FolderInPlaceOfAFileIsAnError) {
  fs::create_directories(folder() / "url");
  auto got = URL.Read();
  EXPECT_FALSE(got.ok());
  EXPECT_FALSE(URL.Write("x").ok());
}

TEST_F(SessionFiles, RelativeXdgFallsBackToHome) {
  ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  std::optional<std::string> home;
  if (const char* h = std::getenv("HOME")) home = h;
  ::setenv("HOME", root_.c_str(), 1);
  // HOME is put back before the assertion below, because a failing ASSERT leaves the test at once
  // and would keep HOME changed for later tests.
  auto f = Folder();
  if (home) ::setenv("HOME", home->c_str(), 1);
  else ::unsetenv("HOME");
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(*f, (root_ / ".config" / "jovix").string());
}

}  // namespace
}  // namespace jovix::config
