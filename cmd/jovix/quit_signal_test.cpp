/*
 * Checks the dump helpers directly and the quit-signal task by sending real SIGQUITs to the test
 * process. The task's messages go into a non-blocking pipe that the tests poll, since the dump is
 * written by another thread at some later moment. Further cases cover a folder that cannot be
 * used, the signal state a child process inherits, and the end of the context. The tests change
 * process-wide state, namely environment variables and the SIGQUIT disposition.
 */
#include "cmd/jovix/quit_signal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace jovix::entry {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(DumpFileName, LocalTimeWithMillisecondsAndPlainZ) {
  setenv("TZ", "UTC", 1);
  // localtime_r need not reread TZ by itself, so tzset is called after each change.
  tzset();
  auto t = std::chrono::system_clock::from_time_t(1700000000) + 42ms;
  EXPECT_EQ(DumpFileName(t), "jovix-agent-2023-11-14T22:13:20.042Z.dump");
  setenv("TZ", "Asia/Kolkata", 1);
  tzset();
  // The same instant in a zone 5 h 30 min ahead: 22:13:20 becomes 03:43:20 on the next day, while
  // the milliseconds and the letter Z stay.
  EXPECT_EQ(DumpFileName(t), "jovix-agent-2023-11-15T03:43:20.042Z.dump");
}

TEST(DumpFolder, HomeElseTemporary) {
  setenv("HOME", "/some/home", 1);
  EXPECT_EQ(DumpFolder(), "/some/home");
  unsetenv("HOME");
  setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(DumpFolder(), "/var/tmp");
}

TEST(TakeDump, ListsThreadsAndIsCut) {
  // Sleeps so that the process has a second thread to list while the dump is taken; the jthread
  // joins at the end of the test.
  std::jthread extra([] { std::this_thread::sleep_for(50ms); });
  std::string dump = TakeDump(1000000);
  EXPECT_EQ(dump.rfind("threads: ", 0), 0u);
  EXPECT_GE(std::count(dump.begin(), dump.end(), '\n'), 3);
  // The space after the number keeps a longer id that starts with the same digits from matching.
  EXPECT_NE(dump.find("thread " + std::to_string(::getpid()) + " "), std::string::npos);
  EXPECT_EQ(TakeDump(10).size(), 10u);
}

// Both ends are non-blocking, so Drain returns what is there now, possibly nothing, instead of
// waiting for more.
struct Pipe {
  int fds[2];
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  std::string Drain() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
};

// Waits until the task has written the whole framing for one dump.
std::string WaitForDump(Pipe& p, size_t dumps) {
  std::string all;
  // Polls for about five seconds at most, 500 rounds of 10 ms. On a timeout the partial text is
  // returned, so the caller's assertion can show it.
  for (int i = 0; i < 500; ++i) {
    all += p.Drain();
    size_t n = 0;
    for (size_t pos = all.find("writing dump to "); pos != std::string::npos;
         pos = all.find("writing dump to ", pos + 1)) {
      ++n;
    }
    // The path line ends the framing of a successful dump, so a final newline after enough markers
    // means that line is complete.
    if (n >= dumps && all.back() == '\n') return all;
    std::this_thread::sleep_for(10ms);
  }
  return all;
}

