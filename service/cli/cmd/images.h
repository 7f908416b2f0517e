// The images command group, and the hidden tags group that manages the
// tags of one image.
#pragma once

#include <memory>
#include <string>

#include "platform/cli/command.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> imgsCmd();
std::unique_ptr<platform::cli::Command> lsImgsCommand(std::shared_ptr<std::string> user);

std::unique_ptr<platform::cli::Command> tagsCmd();
std::unique_ptr<platform::cli::Command> tagsLsCmd(Error* markErr);
std::unique_ptr<platform::cli::Command> tagsCreateCmd(Error* markErr);
std::unique_ptr<platform::cli::Command> tagsRmCmd(Error* markErr);

}  // namespace jovix::cmd
