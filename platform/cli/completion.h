// Shell completion scripts for a command tree. The scripts ask the program
// itself for candidates through a hidden "__complete" command, so one script
// covers every command, flag and valid argument of the tree.
#pragma once

#include <ostream>

#include "platform/cli/command.h"

namespace jovix::platform::cli {

Error GenBashCompletion(Command& root, std::ostream& out);
// Candidates come with their short help texts.
Error GenZshCompletion(Command& root, std::ostream& out);
Error GenFishCompletion(Command& root, std::ostream& out, bool descriptions);
// Candidates only, without descriptions.
Error GenPowerShellCompletion(Command& root, std::ostream& out);

}  // namespace jovix::platform::cli
