// The password login and a first call against the fake deployment (a real
// HTTP server of its own process) rather than a scripted loopback answer.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pkg/jovixsdk/legacy/client.h"

extern char** environ;

namespace jovix::legacy {
namespace {

namespace fs = std::filesystem;

// The repository root, from this file's own path.
fs::path RepoRoot() { return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path(); }

class FakeDeployment {
 public:
  FakeDeployment() {
    dir_ = fs::temp_directory_path() / ("legacy-fake-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const std::string script = (RepoRoot() / "tests/fakedeploy/fakedeploy.py").string();
    const std::string state = (RepoRoot() / "tests/fakedeploy/sample-state.json").string();
    const std::string portFile = (dir_ / "port").string();
    const std::string logFile = (dir_ / "log").string();
    std::vector<std::string> args = {"/usr/bin/python3", script, "--state", state, "--port-file",
                                     portFile};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      pid_ = -1;
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream f(portFile);
      int port = 0;
      if (f >> port && port > 0) {
        url_ = "http://127.0.0.1:" + std::to_string(port);
        return;
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~FakeDeployment() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::string& url() const { return url_; }
  std::string log() const {
    std::ifstream f(dir_ / "log");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  std::string url_;
};

TEST(FakeDeploymentLoginTest, PasswordLoginThenACall) {
  FakeDeployment fake;
  ASSERT_FALSE(fake.url().empty()) << fake.log();

  ClientOptions o;
  o.BaseURL = *platform::url::Parse(fake.url());
  o.Email = "ada@example.com";
  o.Password = "correct horse battery staple";
  auto client = NewClient(o);
  ASSERT_TRUE(client.ok()) << client.error().text();
  EXPECT_EQ((*client)->Token(), "sample-session-token-ada");
  auto me = (*client)->UserByID(Context(), "me");
  ASSERT_TRUE(me.ok()) << me.error().text();
  EXPECT_EQ(me->email, "ada@example.com");

  // A refused login answers 401 with an envelope; the status is not looked
  // at, so what is missing is the token.
  o.Password = "wrong";
  auto refused = NewClient(o);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "server returned an empty session token");

  // A wrong token fails at the first call with the deployment's message.
  ClientOptions bad;
  bad.BaseURL = o.BaseURL;
  bad.Token = "not-a-session";
  auto c = *NewClient(bad);
  auto denied = c->UserByID(Context(), "me");
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().text().rfind("unexpected status code 401: ", 0), 0u)
      << denied.error().text();
  auto version = c->APIVersion(Context());
  ASSERT_TRUE(version.ok());
  EXPECT_EQ(*version, "1.34.2");
}

}  // namespace
}  // namespace jovix::legacy
