// Terminal basics: whether a descriptor is a terminal, the escape form of a
// coloured or bold text, and a raw-mode guard that always restores the
// terminal's settings.
#pragma once

#include <string>
#include <string_view>

#include <termios.h>

#include "platform/errors/errors.h"

namespace jovix::platform::term {

// Colour and style attributes of the escape form.
inline constexpr int kBold = 1;
inline constexpr int kRed = 31;
inline constexpr int kGreen = 32;
inline constexpr int kYellow = 33;
inline constexpr int kBlue = 34;

bool IsTerminal(int fd);

// Writes all of s, retrying after interruptions and short writes; a failed
// write drops the rest (terminal output has nowhere to report to).
void WriteAll(int fd, std::string_view s);

// ESC "[" attr "m" text ESC "[0m", whatever the terminal.
std::string Paint(std::string_view text, int attr);

// Puts a terminal into raw mode (no echo, no line editing, no signal keys,
// bytes passed through unchanged) and puts its old settings back when
// destroyed, or when a hang-up, interrupt or terminate signal arrives before
// (the signal then takes its course as before).
class RawMode {
 public:
  static Result<RawMode> Enable(int fd);

  RawMode(RawMode&& other) noexcept;
  RawMode& operator=(RawMode&& other) noexcept;
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode();

  // Puts the old settings back now; later calls and the destructor do nothing.
  Error Restore();

 private:
  RawMode(int fd, const termios& saved, bool guarded) : fd_(fd), saved_(saved), guarded_(guarded) {}
  int fd_ = -1;
  termios saved_{};
  bool guarded_ = false;
};

}  // namespace jovix::platform::term
