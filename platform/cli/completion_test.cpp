/*
 * Builds a small command tree and checks two sides of shell completion: the candidates that the
 * hidden command prints, and the scripts generated for bash, zsh, fish and PowerShell. App owns
 * the tree, the stream it prints to and the variables its flags write to, so each test makes its
 * own App and works through it. The bash, zsh and fish scripts go through CheckSyntax, which hands
 * them to a real shell, so those three shells must be installed where the tests run.
 */
#include "platform/cli/completion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cli/args.h"

namespace jovix::platform::cli {
namespace {

struct App {
  std::unique_ptr<Command> root = std::make_unique<Command>();
  std::ostringstream out;
  bool verbose = false, udp = false;
  std::string url, output;

  App() {
    root->Use = "my-app";
    root->Short = "an app";
    root->SetOut(out);
    root->SilenceErrors = root->SilenceUsage = true;
    root->PersistentFlags().Bool(&verbose, "verbose", "v", false, "show verbose output");
    root->PersistentFlags().String(&url, "url", "", "", "access url: of it");
    auto noop = [](Command&, const ArgList&) -> Error { return {}; };

    auto comp = std::make_unique<Command>();
    comp->Use = "completion [bash|zsh]";
    comp->Short = "Generate completion script";
    comp->ValidArgs = {"bash", "zsh", "fish", "powershell"};
    comp->Args = MatchAll({ExactArgs(1), OnlyValidArgs});
    comp->Run = noop;
    root->AddCommand(std::move(comp));

    auto ws = std::make_unique<Command>();
    ws->Use = "workspaces";
    ws->Aliases = {"ws"};
    ws->Short = "Interact with workspaces";
    auto ls = std::make_unique<Command>();
    ls->Use = "ls";
    ls->Short = "list all";
    ls->Run = noop;
    ls->Flags().String(&output, "output", "o", "human", "human | json");
    ls->Flags().Bool(&udp, "udp", "", false, "hidden one");
    (void)ls->Flags().MarkHidden("udp");
    ws->AddCommand(std::move(ls));
    root->AddCommand(std::move(ws));

    auto hidden = std::make_unique<Command>();
    hidden->Use = "gen-docs";
    hidden->Hidden = true;
    hidden->Run = noop;
    root->AddCommand(std::move(hidden));

    auto sync = std::make_unique<Command>();
    sync->Use = "sync [local] [remote]";
    sync->Short = "sync files";
    sync->Run = noop;
    root->AddCommand(std::move(sync));
  }

