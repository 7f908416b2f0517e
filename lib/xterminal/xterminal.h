// Console output mode for escape sequences. Consoles with mode bits (the
// Windows kind) need virtual-terminal processing switched on before colours
// show; the entry switches it on at start and puts the old mode back at exit.
//
// Linux terminals have no console modes and always interpret escapes, so the
// console here reads mode 0, and setting a mode succeeds and changes nothing:
// the saved mode lives only in the State. The switch therefore never fails.
#pragma once

#include <cstdint>

#include "platform/errors/errors.h"

namespace jovix::xterminal {

using Handle = int;

// Mode bits of such consoles.
inline constexpr uint32_t kProcessedInput = 0x1;
inline constexpr uint32_t kLineInput = 0x2;
inline constexpr uint32_t kEchoInput = 0x4;
inline constexpr uint32_t kVirtualTerminalProcessing = 0x4;  // output
inline constexpr uint32_t kVirtualTerminalInput = 0x200;

// A saved console mode.
struct State {
  uint32_t mode = 0;
};

// Reads and writes the console mode of a handle.
class ConsoleMode {
 public:
  virtual ~ConsoleMode() = default;
  virtual Result<uint32_t> Get(Handle h) = 0;
  virtual Error Set(Handle h, uint32_t mode) = 0;
};

// This system's console: no modes (see above).
ConsoleMode& SystemConsole();

// The raw mode made from old: output sets virtual-terminal processing; input
// clears processed, line and echo input and sets virtual-terminal input.
uint32_t RawModeBits(uint32_t old, bool input);

// Reads h's mode, writes the raw one and returns the old mode; failures of
// either call come back unchanged.
Result<uint32_t> makeRaw(ConsoleMode& console, Handle h, bool input);

// Switches h's output to raw mode and returns the mode to restore.
Result<State> MakeOutputRaw(Handle h);
Result<State> MakeOutputRaw(ConsoleMode& console, Handle h);

// Sets h's mode back to the saved one.
Error Restore(Handle h, const State& state);
Error Restore(ConsoleMode& console, Handle h, const State& state);

}  // namespace jovix::xterminal
