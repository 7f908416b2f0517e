/*
 * Runs real programs such as sh, cat and sleep through Start, Wait and Run, and checks statuses,
 * stream wiring, environment, signal state and clean-up. The long sleeps stand for children that
 * would not end in time by themselves, so a test that uses one passes quickly only if the kill
 * works. The group tests build on StartFamily, which yields a leader and a handle on the leader's
 * own child, and on Ended, which watches that handle.
 */
#include "platform/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace jovix::platform::process {
namespace {

// Returns when read reports the end, so the caller must first close any write end of its own or
// this blocks for good.
std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

Options Sh(const std::string& script) { return Options{.argv = {"sh", "-c", script}}; }

TEST(LookPath, FindsOnPathAndRefusesMissing) {
  auto sh = LookPath("sh");
  ASSERT_TRUE(sh.ok()) << sh.error().text();
  // Relative PATH entries are skipped, so a match is always an absolute path.
  EXPECT_EQ(sh->front(), '/');

  auto missing = LookPath("no-such-program-here");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(),
            "exec: \"no-such-program-here\": executable file not found in $PATH");

  auto abs = LookPath("/bin/sh");
  ASSERT_TRUE(abs.ok());
  // A name holding a slash comes back unchanged.
  EXPECT_EQ(*abs, "/bin/sh");
}

TEST(Process, ExitStatusAndSignal) {
  struct Case {
    std::string script;
    int code, signal;
    std::string text;
  } cases[] = {
      {"exit 0", 0, 0, "exit status 0"},
      {"exit 3", 3, 0, "exit status 3"},
      {"kill -KILL $$", -1, SIGKILL, "signal: killed"},
  };
  for (const auto& c : cases) {
    auto p = Process::Start(Sh(c.script));
    ASSERT_TRUE(p.ok()) << p.error().text();
    auto st = p->Wait();
    ASSERT_TRUE(st.ok()) << st.error().text();
    EXPECT_EQ(st->code, c.code) << c.script;
    EXPECT_EQ(st->signal, c.signal) << c.script;
    EXPECT_EQ(st->text(), c.text) << c.script;
    EXPECT_EQ(StatusError(*st).ok(), c.code == 0);
    // A second wait gives the same status.
    auto again = p->Wait();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->code, c.code);
  }
}

TEST(Process, PipesBothWays) {
  auto p = Process::Start({.argv = {"cat"}, .in = Stdio::Pipe(), .out = Stdio::Pipe()});
  ASSERT_TRUE(p.ok()) << p.error().text();
  Fd in = std::move(p->Stdin());
  ASSERT_TRUE(in);
  // These 12 bytes fit in the pipe's buffer, so the write completes even if cat has not begun to
  // read.
  const std::string msg = "hello\nworld\n";
  ASSERT_EQ(::write(in.get(), msg.data(), msg.size()), static_cast<ssize_t>(msg.size()));
  in.reset();  // end of input lets cat finish
  EXPECT_EQ(ReadAll(p->Stdout().get()), msg);
  auto st = p->Wait();
  ASSERT_TRUE(st.ok());
  EXPECT_TRUE(st->success());
}

TEST(Process, StderrPipeAndNullStreams) {
  // cat meets the end of /dev/null at once; on an inherited terminal it would wait for input.
  auto p = Process::Start({.argv = {"sh", "-c", "cat; echo out; echo err >&2"},
                           .in = Stdio::Null(),
                           .out = Stdio::Null(),
                           .err = Stdio::Pipe()});
  ASSERT_TRUE(p.ok()) << p.error().text();
  // Only a Pipe stream leaves a parent end in the Process.
  EXPECT_FALSE(p->Stdout());
  EXPECT_EQ(ReadAll(p->Stderr().get()), "err\n");
  EXPECT_TRUE(p->Wait()->success());
}

TEST(Process, GivenFdForBothOutputs) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  Fd r(fds[0]), w(fds[1]);
  auto p = Process::Start({.argv = {"sh", "-c", "echo a; echo b >&2"},
                           .out = Stdio::Use(w.get()),
                           .err = Stdio::Use(w.get())});
  ASSERT_TRUE(p.ok()) << p.error().text();
  // Use leaves w with the caller, so the test has to close it for ReadAll to see the end.
  w.reset();
  // One shell writes both lines in turn into the same pipe, which makes their order certain.
  EXPECT_EQ(ReadAll(r.get()), "a\nb\n");
  EXPECT_TRUE(p->Wait()->success());
}

