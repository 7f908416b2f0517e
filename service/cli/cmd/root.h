// The root command "jovix": its sub-commands in their order, the persistent
// flags every command shares, and the package-wide values the commands read.
#pragma once

#include <memory>

#include "platform/cli/command.h"

namespace jovix::cmd {

using platform::cli::ArgList;
using platform::cli::Command;

// Whether standard output is a console; fixed when the program starts.
extern const bool showInteractiveOutput;
// The root flag --verbose/-v.
extern bool verbose;

// The whole command tree. The entry sets its version text and context.
std::unique_ptr<Command> Make();

// Constructors of the commands made here.
std::unique_ptr<Command> completionCmd();
std::unique_ptr<Command> genDocsCmd(Command& root);
std::unique_ptr<Command> logoutCmd();
// The run function of logout: deletes the stored session token.
jovix::Error logout(Command& cmd, const ArgList& args);

}  // namespace jovix::cmd
