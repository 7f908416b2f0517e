/*
 * Works out raw console modes as pure bit arithmetic and applies them through a ConsoleMode, so
 * the same read, change and write steps run on the system console or on one passed in.
 */
#include "lib/xterminal/xterminal.h"

namespace jovix::xterminal {

namespace {

class NoConsoleModes final : public ConsoleMode {
 public:
  Result<uint32_t> Get(Handle) override { return uint32_t{0}; }
  Error Set(Handle, uint32_t) override { return {}; }
};

}  // namespace

ConsoleMode& SystemConsole() {
  static NoConsoleModes console;  // stateless
  return console;
}

// Bit 0x4 means echo on input but escape processing on output, so input decides how old is read:
// 0x3 becomes 0x7 for output, and 0x7 becomes 0x200 for input.
uint32_t RawModeBits(uint32_t old, bool input) {
  if (!input) return old | kVirtualTerminalProcessing;
  return (old & ~(kProcessedInput | kLineInput | kEchoInput)) | kVirtualTerminalInput;
}

Result<uint32_t> makeRaw(ConsoleMode& console, Handle h, bool input) {
  auto old = console.Get(h);
  if (!old.ok()) return old.error();
  if (auto err = console.Set(h, RawModeBits(*old, input)); !err.ok()) return err;
  return *old;
}

Result<State> MakeOutputRaw(ConsoleMode& console, Handle h) {
  auto old = makeRaw(console, h, false);
  if (!old.ok()) return old.error();
  return State{*old};
}

Result<State> MakeOutputRaw(Handle h) { return MakeOutputRaw(SystemConsole(), h); }

Error Restore(ConsoleMode& console, Handle h, const State& state) {
  return console.Set(h, state.mode);
}

Error Restore(Handle h, const State& state) { return Restore(SystemConsole(), h, state); }

}  // namespace jovix::xterminal
