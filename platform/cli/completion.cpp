#include "platform/cli/completion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cli/internal/complete_cmd.h"

namespace jovix::platform::cli {
namespace {

// Completion directives: the last output line of "__complete" is ":<n>".
constexpr int kDirectiveDefault = 0;  // the shell may offer file names
// The scripts with a file name fallback use it only on directive 0, so this value leaves the list
// empty when nothing matches.
constexpr int kDirectiveNoFiles = 4;

// An empty prefix matches any string, which is how an empty current word brings up the full list.
// A string shorter than the prefix does not match.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// An identifier made from the program name, for shell function names.
std::string Ident(const std::string& name) {
  // For example "my-app" becomes "my_app", since a hyphen is not a letter or digit.
  std::string out;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += ok ? c : '_';
  }
  return out;
}

std::string Replace(std::string s, std::string_view from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the marker cannot
  // cause an endless loop.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

// A candidate has to fit on one line, because the scripts read a new line as a new candidate.
// Without a line break the whole text is kept.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

Error Emit(std::ostream& out, const std::string& script) {
  out << script;
  // Flushing first brings a failed buffered write to light before the stream state is tested.
  out.flush();
  if (!out) return errors::New("write completion script: output failed");
  return {};
}

// The words typed so far, walked like the parser does, to find the command
// being completed and whether the current word is a flag's value.
struct Position {
  Command* cmd;
  // Still true after the last word when the word being completed is the value of the flag before
  // it.
  bool flagValue = false;
  bool afterDashDash = false;
  // Counts words that are neither flags nor commands. Once it is above zero, no further subcommand
  // is looked for.
  int positional = 0;
};

// For "-v workspaces ls" the result is the ls command with no positional words. For a lone "--url"
// it is the root with flagValue set, because that flag needs a value.
Position Walk(Command& root, const std::vector<std::string>& words) {
  Position p{&root};
  for (const std::string& w : words) {
    // Has to come before the flag lookups of the current command. It runs again for each word, so
    // it must tolerate repeated calls.
    p.cmd->InitDefaultFlags();
    if (p.flagValue) {
      p.flagValue = false;
      continue;
    }
    if (p.afterDashDash || p.cmd->DisableFlagParsing) {
      ++p.positional;
      continue;
    }
    if (w == "--") {
      p.afterDashDash = true;
      continue;
    }
    if (StartsWith(w, "--")) {
      // In "--name=value" the value is part of the word, so the next word is not skipped.
      if (w.find('=') == std::string::npos) {
        Flag* f = p.cmd->LookupFlag(w.substr(2));
        // A flag with a NoOptDefVal can stand without a value, as a bool does. An unknown flag is
        // treated the same way, and the walk goes on.
        p.flagValue = f && f->NoOptDefVal.empty();
      }
      continue;
    }
    // A lone "-" is not a flag and falls through to the positional words.
    if (StartsWith(w, "-") && w.size() > 1) {
      if (w.size() == 2) {
        Flag* f = p.cmd->LookupShorthand(w.substr(1));
        p.flagValue = f && f->NoOptDefVal.empty();
      }
      continue;
    }
    if (p.positional == 0) {
      Command* next = nullptr;
      for (const auto& c : p.cmd->Commands()) {
        // Hidden commands are matched as well, since the user may have typed one in full. Aliases
        // count like names, so "ws" leads to workspaces.
        if (c->Name() == w) next = c.get();
        for (const auto& a : c->Aliases) {
          if (a == w) next = c.get();
        }
      }
      if (next) {
        p.cmd = next;
        continue;
      }
    }
    ++p.positional;
  }
  // Covers a command reached by the very last word, or the root when there are no words, which the
  // loop has not prepared.
  p.cmd->InitDefaultFlags();
  return p;
}

Error RunComplete(Command& self, const ArgList& args) {
  std::vector<std::string> words(args.begin(), args.end());
  std::string current;
  if (!words.empty()) {
    // The scripts pass the word under the cursor last, even when it is empty. It must not be
    // walked, as it may be only half typed.
    current = words.back();
    words.pop_back();
  }
  // The walk starts at the root, because self is the __complete command.
  Position p = Walk(self.Root(), words);
  std::vector<std::string> lines;
  int directive = kDirectiveNoFiles;
  if (p.flagValue) {
    directive = kDirectiveDefault;
  } else if (StartsWith(current, "-") && !p.afterDashDash && !p.cmd->DisableFlagParsing) {
    std::vector<const Flag*> flags = p.cmd->LocalFlags();
    for (const Flag* f : p.cmd->InheritedFlags()) flags.push_back(f);
    // Local and inherited flags come as two lists and are sorted together by name into one.
    std::sort(flags.begin(), flags.end(),
              [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
    for (const Flag* f : flags) {
      if (f->Hidden) continue;
      std::string name = "--" + f->Name;
      // Candidates are long names, so "-" brings up the visible flags while "-v" matches none of
      // them.
      if (StartsWith(name, current)) lines.push_back(name + "\t" + FirstLine(f->Usage));
    }
  } else {
    if (p.positional == 0) {
      for (const auto& c : p.cmd->Commands()) {
        if (!c->IsAvailableCommand()) continue;
        if (StartsWith(c->Name(), current)) lines.push_back(c->Name() + "\t" + FirstLine(c->Short));
      }
    }
    for (const std::string& v : p.cmd->ValidArgs) {
      if (StartsWith(v, current)) lines.push_back(v);
    }
    // A leaf that declares no arguments leaves the choice to the shell. If valid arguments exist
    // but none match, the directive stays at no files.
    if (lines.empty() && p.cmd->Commands().empty() && p.cmd->ValidArgs.empty()) {
      directive = kDirectiveDefault;
    }
  }
  std::ostream& out = self.OutOrStdout();
  for (const auto& l : lines) out << l << "\n";
  out << ":" << directive << "\n";
  out.flush();
  return {};
}

// With COMP_CWORD at 1 the slice is empty and just the current word is sent. The text from the tab
// on is cut off, because COMPREPLY holds the words to insert.
constexpr const char* kBash = R"(# bash completion for @NAME@
__@ID@_complete() {
    local cur out line directive=4
    cur="${COMP_WORDS[COMP_CWORD]}"
    out=$("${COMP_WORDS[0]}" __complete "${COMP_WORDS[@]:1:COMP_CWORD-1}" "$cur" 2>/dev/null) || return 0
    COMPREPLY=()
    while IFS='' read -r line; do
        case $line in
            :*) directive=${line#:} ;;
            '') ;;
            *) COMPREPLY+=("${line%%$'\t'*}") ;;
        esac
    done <<< "$out"
    if [[ ${#COMPREPLY[@]} -eq 0 && $directive == 0 ]]; then
        compopt -o default 2>/dev/null
    fi
    return 0
}
complete -F __@ID@_complete @NAME@
)";

// _describe splits word and description at a colon, so colons inside the word are escaped. The
// last block handles both ways of loading: run as the autoloaded function it completes at once,
// and sourced it registers itself.
constexpr const char* kZsh = R"(#compdef @NAME@
# zsh completion for @NAME@

_@ID@() {
  local -a lines candidates
  local line word desc directive=4
  lines=("${(@f)$("${words[1]}" __complete "${(@)words[2,CURRENT-1]}" "${words[CURRENT]}" 2>/dev/null)}")
  for line in "${lines[@]}"; do
    case $line in
      (:*) directive=${line#:} ;;
      ('') ;;
      (*)
        word=${line%%$'\t'*}
        desc=
        [[ $line == *$'\t'* ]] && desc=${line#*$'\t'}
        word=${word//:/\\:}
        if [[ -n $desc ]]; then
          candidates+=("$word:$desc")
        else
          candidates+=("$word")
        fi
        ;;
    esac
  done
  if (( ${#candidates} )); then
    _describe -t completions 'completions' candidates
  elif [[ $directive == 0 ]]; then
    _files
  fi
}

if [[ "${funcstack[1]}" == "_@ID@" ]]; then
  _@ID@ "$@"
else
  compdef _@ID@ @NAME@
fi
)";

// The @PRINT@ marker is filled in by GenFishCompletion. File names are switched off by -f, so the
// fallback asks for paths explicitly.
constexpr const char* kFish = R"(# fish completion for @NAME@
function __@ID@_complete
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l directive 4
    set -l found 0
    for line in ($tokens[1] __complete $tokens[2..-1] "$current" 2>/dev/null)
        if string match -q -- ':*' $line
            set directive (string sub -s 2 -- $line)
        else if test -n "$line"
            set found 1
            @PRINT@
        end
    end
    if test $found -eq 0 -a "$directive" = 0
        __fish_complete_path "$current"
    end
end
complete -c @NAME@ -f -a '(__@ID@_complete)'
)";

// A current word that is not empty is also the last element, so it is removed there and passed
// separately: "my-app ws l" sends ws and then l. Directive lines are skipped.
constexpr const char* kPowerShell = R"(# powershell completion for @NAME@
Register-ArgumentCompleter -Native -CommandName '@NAME@' -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)
    $elements = @($CommandAst.CommandElements |
        Where-Object { $_.Extent.StartOffset -lt $CursorPosition } |
        ForEach-Object { $_.ToString() })
    if ($WordToComplete -ne '' -and $elements.Count -gt 1) {
        $elements = $elements[0..($elements.Count - 2)]
    }
    $program = $elements[0]
    $before = @()
    if ($elements.Count -gt 1) { $before = $elements[1..($elements.Count - 1)] }
    $out = & $program __complete @before "$WordToComplete" 2>$null
    foreach ($line in $out) {
        if ($line -eq '' -or $line.StartsWith(':')) { continue }
        $name = ($line -split "`t", 2)[0]
        [System.Management.Automation.CompletionResult]::new($name, $name, 'ParameterValue', $name)
    }
}
)";

std::string Fill(const char* tmpl, Command& root) {
  std::string s = Replace(tmpl, "@NAME@", root.Name());
  return Replace(s, "@ID@", Ident(root.Name()));
}

}  // namespace

namespace internal {

std::unique_ptr<Command> NewCompleteCommand() {
  auto c = std::make_unique<Command>();
  c->Use = kCompleteCommandName;
  c->Short = "Request shell completion choices for the specified command-line";
  c->Hidden = true;
  // Lets the words of the command line being completed, such as "-v" or "--", arrive as arguments
  // instead of being parsed as flags of this command.
  c->DisableFlagParsing = true;
  c->Run = RunComplete;
  return c;
}

}  // namespace internal

Error GenBashCompletion(Command& root, std::ostream& out) { return Emit(out, Fill(kBash, root)); }

Error GenZshCompletion(Command& root, std::ostream& out) { return Emit(out, Fill(kZsh, root)); }

Error GenFishCompletion(Command& root, std::ostream& out, bool descriptions) {
  std::string print =
      descriptions ? "printf '%s\\n' $line" : "printf '%s\\n' (string split -m 1 \\t -- $line)[1]";
  return Emit(out, Replace(Fill(kFish, root), "@PRINT@", print));
}

Error GenPowerShellCompletion(Command& root, std::ostream& out) {
  return Emit(out, Fill(kPowerShell, root));
}

}  // namespace jovix::platform::cli
