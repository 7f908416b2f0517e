// A command of a command-line tree: its usage texts, flags, argument rule and
// run function, and the execution of a command line against the tree
// (dispatch to a sub-command, flag parsing, help, version, argument and
// required-flag checks). Execute returns the outcome; it never exits.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/flag.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::cli {

class Command;

using ArgList = std::vector<std::string>;
using RunFunc = std::function<Error(Command&, const ArgList&)>;
// An argument rule: an error refuses the command line before the run.
using PositionalArgs = std::function<Error(Command&, const ArgList&)>;

class Command {
 public:
  Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // The first word of Use is the command's name; the rest is shown in help.
  std::string Use;
  std::vector<std::string> Aliases;
  std::string Short;
  std::string Long;
  std::string Example;
  // Set: the command is left out of help listings; running it first prints
  // "Command %q is deprecated, %s" on the error output.
  std::string Deprecated;
  // Set on the root: offers --version, which prints "<name> version <text>".
  std::string Version;
  std::vector<std::string> ValidArgs;
  bool Hidden = false;
  // Every word after the command is positional, --help included.
  bool DisableFlagParsing = false;
  bool DisableFlagsInUseLine = false;
  // When not set (on this command or the root), a failure is also printed:
  // "Error: <text>" and the usage on the error output.
  bool SilenceErrors = false;
  bool SilenceUsage = false;
  bool DisableAutoGenTag = false;
  PositionalArgs Args;
  RunFunc Run;

  // Children keep their registration order; help lists them by name.
  Command& AddCommand(std::unique_ptr<Command> child);
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  Command* Parent() const { return parent_; }
  Command& Root();
  bool HasParent() const { return parent_ != nullptr; }

  std::string Name() const;
  // The names from the root down, joined by blanks ("jovix workspaces ls").
  std::string CommandPath() const;
  // The command path with the usage text and " [flags]" when it has flags.
  std::string UseLine();
  std::string NameAndAliases() const;
  bool Runnable() const { return static_cast<bool>(Run); }
  // Listed in help: not hidden, not deprecated, runnable or with listed children.
  bool IsAvailableCommand() const;
  bool HasAvailableSubCommands() const;

  // Flags of this command only, and flags it passes down to every descendant.
  FlagSet& Flags() { return flags_; }
  FlagSet& PersistentFlags() { return persistent_; }
  Error MarkFlagRequired(std::string_view name);
  // Own flags first, then persistent flags inherited from the parents.
  Flag* LookupFlag(std::string_view name);
  Flag* LookupShorthand(std::string_view shorthand);
  std::vector<const Flag*> LocalFlags();
  std::vector<const Flag*> InheritedFlags();

  // Typed access to a flag's current value by name.
  Result<bool> GetBool(std::string_view name);
  Result<std::string> GetString(std::string_view name);
  Result<int64_t> GetInt(std::string_view name);
  Result<float> GetFloat32(std::string_view name);
  Result<Duration> GetDuration(std::string_view name);
  Result<std::vector<std::string>> GetStringSlice(std::string_view name);

  // Writers and reader; children use their parents' unless set.
  void SetOut(std::ostream& out) { out_ = &out; }
  void SetErr(std::ostream& err) { err_ = &err; }
  void SetIn(std::istream& in) { in_ = &in; }
  std::ostream& OutOrStdout();
  std::ostream& ErrOrStderr();
  std::istream& InOrStdin();

  // The context of the run; children use the root's unless set.
  void SetContext(const platform::context::Context& ctx) { ctx_ = ctx; }
  platform::context::Context Context();

  // Runs a command line (without the program name) against the tree rooted
  // at this command and returns the command's or the parser's error.
  Error Execute(const ArgList& args);

  std::string HelpText();
  std::string UsageText();
  // Writes the help to the output.
  void Help();

  // Adds the help flag (and, on a command with a Version, the version flag)
  // unless the command already has them.
  void InitDefaultFlags();

 private:
  struct Found {
    Command* cmd;
    ArgList args;
  };
  Result<Found> Find(const ArgList& args);
  Command* FindNext(std::string_view name);
  Error ExecuteThis(const ArgList& args);
  Error ParseFlags(const ArgList& args, ArgList& positional);
  Error ParseLong(const std::string& s, const ArgList& args, size_t& i);
  Error ParseShort(const std::string& s, const ArgList& args, size_t& i);
  Error CheckRequiredFlags();
  template <class T>
  Result<T> GetTyped(std::string_view name, std::string_view type);

  FlagSet flags_;
  FlagSet persistent_;
  std::vector<std::unique_ptr<Command>> children_;
  Command* parent_ = nullptr;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
  std::istream* in_ = nullptr;
  std::optional<platform::context::Context> ctx_;
  bool help_ = false;
  bool version_ = false;
};

}  // namespace jovix::platform::cli
