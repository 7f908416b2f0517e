#include "platform/cli/completion.h"

#include "platform/cli/args.h"
#include "service/cli/cmd/root.h"

namespace jovix::cmd {

jovix::Error runCompletion(const Context&, const CompletionOptions& o, const Factory&,
                           const IOStreams& io) {
  Command& root = *o.root;
  std::ostream& out = io.Out;
  const std::string& shell = o.shell;
  // A failed write of the script (a closed pipe) is not the command's failure.
  if (shell == "bash") {
    (void)platform::cli::GenBashCompletion(root, out);
  } else if (shell == "zsh") {
    (void)platform::cli::GenZshCompletion(root, out);
  } else if (shell == "fish") {
    (void)platform::cli::GenFishCompletion(root, out, true);
  } else if (shell == "powershell") {
    (void)platform::cli::GenPowerShellCompletion(root, out);
  }
  return {};
}

std::unique_ptr<Command> completionCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "completion [bash|zsh|fish|powershell]";
  c->Short = "Generate completion script";
  c->Long = R"(To load completions:

Bash:

$ source <(jovix completion bash)

To load completions for each session, execute once:
Linux:
  $ jovix completion bash > /etc/bash_completion.d/jovix
MacOS:
  $ jovix completion bash > /usr/local/etc/bash_completion.d/jovix

Zsh:

If shell completion is not already enabled in your workspace you will need
to enable it.  You can execute the following once:

$ echo "autoload -U compinit; compinit" >> ~/.zshrc

To load completions for each session, execute once:
$ jovix completion zsh > "${fpath[1]}/_jovix"

You will need to start a new shell for this setup to take effect.

Fish:

$ jovix completion fish | source

To load completions for each session, execute once:
$ jovix completion fish > ~/.config/fish/completions/jovix.fish
)";
  c->Example = R"(jovix completion fish > ~/.config/fish/completions/jovix.fish
jovix completion zsh > "${fpath[1]}/_jovix"

Linux:
  $ jovix completion bash > /etc/bash_completion.d/jovix
MacOS:
  $ jovix completion bash > /usr/local/etc/bash_completion.d/jovix)";
  c->DisableFlagsInUseLine = true;
  c->ValidArgs = {"bash", "zsh", "fish", "powershell"};
  c->Args = platform::cli::MatchAll({platform::cli::ExactArgs(1), platform::cli::OnlyValidArgs});
  auto o = std::make_shared<CompletionOptions>();
  // The factory is never asked for a client.
  c->Run = [o](Command& cmd, const ArgList& args) -> jovix::Error {
    o->shell = args.at(0);
    o->root = &cmd.Root();
    return runCompletion(cmd.Context(), *o, Factory{}, streamsOf(cmd));
  };
  return c;
}

}  // namespace jovix::cmd
