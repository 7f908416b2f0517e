/*
 * Builds an argument rule as a closure over the wanted count; it returns an empty error on a match
 * and otherwise a CLI error whose usage line is taken from the command being checked.
 */
#include "lib/xcli/xcli.h"

#include <fmt/format.h>

#include "service/cli/clog/message.h"

namespace jovix::xcli {

platform::cli::PositionalArgs ExactArgs(int n) {
  return [n](platform::cli::Command& cmd, const platform::cli::ArgList& args) -> jovix::Error {
    if (static_cast<int>(args.size()) == n) return {};
    return clog::Error(fmt::format("accepts {} arg(s), received {}", n, args.size()),
                       clog::Bold("usage: ") + cmd.UseLine(), "",
                       clog::Tipf("use \"--help\" for more info"));
  };
}

}  // namespace jovix::xcli
