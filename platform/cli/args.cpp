/*
 * Checks the positional words of a command against a rule. A rule returns an empty Error to accept
 * and a message to refuse; the ones with a limit are closures that carry it. Command::ExecuteThis
 * calls the rule after flag parsing, so flags and their values are not counted.
 */
#include "platform/cli/args.h"

#include <algorithm>
#include <vector>

#include "platform/cli/internal/gotext.h"

namespace jovix::platform::cli {

Error ArbitraryArgs(Command&, const ArgList&) { return {}; }

Error NoArgs(Command& cmd, const ArgList& args) {
  // Only the first word is named in the message, however many there are.
  if (args.empty()) return {};
  return errors::New("unknown command " + internal::Quote(args[0]) + " for " +
                     internal::Quote(cmd.CommandPath()));
}

Error OnlyValidArgs(Command& cmd, const ArgList& args) {
  // A command without a list accepts every word.
  if (cmd.ValidArgs.empty()) return {};
  for (const auto& a : args) {
    bool ok = std::any_of(cmd.ValidArgs.begin(), cmd.ValidArgs.end(), [&](const std::string& v) {
      // A valid word may carry a description after a tab.
      return v.substr(0, v.find('\t')) == a;
    });
    if (!ok) {
      return errors::New("invalid argument " + internal::Quote(a) + " for " +
                         internal::Quote(cmd.CommandPath()));
    }
  }
  return {};
}

PositionalArgs ExactArgs(int n) {
  return [n](Command&, const ArgList& args) -> Error {
    if (static_cast<int>(args.size()) == n) return {};
    return errors::New("accepts " + std::to_string(n) + " arg(s), received " +
                       std::to_string(args.size()));
  };
}

PositionalArgs MinimumNArgs(int n) {
  return [n](Command&, const ArgList& args) -> Error {
    if (static_cast<int>(args.size()) >= n) return {};
    return errors::New("requires at least " + std::to_string(n) + " arg(s), only received " +
                       std::to_string(args.size()));
  };
}

PositionalArgs MaximumNArgs(int n) {
  return [n](Command&, const ArgList& args) -> Error {
    if (static_cast<int>(args.size()) <= n) return {};
    return errors::New("accepts at most " + std::to_string(n) + " arg(s), received " +
                       std::to_string(args.size()));
  };
}

PositionalArgs MatchAll(std::initializer_list<PositionalArgs> rules) {
  // The storage behind an initializer_list ends with the caller's expression, so the closure needs
  // its own copy.
  std::vector<PositionalArgs> all(rules);
  return [all](Command& cmd, const ArgList& args) -> Error {
    for (const auto& r : all) {
      // Rules after the first refusal are not run, and an empty list accepts everything.
      if (Error err = r(cmd, args); !err.ok()) return err;
    }
    return {};
  };
}

}  // namespace jovix::platform::cli