TEST(Process, EnvAndWorkingFolder) {
  // The given list replaces our environment rather than adding to it, so HOME is empty and the
  // first line is "1:".
  auto out = process::Run(Context(), {.argv = {"sh", "-c", "echo \"$ONLY:$HOME\"; pwd"},
                                      .env = std::vector<std::string>{"ONLY=1"},
                                      .dir = "/"});
  ASSERT_TRUE(out.ok()) << out.error().text();
  EXPECT_EQ(out->out, "1:\n/\n");

  // The folder is checked before the spawn, so the message names it and not the program.
  auto bad = process::Run(Context(), {.argv = {"true"}, .dir = "/no/such/folder"});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "chdir /no/such/folder: no such file or directory");
}

TEST(Process, StartFailures) {
  auto missing = Process::Start({.argv = {"no-such-program-here"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(),
            "exec: \"no-such-program-here\": executable file not found in $PATH");
  // Default options hold no argv at all, which Start refuses before any lookup.
  EXPECT_FALSE(Process::Start({}).ok());
}

TEST(Process, ChildGetsDefaultSignalsEmptyMaskAndNoExtraFds) {
  // An ignored SIGPIPE and a blocked SIGTERM here must not reach the child.
  struct sigaction old_pipe {};
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGPIPE, &ign, &old_pipe), 0);
  sigset_t term, old_mask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &old_mask), 0);
  // A descriptor without close-on-exec must not leak either.
  int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  // F_DUPFD leaves close-on-exec off, so this copy would survive exec unless the child closes it.
  // A number of 20 or more stays clear of the low descriptors that ls opens itself, which line up
  // from 3.
  int leaky = ::fcntl(null, F_DUPFD, 20);
  ::close(null);
  ASSERT_GE(leaky, 20);

  // The result is checked after our signal state has been restored, since a failing ASSERT returns
  // from the test at once.
  auto out =
      process::Run(Context(), Sh("grep -E '^(SigIgn|SigBlk)' /proc/self/status; ls /proc/self/fd"));
  ::close(leaky);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ASSERT_TRUE(out.ok()) << out.error().text();
  auto field = [&](const std::string& name) {
    size_t at = out->out.find(name + ":\t");
    EXPECT_NE(at, std::string::npos) << out->out;
    // The value starts after the name, a colon and a tab, 8 characters on for "SigIgn", and is
    // hexadecimal.
    return std::strtoull(out->out.c_str() + at + name.size() + 2, nullptr, 16);
  };
  // Signal n is bit n - 1 of the mask: SIGPIPE is 13 on Linux, so bit 12, or 0x1000.
  EXPECT_EQ(field("SigIgn") & (1ull << (SIGPIPE - 1)), 0u) << out->out;
  EXPECT_EQ(field("SigBlk"), 0u) << out->out;
  EXPECT_EQ(out->out.find("\n" + std::to_string(leaky) + "\n"), std::string::npos) << out->out;
}

TEST(Process, RunCollectsAndCombines) {
  auto out = process::Run(Context(), Sh("echo out; echo err >&2; exit 4"), true);
  // An exit code of 4 is not a failure of Run; it shows up in status, and StatusError turns it
  // into an error.
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->out, "out\nerr\n");
  EXPECT_EQ(out->status.code, 4);
  ASSERT_FALSE(StatusError(out->status).ok());
  EXPECT_EQ(StatusError(out->status).text(), "exit status 4");
  ASSERT_NE(errors::As<ExitError>(StatusError(out->status)), nullptr);
}

TEST(Process, ContextEndKillsChild) {
  auto [ctx, cancel] = context::WithCancel(context::Background());
  auto p = Process::Start({.argv = {"sleep", "600"}});
  ASSERT_TRUE(p.ok());
  // The cancel may come before Wait registers its callback or while it blocks; the outcome must be
  // the same.
  std::thread t([c = cancel] { c(); });
  auto st = p->Wait(ctx);
  // Joined before the assertion, because destroying a joinable thread on an early return would
  // terminate the program.
  t.join();
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->signal, SIGKILL);

  // An already-ended context kills at once, in Run as well.
  auto out = process::Run(ctx, {.argv = {"sleep", "600"}});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->status.signal, SIGKILL);
}

TEST(Process, DroppedUnwaitedLeavesNoZombie) {
  pid_t pid;
  {
    auto p = Process::Start({.argv = {"sleep", "600"}, .out = Stdio::Pipe()});
    ASSERT_TRUE(p.ok());
    pid = p->Pid();
  }
  // The child has been reaped: it is no child of ours any more.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  // A return of 0 would have meant a child still running, and the pid itself one that had ended
  // but was not reaped.
  EXPECT_EQ(errno, ECHILD);
}

