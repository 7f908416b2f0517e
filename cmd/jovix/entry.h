// The process entry: prepares the process (context, profiling server,
// console mode, quit-signal dump), runs the command line through the root
// command and turns the outcome into the exit status.
#pragma once

#include <string>
#include <vector>

namespace jovix::entry {

// The root command's version text: "<version> <compiler> <os>/<arch>".
std::string VersionText();

// Runs the command line (without the program name); returns the exit status.
int Main(const std::vector<std::string>& args);

}  // namespace jovix::entry
