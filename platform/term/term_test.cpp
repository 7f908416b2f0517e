/*
 * Drives the terminal helpers against real pseudo-terminals, so the checks need no console of
 * their own. The raw-mode tests open a pair, hand its slave side to RawMode::Enable and read the
 * settings back with tcgetattr while the guard lives and after it ends. Signal handling is checked
 * in two ways: a forked child that is ended by the signal, and sigaction queries in the test
 * process itself.
 */
#include "platform/term/term.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace jovix::platform::term {
namespace {

// A pseudo-terminal pair closed at the end of the test.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    // After a failure both descriptors are -1, which the destructor skips and the tests' ASSERT_GE
    // on slave reports.
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) master = slave = -1;
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

TEST(IsTerminal, PtyYesPipeAndFileNo) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  EXPECT_TRUE(IsTerminal(pty.slave));

  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  EXPECT_FALSE(IsTerminal(p[0]));
  EXPECT_FALSE(IsTerminal(p[1]));
  ::close(p[0]);
  ::close(p[1]);

  int f = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  EXPECT_FALSE(IsTerminal(f));
  ::close(f);
  EXPECT_FALSE(IsTerminal(-1));
}

TEST(Paint, EscapeForm) {
  EXPECT_EQ(Paint("fatal", kRed), "\x1b[31mfatal\x1b[0m");
  EXPECT_EQ(Paint("", kBold), "\x1b[1m\x1b[0m");
}

TEST(RawMode, SetsRawAndAlwaysRestores) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  // Echo and line editing must be on at the start, or the later checks that raw mode clears them
  // would prove nothing.
  ASSERT_TRUE(before.c_lflag & ECHO);
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    auto raw = RawMode::Enable(pty.slave);
    ASSERT_TRUE(raw.ok()) << raw.error().text();
    termios now{};
    ASSERT_EQ(::tcgetattr(pty.slave, &now), 0);
    EXPECT_FALSE(now.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(now.c_iflag & ICRNL);
    EXPECT_FALSE(now.c_oflag & OPOST);
    EXPECT_EQ(now.c_cc[VMIN], 1);
    // A move hands the duty to restore over; the moved-from guard does nothing.
    RawMode moved = std::move(raw.value());
    // Still raw after the move: the moved-from guard has not restored anything. At the end of the
    // block moved is destroyed before raw, so the restoring is done by the guard that now holds
    // the duty.
    ASSERT_EQ(::tcgetattr(pty.slave, &now), 0);
    EXPECT_FALSE(now.c_lflag & ECHO);
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(RawMode, ExplicitRestoreThenDestructorIsHarmless) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  auto raw = RawMode::Enable(pty.slave);
  ASSERT_TRUE(raw.ok());
  EXPECT_TRUE(raw->Restore().ok());
  termios now{};
  ASSERT_EQ(::tcgetattr(pty.slave, &now), 0);
  EXPECT_TRUE(now.c_lflag & ECHO);
  // A repeated Restore reports success, not an error, and the destructor then runs as a third
  // call.
  EXPECT_TRUE(raw->Restore().ok());
}

// A child process in raw mode takes the signal; the terminal it leaves must
// have its settings back, and the signal must still end it.
TEST(RawMode, EndingSignalRestoresSettingsAndStillEnds) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    // The parent keeps its own slave descriptor open, so the terminal outlives the child and its
    // settings can be read after waitpid.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(sig, SIG_DFL);
      auto raw = RawMode::Enable(pty.slave);
      // Exit code 2 means raw mode could not be set, 3 that the signal did not end the child.
      // _exit runs no destructors, so settings found restored below must come from the signal
      // path.
      if (!raw.ok()) ::_exit(2);
      ::raise(sig);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
        << "signal " << sig << " status " << status;
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO) << "signal " << sig;
    EXPECT_TRUE(after.c_lflag & ICANON) << "signal " << sig;
    EXPECT_TRUE(after.c_oflag & OPOST) << "signal " << sig;
  }
}

// The handlers exist only while the guard does; afterwards the signal's own
// handling is back.
TEST(RawMode, RestorePutsBackTheSignalHandling) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
  {
    auto raw = RawMode::Enable(pty.slave);
    ASSERT_TRUE(raw.ok());
    struct sigaction during {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &during), 0);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    // A second guard at the same time still switches the terminal.
    Pty other;
    ASSERT_GE(other.slave, 0);
    auto second = RawMode::Enable(other.slave);
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second->Restore().ok());
    // Ending the second guard must leave the first guard's handler installed, since the first
    // terminal is still raw.
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &during), 0);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST(RawMode, NotATerminalFails) {
  int f = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  auto raw = RawMode::Enable(f);
  EXPECT_FALSE(raw.ok());
  EXPECT_NE(raw.error().text().find("read terminal settings"), std::string::npos);
  ::close(f);
}

}  // namespace
}  // namespace jovix::platform::term