TEST(Process, KillAfterWaitIsHarmless) {
  auto p = Process::Start({.argv = {"true"}});
  ASSERT_TRUE(p.ok());
  ASSERT_TRUE(p->Wait()->success());
  // reaped is set by now, so Kill reports success without sending anything.
  EXPECT_TRUE(p->Kill(SIGKILL).ok());
}

// A group leader whose own child (a grandchild of ours) is sleeping; the
// grandchild's pidfd tells when it has ended.
struct Family {
  Process leader;
  Fd grandchild;
};

Result<Family> StartFamily(const std::string& leader_cmd) {
  // The shell prints the pid of its background sleep, then runs leader_cmd. With "exec" the
  // command takes over the shell's process, so the leader's pid stays the same.
  auto p = Process::Start({.argv = {"sh", "-c", "sleep 600 & echo $!; " + leader_cmd},
                           .out = Stdio::Pipe(),
                           .new_group = true});
  if (!p.ok()) return p.error();
  std::string line;
  // Read byte by byte up to the newline: the sleeping grandchild holds the pipe open too, so
  // reading to the end would block.
  char c;
  while (::read(p->Stdout().get(), &c, 1) == 1 && c != '\n') line += c;
  pid_t pid = std::atoi(line.c_str());
  if (pid <= 0) return errors::New("no grandchild pid in " + line);
  // waitpid works on our own children only, so the grandchild needs a pidfd, which keeps meaning
  // this process even if its number is reused.
  Fd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!fd) return errors::New("pidfd_open failed");
  return Family{std::move(*p), std::move(fd)};
}

// Whether the process behind fd has ended; the cap only keeps a failing test
// from hanging.
bool Ended(const Fd& fd) {
  // A pidfd turns readable when its process ends; poll returns 1 then and 0 after 30 seconds
  // without it.
  pollfd p{fd.get(), POLLIN, 0};
  return ::poll(&p, 1, 30000) == 1;
}

TEST(ProcessGroup, EndingTheLeaderEndsItsChildren) {
  struct Case {
    std::string name, leader_cmd;
    void (*end)(Process&);
    std::string status;
  } cases[] = {
      {"KillGroup", "exec sleep 600", [](Process& p) { EXPECT_TRUE(p.KillGroup(SIGTERM).ok()); },
       "signal: terminated"},
      {"context end", "exec sleep 600",
       [](Process& p) {
         auto [ctx, cancel] = context::WithCancel(context::Background());
         cancel();
         auto st = p.Wait(ctx);
         ASSERT_TRUE(st.ok());
         EXPECT_EQ(st->signal, SIGKILL);
       },
       "signal: killed"},
      // The leader has already exited on its own; its zombie still holds the
      // group until it is reaped.
      {"leader exited first", "exit 3",
       [](Process& p) {
         // WNOWAIT waits for the exit but leaves the zombie in place. The signal then reaches the
         // grandchild, while the leader's status stays 3 because it had already ended.
         siginfo_t info{};
         ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(p.Pid()), &info, WEXITED | WNOWAIT), 0);
         EXPECT_TRUE(p.KillGroup(SIGKILL).ok());
       },
       "exit status 3"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = StartFamily(c.leader_cmd);
    ASSERT_TRUE(f.ok()) << f.error().text();
    EXPECT_EQ(::getpgid(f->leader.Pid()), f->leader.Pid());
    c.end(f->leader);
    // In the context case the leader was waited for already, and this returns the stored status.
    auto st = f->leader.Wait();
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(st->text(), c.status);
    EXPECT_TRUE(Ended(f->grandchild));
    // Once reaped, nothing more is sent.
    EXPECT_TRUE(f->leader.KillGroup(SIGKILL).ok());
  }

  // Dropped unwaited, the group goes with it.
  Fd grandchild;
  {
    auto f = StartFamily("exec sleep 600");
    ASSERT_TRUE(f.ok()) << f.error().text();
    // Taken out of the Family so that it is still open after the leader has been destroyed.
    grandchild = std::move(f->grandchild);
  }
  EXPECT_TRUE(Ended(grandchild));
}

TEST(ProcessGroup, WithoutOwnGroupTheChildSharesOurs) {
  auto p = Process::Start({.argv = {"sleep", "600"}});
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(::getpgid(p->Pid()), ::getpgid(0));
  // KillGroup is then Kill: only the child is signalled, not our group.
  EXPECT_TRUE(p->KillGroup(SIGKILL).ok());
  // Had the signal gone to the shared group, this test program would have died as well.
  EXPECT_EQ(p->Wait()->signal, SIGKILL);
}

}  // namespace
}  // namespace jovix::platform::process
