// The process-wide colour switch of CLI messages and of the commands' other
// terminal colours. It is decided once at start from the environment and
// standard output; NO_COLOR, when present, wins at every coloured text.
#pragma once

#include <string>
#include <string_view>

namespace jovix::clog {

// The start-up decision: off when NO_COLOR is present (any value, also
// empty), else off when TERM is "dumb", else on exactly when standard output
// is a terminal (standard error does not count).
bool DecideColor(bool noColorPresent, std::string_view term, bool stdoutIsTerminal);

// True when the switch is on and NO_COLOR is absent right now.
bool ColorEnabled();

// Turns the switch on for the rest of the process (NO_COLOR still wins).
void ForceColor();

// text in the escape form of attr when colour is enabled, else unchanged.
std::string Colorize(std::string_view text, int attr);

// text with the bold attribute when colour is enabled, else unchanged.
std::string Bold(std::string_view text);

}  // namespace jovix::clog
