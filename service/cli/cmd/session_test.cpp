#include "service/cli/cmd/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/cli/cmd/root.h"

namespace jovix::cmd {
namespace {

namespace fs = std::filesystem;

// A session folder of its own for each test, through XDG_CONFIG_HOME.
struct Session : ::testing::Test {
  fs::path dir =
      fs::temp_directory_path() / ("cmd-session-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    fs::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    unsetenv("JOVIX_URL");
    unsetenv("JOVIX_TOKEN");
  }
  void TearDown() override { fs::remove_all(dir); }
  void WriteFile(const char* name, const std::string& content) {
    fs::create_directories(dir / "jovix");
    std::ofstream(dir / "jovix" / name, std::ios::binary) << content;
  }
};

TEST_F(Session, FlagWinsThenVariableThenFile) {
  WriteFile("url", "https://from-file");
  setenv("JOVIX_URL", "https://from-env", 1);
  auto root = Make();
  std::ostringstream out;
  root->SetOut(out);
  ASSERT_TRUE(root->Execute({"--jovix-url", "https://from-flag", "completion", "bash"}).ok());
  EXPECT_EQ(*configuredJovixURL(*root), "https://from-flag");

  auto root2 = Make();
  // The flag's default was taken from the variable when the root was built.
  EXPECT_EQ(root2->LookupFlag("jovix-url")->DefValue, "https://from-env");
  EXPECT_EQ(*readConfigVariable(nullptr, "", "JOVIX_URL", &config::URL), "https://from-env");
  unsetenv("JOVIX_URL");
  EXPECT_EQ(*readConfigVariable(nullptr, "", "JOVIX_URL", &config::URL), "https://from-file");
}

// The trailing newline is part of the value; neither the lookup nor the flag default trims it.
TEST_F(Session, FileIsReadByteForByte) {
  WriteFile("url", "https://x/\n");
  EXPECT_EQ(*readConfigVariable(nullptr, "", "JOVIX_URL", &config::URL), "https://x/\n");
  auto root = Make();
  EXPECT_EQ(root->LookupFlag("jovix-url")->DefValue, "https://x/\n");
}

TEST_F(Session, MissingEmptyAndUnknownSources) {
  auto missing = readConfigVariable(nullptr, "", "JOVIX_TOKEN", &config::Session);
  // A missing file is an error of its own, unlike the empty file below, which merely counts as
  // having no value. The prefix test leaves out the system's error text.
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text().rfind(
                "config \"session\" read: open " + (dir / "jovix" / "session").string() + ": ", 0),
            0u)
      << missing.error().text();
  WriteFile("session", "");
  EXPECT_EQ(readConfigVariable(nullptr, "", "JOVIX_TOKEN", &config::Session).error().text(),
            "value not found");
  setenv("JOVIX_TOKEN", "", 1);  // empty counts as unset
  EXPECT_EQ(readConfigVariable(nullptr, "", "JOVIX_TOKEN", &config::Session).error().text(),
            "value not found");
  EXPECT_EQ(readConfigVariable(nullptr, "", "", nullptr).error().text(), "value not found");
  auto root = Make();
  // An empty flag name skips the flag, but a name that the command does not define is an error.
  EXPECT_EQ(readConfigVariable(root.get(), "nope", "", nullptr).error().text(),
            "cli flag: flag accessed but not defined: nope");
  // Written after the root was built, so the value expected next can only come from reading the
  // file during the call.
  WriteFile("session", "tok en ");
  EXPECT_EQ(*configuredJovixAuthToken(*root), "tok en ");
}

TEST_F(Session, NoUrlAnywhereShowsNoDefaultInHelp) {
  auto root = Make();
  std::ostringstream out;
  root->SetOut(out);
  ASSERT_TRUE(root->Execute({"logout", "--help"}).ok());
  EXPECT_NE(out.str().find("      --jovix-url string     access url of the Jovix deployment.\n"),
            std::string::npos)
      << out.str();
  // Building the root read the url file, which created the session folder.
  EXPECT_TRUE(fs::is_directory(dir / "jovix"));
}

TEST_F(Session, StoredUrlIsTheHelpDefault) {
  WriteFile("url", "https://stored.example");
  auto root = Make();
  std::ostringstream out;
  root->SetOut(out);
  ASSERT_TRUE(root->Execute({"--help"}).ok());
  EXPECT_NE(out.str().find("access url of the Jovix deployment. (default "
                           "\"https://stored.example\")"),
            std::string::npos);
}

}  // namespace
}  // namespace jovix::cmd
