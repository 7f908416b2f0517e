/*
 * Runs a tree of commands and writes its help. Execute starts at the root, Find walks down to the
 * command that the words name, and ExecuteThis parses the flags, applies the checks and calls Run.
 * Flags, streams and the context are looked up from a command towards the root, so the nearest
 * setting wins. A request for help travels back to Execute as a special error, which is printed as
 * help and reported as success. InitDefaultFlags has to run before flags are looked up or listed,
 * so that help and version are known.
 */
#include "platform/cli/command.h"

#include <algorithm>
#include <iostream>

#include "platform/cli/internal/complete_cmd.h"
#include "platform/cli/internal/gotext.h"

namespace jovix::platform::cli {
namespace {

// Returned inside the framework when help is to be shown instead of a run.
const Error& HelpRequested() {
  // Built once, so ExecuteThis returns the same error value that Execute tests for.
  static const Error err = errors::New("help requested");
  return err;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string TrimRight(std::string s) {
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r')) {
    s.pop_back();
  }
  return s;
}

constexpr size_t kMinNamePadding = 11;

}  // namespace

// Takes ownership of the child. The returned reference stays valid when more children are added,
// as only the pointers move inside the vector. Children keep a raw pointer to this command, so it
// must stay at its address.
Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

Command& Command::Root() {
  Command* c = this;
  while (c->parent_) c = c->parent_;
  return *c;
}

std::string Command::Name() const {
  // The name is the first word of Use: "add NAME" gives "add".
  size_t sp = Use.find(' ');
  return sp == std::string::npos ? Use : Use.substr(0, sp);
}

std::string Command::CommandPath() const {
  if (parent_) return parent_->CommandPath() + " " + Name();
  return Name();
}

std::string Command::UseLine() {
  // Adds the help flag first, so that it takes part in the search for visible flags below.
  InitDefaultFlags();
  std::string line = parent_ ? parent_->CommandPath() + " " + Use : Use;
  if (DisableFlagsInUseLine) return line;
  bool hasFlags = false;
  for (const Flag* f : LocalFlags()) hasFlags = hasFlags || !f->Hidden;
  for (const Flag* f : InheritedFlags()) hasFlags = hasFlags || !f->Hidden;
  // A Use text that already places "[flags]" itself does not get a second one.
  if (hasFlags && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

std::string Command::NameAndAliases() const {
  std::string out = Name();
  for (const auto& a : Aliases) out += ", " + a;
  return out;
}

bool Command::IsAvailableCommand() const {
  // This affects listings only: FindNext does not ask for it, so a hidden or deprecated command
  // can still be run by name.
  if (!Deprecated.empty() || Hidden) return false;
  return Runnable() || HasAvailableSubCommands();
}

bool Command::HasAvailableSubCommands() const {
  return std::any_of(children_.begin(), children_.end(),
                     [](const auto& c) { return c->IsAvailableCommand(); });
}

Error Command::MarkFlagRequired(std::string_view name) {
  // The command's own flags come first, in the same order as in LookupFlag.
  if (Flag* f = flags_.Lookup(name)) {
    f->Required = true;
    return {};
  }
  return persistent_.MarkRequired(name);
}

Flag* Command::LookupFlag(std::string_view name) {
  for (Command* c = this; c; c = c->parent_) {
    // Plain flags count only for the command they are defined on; from the ancestors only the
    // persistent ones are seen.
    if (c == this) {
      if (Flag* f = flags_.Lookup(name)) return f;
    }
    if (Flag* f = c->persistent_.Lookup(name)) return f;
  }
  return nullptr;
}

Flag* Command::LookupShorthand(std::string_view shorthand) {
  for (Command* c = this; c; c = c->parent_) {
    if (c == this) {
      if (Flag* f = flags_.LookupShorthand(shorthand)) return f;
    }
    if (Flag* f = c->persistent_.LookupShorthand(shorthand)) return f;
  }
  return nullptr;
}

std::vector<const Flag*> Command::LocalFlags() {
  std::vector<const Flag*> out;
  for (const Flag* f : flags_.All()) out.push_back(f);
  for (const Flag* f : persistent_.All()) {
    // A name present in both sets is listed once, as the flag that LookupFlag would return.
    if (!flags_.Lookup(f->Name)) out.push_back(f);
  }
  return out;
}

std::vector<const Flag*> Command::InheritedFlags() {
  std::vector<const Flag*> out;
  for (Command* c = parent_; c; c = c->parent_) {
    for (const Flag* f : c->persistent_.All()) {
      // Compares pointers to leave out shadowed flags: if this command and the root both define
      // "output", the lookup yields this command's flag and the root's is skipped.
      if (LookupFlag(f->Name) == f) out.push_back(f);
    }
  }
  return out;
}

void Command::InitDefaultFlags() {
  // Makes repeated calls harmless: once the flag is there, the lookup finds it. A "help" flag
  // defined by the command or made persistent by an ancestor is kept instead.
  if (!LookupFlag("help")) {
    // The flag goes without its short form when "h" already has another meaning here.
    std::string shorthand = LookupShorthand("h") ? "" : "h";
    // The flag writes through the address of help_, another reason why a command must not move.
    flags_.Bool(&help_, "help", shorthand, false, "help for " + Name());
  }
  if (!Version.empty() && !LookupFlag("version")) {
    std::string shorthand = LookupShorthand("v") ? "" : "v";
    flags_.Bool(&version_, "version", shorthand, false, "version for " + Name());
  }
}

template <class T>
Result<T> Command::GetTyped(std::string_view name, std::string_view type) {
  Flag* f = LookupFlag(name);
  if (!f) return errors::New("flag accessed but not defined: " + std::string(name));
  // The stored type has to match exactly; a flag of another type gives an error, not a conversion.
  if (auto* v = dynamic_cast<const BoundValue<T>*>(f->Val.get())) return v->Get();
  return errors::New("trying to get " + std::string(type) + " value of flag of type " +
                     std::string(f->Type()));
}

Result<bool> Command::GetBool(std::string_view name) { return GetTyped<bool>(name, "bool"); }
Result<std::string> Command::GetString(std::string_view name) {
  return GetTyped<std::string>(name, "string");
}
Result<int64_t> Command::GetInt(std::string_view name) {
  Flag* f = LookupFlag(name);
  if (f) {
    // A flag bound to an int is widened here. The 64-bit case and the missing flag are left to
    // GetTyped.
    if (auto* v = dynamic_cast<const BoundValue<int>*>(f->Val.get())) return int64_t{v->Get()};
  }
  return GetTyped<int64_t>(name, "int");
}
Result<float> Command::GetFloat32(std::string_view name) {
  return GetTyped<float>(name, "float32");
}
Result<Duration> Command::GetDuration(std::string_view name) {
  return GetTyped<Duration>(name, "duration");
}
Result<std::vector<std::string>> Command::GetStringSlice(std::string_view name) {
  return GetTyped<std::vector<std::string>>(name, "stringSlice");
}

std::ostream& Command::OutOrStdout() {
  // The nearest command with a stream of its own decides, so one set on the root serves the whole
  // tree.
  for (Command* c = this; c; c = c->parent_) {
    if (c->out_) return *c->out_;
  }
  return std::cout;
}

std::ostream& Command::ErrOrStderr() {
  for (Command* c = this; c; c = c->parent_) {
    if (c->err_) return *c->err_;
  }
  return std::cerr;
}

std::istream& Command::InOrStdin() {
  for (Command* c = this; c; c = c->parent_) {
    if (c->in_) return *c->in_;
  }
  return std::cin;
}

platform::context::Context Command::Context() {
  for (Command* c = this; c; c = c->parent_) {
    if (c->ctx_) return *c->ctx_;
  }
  return platform::context::Background();
}

// --- dispatch -------------------------------------------------------------

namespace {

// Whether a flag of the command takes no value ("--verbose" alone is whole).
bool TakesNoValue(Flag* f) { return f && !f->NoOptDefVal.empty(); }

}  // namespace

Command* Command::FindNext(std::string_view name) {
  // Children are tried in the order they were added, each by name and then by aliases, so the
  // first match wins.
  for (const auto& c : children_) {
    if (c->Name() == name) return c.get();
    for (const auto& a : c->Aliases) {
      if (a == name) return c.get();
    }
  }
  return nullptr;
}

namespace {

// The words of a command line that are not flags or flag values. An unknown
// long flag is taken to have a value, as the flags of a deeper command are
// not known yet.
std::vector<std::string> StripFlags(Command& c, const ArgList& args) {
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // What follows "--" is purely positional and cannot name a sub-command.
    if (s == "--") break;
    bool hasEq = s.find('=') != std::string::npos;
    bool longWithValue = StartsWith(s, "--") && !hasEq && !TakesNoValue(c.LookupFlag(s.substr(2)));
    // Only a two-character word such as "-n" can take the next word as its value; "-n5" already
    // holds its own.
    bool shortWithValue = !StartsWith(s, "--") && StartsWith(s, "-") && !hasEq && s.size() == 2 &&
                          !TakesNoValue(c.LookupShorthand(s.substr(1)));
    if (longWithValue || shortWithValue) {
      // With at most the flag and its value left, no word can follow. For {"--name", "x"} the scan
      // ends here; for {"--name", "x", "add"} it skips "x" and finds "add".
      if (args.size() - i <= 2) break;
      ++i;
      continue;
    }
    if (!s.empty() && s[0] != '-') words.push_back(s);
  }
  return words;
}

// The command line without the first occurrence of the sub-command's name.
ArgList ArgsMinusFirst(Command& c, const ArgList& args, const std::string& name) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--") break;
    bool hasEq = s.find('=') != std::string::npos;
    // Skips flag values by the same test as StripFlags. In {"--name", "add", "add", "x"} the first
    // "add" is the value, so the second one is removed.
    if (StartsWith(s, "--") && !hasEq && !TakesNoValue(c.LookupFlag(s.substr(2)))) {
      ++i;
      continue;
    }
    if (!StartsWith(s, "--") && StartsWith(s, "-") && !hasEq && s.size() == 2 &&
        !TakesNoValue(c.LookupShorthand(s.substr(1)))) {
      ++i;
      continue;
    }
    if (!StartsWith(s, "-") && s == name) {
      ArgList out(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
      out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      return out;
    }
  }
  return args;
}

}  // namespace

Result<Command::Found> Command::Find(const ArgList& args) {
  Command* c = this;
  ArgList rest = args;
  // Each round goes one level down. With {"user", "add", "bob"} it enters user, then add; if add
  // has no child called "bob", the result is add with {"bob"} left over.
  while (true) {
    // Has to precede StripFlags, which takes an unknown flag to have a value and would skip the
    // word after it.
    c->InitDefaultFlags();
    std::vector<std::string> words = StripFlags(*c, rest);
    if (words.empty()) break;
    Command* next = c->FindNext(words[0]);
    if (!next) break;
    // Flags written before the sub-command's name stay in the list, so the command finally found
    // parses them.
    rest = ArgsMinusFirst(*c, rest, words[0]);
    c = next;
  }
  // Only a root that has children and no rule of its own reports an unknown command here. Deeper
  // commands pass the leftover words on to ExecuteThis.
  if (!c->Args && !c->children_.empty() && !c->parent_) {
    std::vector<std::string> words = StripFlags(*c, rest);
    if (!words.empty()) {
      return errors::New("unknown command " + internal::Quote(words[0]) + " for " +
                         internal::Quote(c->CommandPath()));
    }
  }
  return Found{c, std::move(rest)};
}

Error Command::Execute(const ArgList& args) {
  // A call on any command starts over at the root, so args must hold the whole path from there.
  if (parent_) return Root().Execute(args);
  // The completion command is added only when the line asks for it, and the lookup keeps a second
  // run from adding it twice.
  if (!args.empty() && args[0] == internal::kCompleteCommandName &&
      !FindNext(internal::kCompleteCommandName)) {
    AddCommand(internal::NewCompleteCommand());
  }
  // Stays the root when Find fails, so the root's streams and usage text are used for the error.
  Command* target = this;
  Error err;
  auto found = Find(args);
  if (!found.ok()) {
    err = found.error();
  } else {
    target = found->cmd;
    err = target->ExecuteThis(found->args);
  }
  if (err.ok()) return {};
  if (errors::Is(err, HelpRequested())) {
    target->Help();
    return {};
  }
  // The switch counts when set on the target or on the root; commands between them are not asked.
  if (!target->SilenceErrors && !SilenceErrors) {
    target->ErrOrStderr() << "Error: " << err.text() << "\n";
  }
  if (!target->SilenceUsage && !SilenceUsage) {
    target->ErrOrStderr() << target->UsageText() << "\n";
  }
  return err;
}

Error Command::ExecuteThis(const ArgList& args) {
  if (!Deprecated.empty()) {
    ErrOrStderr() << "Command " << internal::Quote(Name()) << " is deprecated, " << Deprecated
                  << "\n";
  }
  InitDefaultFlags();
  // The framework's own switches start clear on every run of the tree.
  help_ = version_ = false;
  ArgList positional;
  if (DisableFlagParsing) {
    // Even "--help" is then passed on as a positional word.
    positional = args;
  } else if (Error err = ParseFlags(args, positional); !err.ok()) {
    return err;
  }
  // Comes before the argument and required-flag checks, so help can be had from an incomplete
  // line. A flag error has already returned by then.
  if (help_) return HelpRequested();
  if (!Version.empty() && version_) {
    OutOrStdout() << Name() << " version " << Version << "\n";
    return {};
  }
  if (!Runnable()) return HelpRequested();
  if (Args) {
    if (Error err = Args(*this, positional); !err.ok()) return err;
  }
  if (Error err = CheckRequiredFlags(); !err.ok()) return err;
  return Run(*this, positional);
}

Error Command::CheckRequiredFlags() {
  std::vector<const Flag*> all = LocalFlags();
  for (const Flag* f : InheritedFlags()) all.push_back(f);
  std::sort(all.begin(), all.end(), [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  std::string missing;
  for (const Flag* f : all) {
    if (f->Required && !f->Changed) {
      // Closes one quote and opens the next; the outer pair is added at the end. Missing "a" and
      // "b" read as "a", "b".
      if (!missing.empty()) missing += "\", \"";
      missing += f->Name;
    }
  }
  if (missing.empty()) return {};
  return errors::New("required flag(s) \"" + missing + "\" not set");
}

// --- flag parsing ----------------------------------------------------------

Error Command::ParseFlags(const ArgList& args, ArgList& positional) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    // An empty word and a lone "-" are positional too.
    if (s.size() < 2 || s[0] != '-') {
      positional.push_back(s);
      continue;
    }
    if (s == "--") {
      // The "--" itself is dropped, and the words after it are taken as they are, even with a
      // leading dash.
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                        args.end());
      break;
    }
    // Both parsers get i by reference and move it on when they take the next word as a value.
    Error err = s[1] == '-' ? ParseLong(s, args, i) : ParseShort(s, args, i);
    if (!err.ok()) return err;
  }
  return {};
}

