// Markdown documentation of a command tree: one page per listed command,
// named after its command path ("jovix_workspaces_ls.md").
#pragma once

#include <ostream>
#include <string>

#include "platform/cli/command.h"

namespace jovix::platform::cli {

// The page of one command.
std::string GenMarkdown(Command& cmd);
// Writes the pages of cmd and of every listed command below it into dir,
// which must exist.
Error GenMarkdownTree(Command& cmd, const std::string& dir);

}  // namespace jovix::platform::cli
