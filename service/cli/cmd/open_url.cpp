/*
 * Starts the desktop's opener as a child process and polls it for a limited time. Exit status 0,
 * or still running when the time is up, counts as success. A failed start, another exit status or
 * a signal becomes an error, on which login asks the user to open the address by hand.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/text/quote.h"
#include "service/cli/cmd/login.h"

// POSIX leaves this declaration to the program; it hands the child this process's environment.
extern char** environ;

namespace jovix::cmd {

namespace errors = platform::errors;

namespace {

#ifdef __APPLE__
constexpr char kOpener[] = "open";
#else
constexpr char kOpener[] = "xdg-open";
#endif

// Openers hand the page to a browser and return; one that is still running
// after this is left to finish on its own (it may be the browser itself).
constexpr auto kOpenerWait = std::chrono::seconds(5);

}  // namespace

Error openURL(const std::string& text) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child must not share the terminal: its messages would mix with the token prompt, and it
  // could read input meant for that prompt.
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  std::string program = kOpener;
  // The list must end in a null pointer. The cast only satisfies the argument type; the text is
  // not modified.
  std::vector<char*> argv = {program.data(), const_cast<char*>(text.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, kOpener, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    std::string why = rc == ENOENT ? "executable file not found in $PATH" : std::strerror(rc);
    return errors::New("exec: " + platform::text::Quote(kOpener) + ": " + why);
  }

  // A steady clock, so a change of the system time cannot stretch or cut the wait.
  const auto deadline = std::chrono::steady_clock::now() + kOpenerWait;
  for (;;) {
    int status = 0;
    // WNOHANG makes this return 0 while the child runs. Once it has ended, the call also reaps it,
    // leaving no zombie.
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
      if (WIFEXITED(status)) {
        return errors::New(std::string(kOpener) + ": exit status " +
                           std::to_string(WEXITSTATUS(status)));
      }
      return errors::New(std::string(kOpener) + ": " +
                         (WIFSIGNALED(status)
                              ? std::string("signal: ") + strsignal(WTERMSIG(status))
                              : std::string("ended abnormally")));
    }
    // An interrupted call is simply tried again on the next round.
    if (got < 0 && errno != EINTR) return errors::New(std::string("wait: ") + std::strerror(errno));
    // Tested after the poll, so a child that ended during the last sleep still has its status
    // reported.
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace jovix::cmd