Error Command::ParseLong(const std::string& s, const ArgList& args, size_t& i) {
  std::string name = s.substr(2);
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return errors::New("bad flag syntax: " + s);
  }
  // Optional, because "--name=" gives an empty value, which differs from no value at all.
  std::optional<std::string> value;
  // Splits at the first equals sign, so "--set=a=b" sets "set" to "a=b".
  if (size_t eq = name.find('='); eq != std::string::npos) {
    value = name.substr(eq + 1);
    name.resize(eq);
  }
  Flag* f = LookupFlag(name);
  if (!f) return errors::New("unknown flag: --" + name);
  if (!value) {
    // Such a flag leaves the next word alone; another value has to be attached with "=".
    if (!f->NoOptDefVal.empty()) {
      value = f->NoOptDefVal;
    } else if (i + 1 < args.size()) {
      // The next word is taken whatever it looks like: "--name -x" sets the value "-x".
      value = args[++i];
    } else {
      return errors::New("flag needs an argument: " + s);
    }
  }
  return f->Set(*value);
}

Error Command::ParseShort(const std::string& s, const ArgList& args, size_t& i) {
  std::string shorts = s.substr(1);
  // Handles one letter per round. If v needs no value and n does, "-vn5" sets v first and then n
  // to "5".
  while (!shorts.empty()) {
    char c = shorts[0];
    Flag* f = LookupShorthand(std::string(1, c));
    if (!f) {
      return errors::New("unknown shorthand flag: " + internal::QuoteChar(c) + " in -" + shorts);
    }
    std::string value;
    std::string rest = shorts.substr(1);
    if (shorts.size() > 2 && shorts[1] == '=') {
      // For "-n=5" shorts is "n=5", and the value starts after the equals sign.
      value = shorts.substr(2);
      rest.clear();
    } else if (!f->NoOptDefVal.empty()) {
      value = f->NoOptDefVal;
    } else if (shorts.size() > 1) {
      // The rest of the word is the value, so no further letters are read from it.
      value = shorts.substr(1);
      rest.clear();
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return errors::New("flag needs an argument: " + internal::QuoteChar(c) + " in -" + shorts);
    }
    if (Error err = f->Set(value); !err.ok()) return err;
    // Empty once a flag has taken a value, which ends the loop.
    shorts = rest;
  }
  return {};
}

