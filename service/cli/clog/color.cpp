/*
 * Decides once, from the environment and standard output, whether text gets colour, and keeps the
 * answer in one atomic switch that Colorize and Bold consult through ColorEnabled.
 */
#include "service/cli/clog/color.h"

#include <unistd.h>
#include <atomic>
#include <cstdlib>

#include "platform/term/term.h"

namespace jovix::clog {

namespace term = platform::term;

bool DecideColor(bool noColorPresent, std::string_view term, bool stdoutIsTerminal) {
  if (noColorPresent) return false;
  if (term == "dumb") return false;
  return stdoutIsTerminal;
}

namespace {
bool DecideFromProcess() {
  const char* t = std::getenv("TERM");
  return DecideColor(std::getenv("NO_COLOR") != nullptr, t ? t : "",
                     term::IsTerminal(STDOUT_FILENO));
}

// Constant for the process except for ForceColor.
std::atomic<bool> g_switch{DecideFromProcess()};
}  // namespace

bool ColorEnabled() {
  // NO_COLOR is looked up whenever the switch is on, so setting it later still turns colour off,
  // even after ForceColor. Relaxed order is enough, as the switch guards no other data.
  return g_switch.load(std::memory_order_relaxed) && std::getenv("NO_COLOR") == nullptr;
}

void ForceColor() { g_switch.store(true, std::memory_order_relaxed); }

std::string Colorize(std::string_view text, int attr) {
  if (!ColorEnabled()) return std::string(text);
  return term::Paint(text, attr);
}

std::string Bold(std::string_view text) { return Colorize(text, term::kBold); }

}  // namespace jovix::clog
