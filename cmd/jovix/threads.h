// A text listing of the process's threads (identifier, name, state) from the
// kernel's view of the process; it holds no memory contents.
#pragma once

#include <string>

namespace jovix::entry {

int ThreadCount();
// One line per thread: `thread <tid> "<name>" <state>`.
std::string ThreadList();

}  // namespace jovix::entry
