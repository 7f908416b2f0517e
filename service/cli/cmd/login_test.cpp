// Storing the session files: both values with mode 0600, and a failed token
// write that puts the old URL back instead of pairing it with the old token.
#include "service/cli/cmd/login.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace jovix::cmd {
namespace {

namespace fs = std::filesystem;

// Runs storeConfig against real files. The folder name joins the process id and the test name, so
// tests running side by side do not share files, and config::URL and config::Session are led there
// through XDG_CONFIG_HOME.
struct StoreConfig : ::testing::Test {
  fs::path dir =
      fs::temp_directory_path() / ("cmd-login-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    // Clears what an interrupted run with the same process id may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir / "jovix");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Read(const char* name) {
    std::ifstream f(dir / "jovix" / name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  void Write(const char* name, const std::string& v) {
    std::ofstream(dir / "jovix" / name, std::ios::binary) << v;
  }
  // The struct starts zeroed, so a missing file gives mode 0 and fails the comparison with 0600.
  unsigned Mode(const char* name) {
    struct stat st {};
    ::stat((dir / "jovix" / name).c_str(), &st);
    return st.st_mode & 07777;
  }
};

TEST_F(StoreConfig, WritesBothFilesPrivately) {
  Write("url", "https://old");
  // Starting from 0644 shows that an existing file is tightened too, not just that a new one is
  // created private.
  fs::permissions(dir / "jovix" / "url", fs::perms(0644));
  auto u = *platform::url::Parse("https://new.example.com/sub");
  // The inner and trailing spaces show that the token is stored byte for byte, without trimming.
  ASSERT_TRUE(storeConfig(u, "tok en ", config::URL, config::Session).ok());
  EXPECT_EQ(Read("url"), "https://new.example.com/sub");
  EXPECT_EQ(Read("session"), "tok en ");
  EXPECT_EQ(Mode("url"), 0600u);
  EXPECT_EQ(Mode("session"), 0600u);
}

TEST_F(StoreConfig, FailedTokenWriteRestoresTheOldURL) {
  Write("url", "https://old");
  // A folder in the session file's place cannot be replaced by a file.
  fs::create_directories(dir / "jovix" / "session" / "occupied");
  auto u = *platform::url::Parse("https://new");
  Error err = storeConfig(u, "t", config::URL, config::Session);
  ASSERT_FALSE(err.ok());
  // rfind from position 0 tests for a prefix. It also proves that the second write failed, after
  // the URL had been replaced, so the rollback really ran.
  EXPECT_EQ(err.text().rfind("store session token: ", 0), 0u) << err.text();
  EXPECT_EQ(Read("url"), "https://old");
}

// No url file exists beforehand, so undoing the write means deleting the file, not restoring a
// text.
TEST_F(StoreConfig, FailedTokenWriteRemovesANewURL) {
  fs::create_directories(dir / "jovix" / "session" / "occupied");
  auto u = *platform::url::Parse("https://new");
  ASSERT_FALSE(storeConfig(u, "t", config::URL, config::Session).ok());
  EXPECT_FALSE(fs::exists(dir / "jovix" / "url"));
}

}  // namespace
}  // namespace jovix::cmd
