/*
 * Tests the mode arithmetic from a table, then the switch and restore steps on a fake console with
 * failures injected, and last the system console on a real pseudo-terminal.
 */
#include "lib/xterminal/xterminal.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace jovix::xterminal {
namespace {

namespace errors = platform::errors;

struct BitsCase {
  uint32_t old;
  bool input;
  uint32_t want;
};

// Bits outside the switched ones must survive: for input, 0x1f7 loses its low three bits to give
// 0x1f0, and adding 0x200 makes 0x3f0.
TEST(RawModeBits, Table) {
  const BitsCase cases[] = {
      {0x0, false, 0x4},
      {0x3, false, 0x7},
      {0x4, false, 0x4},
      {0xffffffff, false, 0xffffffff},
      {0x0, true, 0x200},
      {0x7, true, 0x200},
      {0x1f7, true, 0x3f0},
      {0x200, true, 0x200},
      {0xffffffff, true, 0xfffffff8},
      {0x8, true, 0x208},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RawModeBits(c.old, c.input), c.want) << std::hex << c.old << " input=" << c.input;
  }
}

// A console with modes, recording what was set; either call can be made to fail.
class FakeConsole final : public ConsoleMode {
 public:
  Result<uint32_t> Get(Handle h) override {
    if (!getErr.ok()) return getErr;
    // A handle with no entry yet reads as mode 0, because the map creates it.
    return modes[h];
  }
  Error Set(Handle h, uint32_t mode) override {
    // Recorded before the failure check, so a refused mode can still be examined.
    sets.push_back(mode);
    if (!setErr.ok()) return setErr;
    modes[h] = mode;
    return {};
  }
  std::map<Handle, uint32_t> modes;
  std::vector<uint32_t> sets;
  Error getErr, setErr;
};

TEST(MakeOutputRaw, SavesOldModeAndRestoreSetsItBack) {
  FakeConsole c;
  c.modes[1] = 0x3;
  auto st = MakeOutputRaw(c, 1);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->mode, 0x3u);
  EXPECT_EQ(c.modes[1], 0x7u);
  EXPECT_TRUE(Restore(c, 1, *st).ok());
  EXPECT_EQ(c.modes[1], 0x3u);
}

TEST(MakeRaw, FailuresComeBackUnchanged) {
  FakeConsole c;
  c.getErr = errors::New("the handle is invalid");
  auto r = makeRaw(c, 1, false);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().same(c.getErr));
  EXPECT_TRUE(c.sets.empty());  // nothing written after a failed read

  FakeConsole d;
  d.modes[1] = 0x1;
  d.setErr = errors::New("access denied");
  auto s = MakeOutputRaw(d, 1);
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().same(d.setErr));
  // The refused write was tried once, with 0x1 | 0x4 = 0x5; no second write tries to put the old
  // mode back.
  EXPECT_EQ(d.sets, std::vector<uint32_t>{0x5});

  FakeConsole e;
  e.setErr = errors::New("gone");
  // Restore only writes, so the failing Set is the one error it can meet.
  EXPECT_TRUE(Restore(e, 1, State{0x9}).same(e.setErr));
}

TEST(MakeRaw, InputVariant) {
  FakeConsole c;
  c.modes[0] = 0x7;
  auto r = makeRaw(c, 0, true);
  ASSERT_TRUE(r.ok());
  // The returned value is the mode from before the switch, which a caller needs to undo it.
  EXPECT_EQ(*r, 0x7u);
  EXPECT_EQ(c.modes[0], 0x200u);
}

// Here the switch never fails, on a terminal or not, and leaves the
// terminal's settings as they were.
TEST(SystemConsole, SwitchSucceedsAndChangesNothing) {
  // The slave end is a real terminal, so tcgetattr can compare its settings before and after.
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  auto st = MakeOutputRaw(slave);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->mode, 0u);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_TRUE(Restore(slave, *st).ok());
  ::close(master);
  ::close(slave);

  // -1 is no open descriptor; both calls still succeed because this console ignores the handle.
  EXPECT_TRUE(MakeOutputRaw(-1).ok());
  EXPECT_TRUE(Restore(-1, State{}).ok());
}

}  // namespace
}  // namespace jovix::xterminal
