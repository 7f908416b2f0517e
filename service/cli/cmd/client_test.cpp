// The client factory through the real root command: URL and token from the
// flag, the variable or the session file, the need-login message, the
// malformed URL, and the version check's warning on standard error.
#include "pkg/jovixsdk/legacy/recorder_test.h"
// (the unit under test)
#include "pkg/jovixsdk/legacy/users.h"
#include "service/cli/cmd/client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/cli/clog/capture_test.h"
#include "service/cli/cmd/root.h"
#include "service/cli/version/version.h"

namespace jovix::cmd {
namespace {

namespace fs = std::filesystem;
using legacy::testing::Recorder;
using legacy::testing::Seen;
namespace ht = platform::http::testing;

struct Factory : ::testing::Test {
  fs::path dir =
      fs::temp_directory_path() / ("cmd-client-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Our own version, less its "v", always fits.
  std::string apiVersion = std::string(version::Version).substr(1);
  Recorder srv{[this](ht::Peer& p, const Seen& s) {
    if (s.target.ends_with("/api")) {
      p.Respond(500, "", {{"jovix-version", apiVersion}});
    } else {
      p.Respond(200, R"({"id":"me-id"})");
    }
  }};

  // Clears the variables that the developer's shell or an earlier test may have set, as they would
  // win over the session files. NO_COLOR keeps the expected texts free of escape codes.
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "jovix");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    unsetenv("JOVIX_URL");
    unsetenv("JOVIX_TOKEN");
    setenv("NO_COLOR", "1", 1);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Writes the value exactly as given, with no newline added, which the malformed URL test relies
  // on.
  void Write(const char* name, const std::string& v) {
    std::ofstream(dir / "jovix" / name, std::ios::binary) << v;
  }

  // Runs a probe command that builds a client and fetches the user.
  Error Run(std::vector<std::string> args, bool checkVersion = true) {
    auto root = Make();
    auto probe = std::make_unique<platform::cli::Command>();
    probe->Use = "probe";
    probe->Run = [checkVersion](platform::cli::Command& c, const platform::cli::ArgList&) -> Error {
      auto client = newClient(c.Context(), c, checkVersion);
      if (!client.ok()) return client.error();
      auto me = (*client)->Legacy()->UserByID(c.Context(), "me");
      return me.error();
    };
    root->AddCommand(std::move(probe));
    std::ostringstream out, err;
    root->SetOut(out);
    root->SetErr(err);
    args.insert(args.begin(), "probe");
    return root->Execute(args);
  }
};

TEST_F(Factory, FlagThenVariableThenFile) {
  Write("url", "http://127.0.0.1:1/from-file");
  Write("session", "file-token");
  setenv("JOVIX_URL", (srv.Url("/from-env")).c_str(), 1);
  ASSERT_TRUE(Run({}).ok());
  EXPECT_EQ(srv.last().target, "/from-env/api/v0/users/me");
  EXPECT_EQ(srv.last().Get("Session-Token"), "file-token");

  setenv("JOVIX_TOKEN", "env-token", 1);
  ASSERT_TRUE(Run({"--jovix-url", srv.Url("/from-flag"), "--jovix-token", "flag-token"}).ok());
  EXPECT_EQ(srv.last().target, "/from-flag/api/v0/users/me");
  EXPECT_EQ(srv.last().Get("Session-Token"), "flag-token");

  ASSERT_TRUE(Run({"--jovix-url", srv.Url("/from-flag")}).ok());
  EXPECT_EQ(srv.last().Get("Session-Token"), "env-token");
}

// The URL is set and just the session file is missing, so the message comes from the token lookup.
TEST_F(Factory, MissingSessionIsTheNeedLoginMessage) {
  setenv("JOVIX_URL", srv.Url().c_str(), 1);
  Error err = Run({});
  const auto* cli = platform::errors::As<clog::CLIError>(err);
  ASSERT_NE(cli, nullptr) << err.text();
  EXPECT_EQ(cli->Message().Level, "fatal");
  EXPECT_EQ(cli->Message().Header, "failed to read session credentials");
  ASSERT_EQ(cli->Message().Lines.size(), 2u);
  // Only the start is compared, since the rest is the text of the failed read.
  EXPECT_EQ(cli->Message().Lines[0].rfind("config \"session\" read: ", 0), 0u)
      << cli->Message().Lines[0];
  EXPECT_EQ(cli->Message().Lines[1],
            "hint: did you run \"jovix login [https://jovix.example.com]\"?");
  // The token is looked up before a client exists, so not even the version probe was sent.
  EXPECT_EQ(srv.connections(), 0);
}

TEST_F(Factory, URLFileWithALineFeedIsMalformed) {
  Write("url", srv.Url() + "\n");
  Write("session", "t");
  Error err = Run({});
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text().rfind("url malformed: ", 0), 0u) << err.text();
  EXPECT_TRUE(err.text().ends_with(" try running \"jovix login\" with a valid URL")) << err.text();
}

TEST_F(Factory, VersionMismatchWarnsAndGoesOn) {
  setenv("JOVIX_URL", srv.Url().c_str(), 1);
  setenv("JOVIX_TOKEN", "t", 1);
  apiVersion = "0.0.1";
  {
    clog::testing::Capture cap;
    ASSERT_TRUE(Run({}).ok());
    ASSERT_TRUE(cap.WaitFor(1));
    std::string text = cap.Text();
    EXPECT_NE(text.find("warning: version mismatch detected"), std::string::npos) << text;
    EXPECT_NE(text.find("Jovix CLI version: " + std::string(version::Version)), std::string::npos);
    EXPECT_NE(text.find("Jovix API version: 0.0.1"), std::string::npos);
    EXPECT_NE(text.find("tip: alternatively, run `jovix update`"), std::string::npos);
    EXPECT_EQ(text,
              "warning: version mismatch detected\r\n"
              "  | Jovix CLI version: " +
                  std::string(version::Version) +
                  "\r\n"
                  "  | Jovix API version: 0.0.1\r\n"
                  "  | \r\n"
                  "  | tip: download the appropriate version here: " +
                  std::string(releasesPageURL) +
                  "\r\n"
                  "  | tip: alternatively, run `jovix update`\r\n");
  }
  EXPECT_EQ(srv.last().target, "/api/v0/users/me");

  // Without the check there is no probe at all.
  size_t before = srv.seen().size();
  ASSERT_TRUE(Run({}, false).ok());
  EXPECT_EQ(srv.seen().size(), before + 1);
}

TEST_F(Factory, FailedProbeIsReturned) {
  setenv("JOVIX_URL", "http://127.0.0.1:1", 1);
  setenv("JOVIX_TOKEN", "t", 1);
  Error err = Run({});
  ASSERT_FALSE(err.ok());
  EXPECT_NE(err.text().find("refused"), std::string::npos) << err.text();
  EXPECT_EQ(platform::errors::As<clog::CLIError>(err), nullptr);
}

}  // namespace
}  // namespace jovix::cmd