  // The last word is the one being completed, so an empty last word asks for everything that fits
  // at that point. The stream is emptied first because one App serves several calls in a test.
  std::string Complete(ArgList words) {
    words.insert(words.begin(), "__complete");
    out.str("");
    Error err = root->Execute(words);
    EXPECT_TRUE(err.ok()) << err.text();
    return out.str();
  }
};

TEST(Complete, CandidatesForCommandsFlagsAndValidArgs) {
  App a;
  // Commands come in the order they were added, and gen-docs is absent because it is hidden.
  EXPECT_EQ(a.Complete({""}),
            "completion\tGenerate completion script\n"
            "workspaces\tInteract with workspaces\n"
            "sync\tsync files\n"
            ":4\n");
  EXPECT_EQ(a.Complete({"w"}), "workspaces\tInteract with workspaces\n:4\n");
  EXPECT_EQ(a.Complete({"ws", ""}), "ls\tlist all\n:4\n");
  // The flag before the command must not upset the walk down to ls. The list mixes ls's own flags
  // with the root's persistent ones and leaves out the hidden --udp.
  EXPECT_EQ(a.Complete({"-v", "workspaces", "ls", "--"}),
            "--help\thelp for ls\n--output\thuman | json\n--url\taccess url: of it\n"
            "--verbose\tshow verbose output\n:4\n");
  EXPECT_EQ(a.Complete({"completion", "z"}), "zsh\n:4\n");
  EXPECT_EQ(a.Complete({"completion", ""}), "bash\nzsh\nfish\npowershell\n:4\n");
  // A flag's value and a leaf's free arguments leave the choice to the shell.
  EXPECT_EQ(a.Complete({"--url", ""}), ":0\n");
  // sync declares no ValidArgs, so there is nothing to offer, unlike the completion command above.
  EXPECT_EQ(a.Complete({"sync", ""}), ":0\n");
  // An unknown command yields no candidates, yet Complete still expects the run itself to succeed.
  EXPECT_EQ(a.Complete({"nothing", "x"}), ":4\n");
}

TEST(Complete, HiddenCommandIsNotInHelp) {
  App a;
  // Completion runs once before the help is printed, so a command left in the tree by that run
  // would show up below.
  a.Complete({""});
  a.out.str("");
  ASSERT_TRUE(a.root->Execute({}).ok());
  EXPECT_EQ(a.out.str().find("__complete"), std::string::npos);
  EXPECT_EQ(a.out.str().find("gen-docs"), std::string::npos);
}

// Writes the script to a temporary file and runs the shell's syntax check.
int CheckSyntax(const std::string& script, const std::string& shellCmd) {
  // The process id keeps parallel test processes apart. Calls within one process share the path,
  // so they must run one after another.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cli-completion-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / "script";
  // The temporary stream closes at the end of this statement, which flushes the script before the
  // shell opens it.
  std::ofstream(file) << script;
  // The result is the raw status from system: zero means the shell ran and was content, while a
  // missing shell also gives a nonzero value.
  int rc = std::system((shellCmd + " '" + file.string() + "' 2>&1").c_str());
  std::filesystem::remove_all(dir);
  return rc;
}

TEST(Completion, ScriptsPassTheShellsSyntaxChecks) {
  App a;
  std::ostringstream bash, zsh, fish, fishPlain, ps;
  ASSERT_TRUE(GenBashCompletion(*a.root, bash).ok());
  ASSERT_TRUE(GenZshCompletion(*a.root, zsh).ok());
  ASSERT_TRUE(GenFishCompletion(*a.root, fish, true).ok());
  ASSERT_TRUE(GenFishCompletion(*a.root, fishPlain, false).ok());
  ASSERT_TRUE(GenPowerShellCompletion(*a.root, ps).ok());
  // A dash in the program's name becomes an underscore in the function's name, while the command
  // being completed keeps its dash.
  EXPECT_NE(bash.str().find("complete -F __my_app_complete my-app"), std::string::npos);
  // rfind with position 0 can match at the very start alone, and the #compdef tag has to be the
  // first line for zsh to see it.
  EXPECT_EQ(zsh.str().rfind("#compdef my-app\n", 0), 0u);
  EXPECT_NE(fish.str().find("complete -c my-app"), std::string::npos);
  EXPECT_NE(ps.str().find("-CommandName 'my-app'"), std::string::npos);
  EXPECT_EQ(CheckSyntax(bash.str(), "bash -n"), 0);
  EXPECT_EQ(CheckSyntax(zsh.str(), "zsh -n"), 0);
  EXPECT_EQ(CheckSyntax(fish.str(), "fish --no-execute"), 0);
  EXPECT_EQ(CheckSyntax(fishPlain.str(), "fish --no-execute"), 0);
  // A broken script is caught by the same check.
  EXPECT_NE(CheckSyntax("f() { if; }", "bash -n"), 0);
}

TEST(Completion, BashFunctionFillsCompReplyFromTheProgram) {
  // The program here is a shell function that answers like "__complete".
  App a;
  std::ostringstream bash;
  ASSERT_TRUE(GenBashCompletion(*a.root, bash).ok());
  // The script is run here, not just parsed. COMP_WORDS and COMP_CWORD, which bash fills during
  // real completion, are set by hand, with index 1 pointing at "w". The last test decides the exit
  // status: exactly one reply, with the help text and the ":4" line stripped.
  std::string driver = bash.str() +
                       "my-app() { printf 'workspaces\\tInteract\\n:4\\n'; }\n"
                       "COMP_WORDS=(my-app w); COMP_CWORD=1\n"
                       "__my_app_complete\n"
                       "[[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == workspaces ]]\n";
  EXPECT_EQ(CheckSyntax(driver, "bash"), 0);
}

}  // namespace
}  // namespace jovix::platform::cli
