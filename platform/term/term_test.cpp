#include "platform/term/term.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace jovix::platform::term {
namespace {

// A pseudo-terminal pair closed at the end of the test.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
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
  EXPECT_TRUE(raw->Restore().ok());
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