// --- help -------------------------------------------------------------------

std::string Command::UsageText() {
  InitDefaultFlags();
  std::string out = "Usage:";
  if (Runnable()) out += "\n  " + UseLine();
  bool subs = HasAvailableSubCommands();
  if (subs) out += "\n  " + CommandPath() + " [command]";
  if (!Aliases.empty()) out += "\n\nAliases:\n  " + NameAndAliases();
  if (!Example.empty()) out += "\n\nExamples:\n" + Example;
  if (subs) {
    size_t pad = kMinNamePadding;
    // Hidden children count as well, so pad is at least as long as each name and the subtraction
    // below cannot wrap.
    for (const auto& c : children_) pad = std::max(pad, c->Name().size());
    std::vector<Command*> sorted;
    for (const auto& c : children_) sorted.push_back(c.get());
    // Sorts a list of pointers, so children_ keeps the order in which FindNext searches.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](Command* a, Command* b) { return a->Name() < b->Name(); });
    out += "\n\nAvailable Commands:";
    for (Command* c : sorted) {
      if (!c->IsAvailableCommand()) continue;
      std::string name = c->Name();
      // With the minimum width of 11, "add" is followed by eight spaces and the separating one.
      out += "\n  " + name + std::string(pad - name.size(), ' ') + " " + c->Short;
    }
  }
  std::vector<const Flag*> local = LocalFlags();
  // The heading is left out when all the flags are hidden.
  if (std::any_of(local.begin(), local.end(), [](const Flag* f) { return !f->Hidden; })) {
    out += "\n\nFlags:\n" + TrimRight(FlagUsages(local));
  }
  std::vector<const Flag*> inherited = InheritedFlags();
  if (std::any_of(inherited.begin(), inherited.end(), [](const Flag* f) { return !f->Hidden; })) {
    out += "\n\nGlobal Flags:\n" + TrimRight(FlagUsages(inherited));
  }
  if (subs) {
    out +=
        "\n\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.";
  }
  return out + "\n";
}

std::string Command::HelpText() {
  std::string out;
  // Short stands in when there is no Long text.
  std::string desc = TrimRight(Long.empty() ? Short : Long);
  if (!desc.empty()) out += desc + "\n\n";
  if (Runnable() || !children_.empty()) out += UsageText();
  return out;
}

void Command::Help() { OutOrStdout() << HelpText() << std::flush; }

}  // namespace jovix::platform::cli