TEST(QuitSignalTask, DumpsToErrorOutputAndAnOwnerOnlyFile) {
  // The process id in the name keeps test runs in parallel processes apart.
  fs::path home = fs::temp_directory_path() / ("quit-home-" + std::to_string(::getpid()));
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  Pipe err;
  auto [ctx, cancel] = platform::context::WithCancel(platform::context::Background());
  {
    // The task lives only in this inner block, so its destructor has run before the disposition is
    // checked below.
    auto task = QuitSignalTask::Start(ctx, err.fds[1]);
    ASSERT_TRUE(task.ok()) << task.error().text();
    ASSERT_EQ(::kill(::getpid(), SIGQUIT), 0);
    std::string out = WaitForDump(err, 1);
    ASSERT_EQ(out.rfind("SIGQUIT:\nthreads: ", 0), 0u) << out;
    EXPECT_NE(out.find("received the signal"), std::string::npos) << out;
    size_t w = out.find("writing dump to \"");
    ASSERT_NE(w, std::string::npos);
    // 17 is the length of the searched text including its opening quote, so the path runs from
    // there to the closing quote.
    std::string path = out.substr(w + 17, out.find('"', w + 17) - w - 17);
    EXPECT_EQ(fs::path(path).parent_path(), home);
    EXPECT_EQ(fs::path(path).filename().string().rfind("jovix-agent-", 0), 0u);
    std::string dump = out.substr(9, w - 9 - 1);  // between "SIGQUIT:\n" and "\n" + framing
    std::ifstream in(path);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(), dump);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask leaves only the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second signal writes a second dump; the task keeps running.
    ASSERT_EQ(::kill(::getpid(), SIGQUIT), 0);
    // One dump is awaited again, not two, because the first one's output has already been drained
    // from the pipe.
    EXPECT_NE(WaitForDump(err, 1).find("writing dump to "), std::string::npos);
    cancel();
  }
  // The handler is gone with the task: the disposition is the default again.
  struct sigaction sa {};
  ::sigaction(SIGQUIT, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
  fs::remove_all(home);
}

TEST(QuitSignalTask, UnwritableFolderIsReportedAndTaskGoesOn) {
  // The folder does not exist and the task does not create it, so opening the dump file fails with
  // ENOENT.
  setenv("HOME", "/nonexistent-folder-for-dumps", 1);
  Pipe err;
  auto task = QuitSignalTask::Start(platform::context::Background(), err.fds[1]);
  ASSERT_TRUE(task.ok());
  ASSERT_EQ(::kill(::getpid(), SIGQUIT), 0);
  std::string out;
  // Waits for the failure message itself rather than the path line, which is written before the
  // file is opened.
  for (int i = 0; i < 500 && out.find("failed to open dump file: ") == std::string::npos; ++i) {
    std::this_thread::sleep_for(10ms);
    out += err.Drain();
  }
  EXPECT_NE(out.find("failed to open dump file: open /nonexistent-folder-for-dumps/jovix-agent-"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(": no such file or directory\n"), std::string::npos);
}

TEST(QuitSignalTask, ChildProcessesStartWithDefaultDisposition) {
  auto task = QuitSignalTask::Start(platform::context::Background(), 2);
  ASSERT_TRUE(task.ok());
  // A plain spawn, as the process-spawning code does: the child's status
  // shows SIGQUIT (bit 4 of the masks) neither blocked, ignored nor caught.
  const char* script =
      "while read k v; do case $k in SigBlk:|SigIgn:|SigCgt:) "
      "[ $(( 0x$v & 4 )) -eq 0 ] || exit 1;; esac; done < /proc/self/status";
  // SIGQUIT is signal 3, so its bit is 1 << 2 = 4. The masks in the status file are hexadecimal
  // without a prefix, hence the 0x in the script, and the shell exits with 1 at the first mask
  // that has the bit set.
  const char* argv[] = {"sh", "-c", script, nullptr};
  pid_t pid = 0;
  // No spawn attributes are passed, so nothing resets the child's mask or dispositions on its
  // behalf; it shows what it really inherits.
  ASSERT_EQ(::posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(QuitSignalTask, StopsWhenTheContextEnds) {
  auto [ctx, cancel] = platform::context::WithCancel(platform::context::Background());
  auto task = QuitSignalTask::Start(ctx, 2);
  ASSERT_TRUE(task.ok());
  cancel();
  // The thread may already have ended through the context by now; the destructor's second stop
  // byte and its join must cope with that.
  task->reset();  // joins without hanging
}

}  // namespace
}  // namespace jovix::entry
