// Argument rules for commands: how many positional words a command takes and
// which ones it accepts. Each returns the framework's own message.
#pragma once

#include <initializer_list>

#include "platform/cli/command.h"

namespace jovix::platform::cli {

Error ArbitraryArgs(Command& cmd, const ArgList& args);
// Any positional word is refused as an unknown command.
Error NoArgs(Command& cmd, const ArgList& args);
// Every word must be one of the command's ValidArgs.
Error OnlyValidArgs(Command& cmd, const ArgList& args);
PositionalArgs ExactArgs(int n);
PositionalArgs MinimumNArgs(int n);
PositionalArgs MaximumNArgs(int n);
// The first rule that refuses wins.
PositionalArgs MatchAll(std::initializer_list<PositionalArgs> rules);

}  // namespace jovix::platform::cli
