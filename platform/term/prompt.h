// The yes/no confirmation: asks a question and reads one answer. On a
// terminal the answer is edited in raw mode (the terminal's settings are put
// back on every path); otherwise one plain line is read.
#pragma once

#include <string_view>

#include <unistd.h>

namespace jovix::platform::term {

// Writes "<label> [y/N]: " to outFd and reads the answer from inFd. True only
// for the single letter y or Y; any other answer, an empty one, the end of
// input, an interrupt (Ctrl-C) or a read failure is a refusal.
bool Confirm(std::string_view label, int inFd = STDIN_FILENO, int outFd = STDOUT_FILENO);

}  // namespace jovix::platform::term
