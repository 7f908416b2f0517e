#include "service/cli/clog/color.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "service/cli/clog/capture_test.h"
#include "service/cli/clog/log.h"

extern char** environ;

namespace jovix::clog {
namespace {

struct DecideCase {
  bool noColor;
  const char* term;
  bool stdoutTty;
  bool want;
};

TEST(DecideColor, Table) {
  const DecideCase cases[] = {
      {false, "xterm-256color", true, true}, {false, "", true, true},
      {false, "xterm", false, false},        {true, "xterm", true, false},
      {false, "dumb", true, false},          {true, "dumb", false, false},
      {false, "Dumb", true, true},           {false, "dumb ", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideColor(c.noColor, c.term, c.stdoutTty), c.want)
        << c.noColor << " '" << c.term << "' " << c.stdoutTty;
  }
}

TEST(ColorEnabled, NoColorWinsOverForcedSwitch) {
  {
    testing::ColorScope on(true);
    EXPECT_TRUE(ColorEnabled());
    EXPECT_EQ(Colorize("x", 33), "\x1b[33mx\x1b[0m");
    ::setenv("NO_COLOR", "", 1);  // checked again at every text
    EXPECT_FALSE(ColorEnabled());
    EXPECT_EQ(Colorize("x", 33), "x");
  }
  testing::ColorScope off(false);
  ForceColor();
  EXPECT_FALSE(ColorEnabled());
}

// Run only in a child process by StartupDecision: prints one fatal message.
TEST(ColorChild, DISABLED_PrintFatal) {
  if (!std::getenv("JOVIX_CLOG_CHILD")) GTEST_SKIP() << "child of StartupDecision only";
  Log(platform::errors::New("boom"));
}

struct ChildCase {
  const char* name;
  bool stdoutTty;                // else standard output goes to a file
  bool stderrTty;                // else standard error goes to a file
  std::vector<std::string> env;  // on top of a TERM=xterm environment without NO_COLOR
  bool wantEscape;
};

std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

// The switch is fixed when the process starts, so each case starts a fresh
// process of this test binary with the wanted standard output and environment.
TEST(ColorSwitch, StartupDecision) {
  const ChildCase cases[] = {
      {"stdout terminal", true, false, {}, true},
      {"stdout file, stderr terminal", false, true, {}, false},
      {"NO_COLOR empty", true, false, {"NO_COLOR="}, false},
      {"NO_COLOR set", true, false, {"NO_COLOR=1"}, false},
      {"TERM dumb", true, false, {"TERM=dumb"}, false},
  };
  for (const auto& c : cases) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    FILE* outFile = std::tmpfile();
    FILE* errFile = std::tmpfile();
    ASSERT_TRUE(outFile && errFile);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      if (kv.rfind("NO_COLOR=", 0) == 0 || kv.rfind("TERM=", 0) == 0 || kv.rfind("GTEST_", 0) == 0)
        continue;
      env.push_back(kv);
    }
    env.push_back("JOVIX_CLOG_CHILD=1");
    bool termSet = false;
    for (const auto& kv : c.env) termSet |= kv.rfind("TERM=", 0) == 0;
    if (!termSet) env.push_back("TERM=xterm");
    for (const auto& kv : c.env) env.push_back(kv);
    std::vector<char*> envp;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);

    std::string self = "/proc/self/exe", filter = "--gtest_filter=ColorChild.DISABLED_PrintFatal",
                also = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), also.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, c.stdoutTty ? slave : fileno(outFile), 1);
    posix_spawn_file_actions_adddup2(&fa, c.stderrTty ? slave : fileno(errFile), 2);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(slave);
    ASSERT_EQ(rc, 0) << c.name;
    // The pty buffer is larger than the child's output, so the child never
    // blocks; once it has exited the master reads to the end (EIO).
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    std::string ttyText = ReadAll(master);
    ::close(master);
    ::lseek(fileno(errFile), 0, SEEK_SET);
    std::string errText = c.stderrTty ? ttyText : ReadAll(fileno(errFile));
    std::fclose(outFile);
    std::fclose(errFile);

    ASSERT_NE(errText.find("boom"), std::string::npos) << c.name << ": " << errText;
    EXPECT_EQ(errText.find('\x1b') != std::string::npos, c.wantEscape) << c.name << ": " << errText;
    if (c.wantEscape) {
      EXPECT_NE(errText.find("\x1b[31mfatal\x1b[0m: \x1b[1mboom\x1b[0m\r\n\n"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace jovix::clog
