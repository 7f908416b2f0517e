#include "service/cli/cmd/root.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cli/completion.h"
#include "service/cli/clog/log.h"
#include "service/cli/clog/message.h"

namespace jovix::cmd {
namespace {

namespace fs = std::filesystem;

struct Root : ::testing::Test {
  fs::path dir =
      fs::temp_directory_path() / ("cmd-root-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::unique_ptr<Command> root;
  std::ostringstream out, err;
  void SetUp() override {
    fs::create_directories(dir);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("NO_COLOR", "", 1);
    unsetenv("JOVIX_URL");
    root = Make();
    root->Version = "v1.2.3 test";
    root->SetOut(out);
    root->SetErr(err);
  }
  void TearDown() override { fs::remove_all(dir); }
};

// The sub-commands in the order they are registered; hidden and deprecated
// ones are not listed in help.
const std::vector<std::string> kOrder = {
    "bootstrap", "agent",  "completion", "config-ssh", "envs",       "gen-docs", "images",
    "login",     "logout", "providers",  "resources",  "satellites", "ssh",      "sync",
    "tags",      "tokens", "tunnel",     "update",     "urls",       "users",    "workspaces"};
const std::set<std::string> kUnlisted = {"bootstrap", "agent",     "envs", "gen-docs",
                                         "providers", "resources", "tags"};

TEST_F(Root, SubCommandsInOrderAndHelpListsOnlyVisibleOnes) {
  std::vector<std::string> names;
  for (const auto& c : root->Commands()) names.push_back(c->Name());
  std::vector<std::string> expected;
  for (const auto& n : kOrder)
    if (std::find(names.begin(), names.end(), n) != names.end()) expected.push_back(n);
  EXPECT_EQ(names, expected);
  for (const char* frame : {"completion", "gen-docs", "login", "logout"})
    EXPECT_NE(std::find(names.begin(), names.end(), frame), names.end()) << frame;

  ASSERT_TRUE(root->Execute({}).ok());
  const std::string help = out.str();
  const std::string head =
      "jovix provides a CLI for working with an existing Jovix installation\n"
      "\n"
      "Usage:\n"
      "  jovix [command]\n"
      "\n"
      "Available Commands:\n";
  ASSERT_EQ(help.rfind(head, 0), 0u) << help;
  size_t end = help.find("\n\n", head.size());
  ASSERT_NE(end, std::string::npos);
  std::istringstream listed(help.substr(head.size(), end - head.size()));
  std::vector<std::string> shown;
  for (std::string line; std::getline(listed, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    shown.push_back(name);
  }
  std::vector<std::string> visible;
  for (const auto& n : names)
    if (!kUnlisted.count(n)) visible.push_back(n);
  EXPECT_EQ(shown, visible);
  EXPECT_NE(help.find("  logout "), std::string::npos);
  EXPECT_EQ(help.substr(end + 2),
            "Flags:\n"
            "  -h, --help                 help for jovix\n"
            "      --jovix-token string   API authentication token.\n"
            "      --jovix-url string     access url of the Jovix deployment.\n"
            "  -v, --verbose              show verbose output\n"
            "      --version              version for jovix\n"
            "\n"
            "Use \"jovix [command] --help\" for more information about a command.\n");
}

TEST_F(Root, SubCommandNamesAliasesMarksAndShortTexts) {
  struct Row {
    const char* name;
    std::vector<std::string> aliases;
    bool hidden;
    const char* deprecated;
    const char* shortText;
  } rows[] = {
      {"bootstrap",
       {},
       true,
       "",
       "Downloads tavpack to the assets directory and launches all required daemons for "
       "running a workspace."},
      {"agent", {}, true, "", "Run the workspace agent"},
      {"completion", {}, false, "", "Generate completion script"},
      {"config-ssh", {}, false, "", "Configure SSH to access Jovix workspaces"},
      {"envs", {}, false, "use \"workspaces\" instead", "Interact with Jovix workspaces"},
      {"gen-docs", {}, true, "", "Generate a markdown documentation tree for the root command."},
      {"images", {}, false, "", "Manage Jovix images"},
      {"login", {}, false, "", "Authenticate this client for future operations"},
      {"logout", {}, false, "", "Remove local authentication credentials if any exist"},
      {"providers", {}, true, "", "Interact with Jovix workspace providers"},
      {"resources",
       {},
       true,
       "",
       "manage Jovix resources with platform-level context (users, organizations, workspaces)"},
      {"satellites", {}, false, "", "Interact with Jovix satellite deployments"},
      {"ssh",
       {"sh"},
       false,
       "",
       "Enter a shell or execute a command over SSH into a Jovix workspace"},
      {"sync", {}, false, "", "Establish a one way directory sync to a Jovix workspace"},
      {"tags", {}, true, "", "operate on Jovix image tags"},
      {"tokens", {}, false, "", "manage Jovix API tokens for the active user"},
      {"tunnel", {}, false, "", "proxies a port on the workspace to localhost"},
      {"update", {}, false, "", "Update jovix binary"},
      {"urls", {}, false, "", "Interact with workspace DevURLs"},
      {"users", {}, false, "", "Interact with Jovix user accounts"},
      {"workspaces", {"ws"}, false, "", "Interact with Jovix workspaces"},
  };
  const auto& cmds = root->Commands();
  ASSERT_EQ(cmds.size(), std::size(rows));
  for (size_t i = 0; i < cmds.size(); ++i) {
    const Row& r = rows[i];
    const Command& c = *cmds[i];
    EXPECT_EQ(c.Name(), r.name) << i;
    EXPECT_EQ(c.Aliases, r.aliases) << r.name;
    EXPECT_EQ(c.Hidden, r.hidden) << r.name;
    EXPECT_EQ(c.Deprecated, r.deprecated) << r.name;
    EXPECT_EQ(c.Short, r.shortText) << r.name;
  }

  const Command& ssh = *cmds[12];
  EXPECT_EQ(ssh.Use, "ssh [workspace_name] [<command [args...]>]");
  EXPECT_EQ(ssh.Example, "jovix ssh my-dev\njovix ssh my-dev pwd");
  EXPECT_TRUE(ssh.DisableFlagParsing);
  EXPECT_TRUE(ssh.DisableFlagsInUseLine);
  EXPECT_EQ(cmds[8]->Use, "logout");
  EXPECT_EQ(cmds[5]->Use, "gen-docs [dir_path]");
  EXPECT_EQ(cmds[5]->Example, "jovix gen-docs ./docs");
}

TEST_F(Root, CompletionLongHelpAndExampleExactly) {
  const Command* c = nullptr;
  for (const auto& cmd : root->Commands())
    if (cmd->Name() == "completion") c = cmd.get();
  ASSERT_NE(c, nullptr);
  // Adjacent literals join into one string, so the line breaks in this source carry no meaning and
  // only the written \n count.
  EXPECT_EQ(c->Long,
            "To load completions:\n\nBash:\n\n$ source <(jovix completion bash)\n\nTo load "
            "completions for each session, execute once:\nLinux:\n  $ jovix completion bash > "
            "/etc/bash_completion.d/jovix\nMacOS:\n  $ jovix completion bash > "
            "/usr/local/etc/bash_completion.d/jovix\n\nZsh:\n\nIf shell completion is not "
            "already enabled in your workspace you will need\nto enable it.  You can execute "
            "the following once:\n\n$ echo \"autoload -U compinit; compinit\" >> "
            "~/.zshrc\n\nTo load completions for each session, execute once:\n$ jovix "
            "completion zsh > \"${fpath[1]}/_jovix\"\n\nYou will need to start a new shell "
            "for this setup to take effect.\n\nFish:\n\n$ jovix completion fish | "
            "source\n\nTo load completions for each session, execute once:\n$ jovix "
            "completion fish > ~/.config/fish/completions/jovix.fish\n");
  EXPECT_EQ(c->Example,
            "jovix completion fish > ~/.config/fish/completions/jovix.fish\njovix completion "
            "zsh > \"${fpath[1]}/_jovix\"\n\nLinux:\n  $ jovix completion bash > "
            "/etc/bash_completion.d/jovix\nMacOS:\n  $ jovix completion bash > "
            "/usr/local/etc/bash_completion.d/jovix");
  EXPECT_EQ(c->Use, "completion [bash|zsh|fish|powershell]");
  EXPECT_TRUE(c->DisableFlagsInUseLine);
  EXPECT_EQ(c->ValidArgs, (std::vector<std::string>{"bash", "zsh", "fish", "powershell"}));
}

TEST_F(Root, VerboseShortFlagAndVersionFlag) {
  verbose = false;
  ASSERT_TRUE(root->Execute({"-v"}).ok());
  EXPECT_TRUE(verbose);
  EXPECT_EQ(out.str().find("jovix version v1.2.3"), std::string::npos);
  out.str("");
  ASSERT_TRUE(root->Execute({"--version"}).ok());
  EXPECT_EQ(out.str(), "jovix version v1.2.3 test\n");
}

// envs is the workspaces tree under another name: deprecated itself, its
// sub-commands not, and reachable by no alias.
TEST_F(Root, EnvsIsADeprecatedSecondWorkspacesTree) {
  ASSERT_TRUE(root->Execute({"envs"}).ok());
  EXPECT_EQ(err.str(), "Command \"envs\" is deprecated, use \"workspaces\" instead\n");
  const std::string envsHelp = out.str();
  EXPECT_NE(envsHelp.find("Usage:\n  jovix envs [command]\n"), std::string::npos) << envsHelp;
  EXPECT_EQ(envsHelp.find("Aliases:"), std::string::npos) << envsHelp;

  out.str("");
  err.str("");
  ASSERT_TRUE(root->Execute({"workspaces"}).ok());
  EXPECT_EQ(err.str(), "");
  std::string wsHelp = out.str();
  EXPECT_NE(wsHelp.find("Aliases:\n  workspaces, ws\n"), std::string::npos) << wsHelp;

  out.str("");
  ASSERT_TRUE(root->Execute({"envs", "ls", "--help"}).ok());
  EXPECT_EQ(err.str(), "") << "the sub-commands carry no notice";
  std::string envsLs = out.str();
  out.str("");
  ASSERT_TRUE(root->Execute({"ws", "ls", "--help"}).ok());
  std::string wsLs = out.str();
  size_t at = wsLs.find("jovix workspaces ls");
  ASSERT_NE(at, std::string::npos) << wsLs;
  wsLs.replace(at, std::string("jovix workspaces ls").size(), "jovix envs ls");
  EXPECT_EQ(envsLs, wsLs);

  for (const auto& c : root->Commands()) {
    if (c->Name() != "envs") continue;
    EXPECT_TRUE(c->Aliases.empty());
  }
}

TEST_F(Root, CompletionHelpAndArgumentChecks) {
  ASSERT_TRUE(root->Execute({"completion", "--help"}).ok());
  std::string help = out.str();
  EXPECT_EQ(help.rfind("To load completions:\n\nBash:\n\n$ source <(jovix completion bash)\n", 0),
            0u);
  EXPECT_NE(help.find("Usage:\n  jovix completion [bash|zsh|fish|powershell]\n\nExamples:\n"
                      "jovix completion fish > ~/.config/fish/completions/jovix.fish\n"),
            std::string::npos)
      << help;
  struct Case {
    ArgList args;
    const char* want;
  } cases[] = {
      {{"completion"}, "accepts 1 arg(s), received 0"},
      {{"completion", "bash", "zsh"}, "accepts 1 arg(s), received 2"},
      {{"completion", "ksh"}, "invalid argument \"ksh\" for \"jovix completion\""},
  };
  for (const auto& c : cases) {
    Error e = root->Execute(c.args);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.text(), c.want);
    EXPECT_EQ(platform::errors::As<clog::CLIError>(e), nullptr) << "the framework's own message";
  }
}

TEST_F(Root, CompletionWritesEachShellsScriptToTheOutput) {
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    out.str("");
    ASSERT_TRUE(root->Execute({"completion", shell}).ok()) << shell;
    EXPECT_NE(out.str().find("jovix"), std::string::npos) << shell;
  }
  out.str("");
  ASSERT_TRUE(root->Execute({"completion", "zsh"}).ok());
  EXPECT_EQ(out.str().rfind("#compdef jovix\n", 0), 0u);
}

TEST_F(Root, GenDocsWritesOnePagePerListedCommand) {
  fs::path docs = dir / "docs";
  fs::create_directories(docs);
  ASSERT_TRUE(root->Execute({"gen-docs", docs.string()}).ok());
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(docs)) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  for (const char* page : {"jovix.md", "jovix_completion.md", "jovix_logout.md"})
    EXPECT_NE(std::find(files.begin(), files.end(), page), files.end()) << page;
  for (const auto& f : files) EXPECT_EQ(f.find("gen-docs"), std::string::npos) << f;
  Error e = root->Execute({"gen-docs", (dir / "missing").string()});
  ASSERT_FALSE(e.ok());
  EXPECT_NE(e.text().find("missing/jovix_completion.md"), std::string::npos) << e.text();
}

// Collects what the CLI messages print.
struct Messages {
  // Index 0 is the read end and index 1 the write end, as pipe2 fills them.
  int fds[2];
  int old;
  Messages() {
    // Reading must not block: the write end stays open for the life of the object, so a blocking
    // read of the empty pipe would wait forever instead of ending the loop in Take().
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    old = clog::SetMessageFdForTest(fds[1]);
  }
  ~Messages() {
    // The old descriptor is put back before the pipe is closed, so that messages are not sent to a
    // closed descriptor.
    clog::SetMessageFdForTest(old);
    ::close(fds[0]);
    ::close(fds[1]);
  }
  // Reading drains the pipe, so each call returns what was printed since the one before. The loop
  // ends when read gives -1 on the empty pipe, and an empty string means that nothing was printed.
  std::string Take() {
    std::string s;
    char buf[1024];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
  }
};

TEST_F(Root, LogoutTwiceKeepsTheUrl) {
  fs::create_directories(dir / "config" / "jovix");
  { std::ofstream(dir / "config" / "jovix" / "session") << "token"; }
  { std::ofstream(dir / "config" / "jovix" / "url") << "https://x"; }
  Messages m;
  ASSERT_TRUE(root->Execute({"logout", "extra", "words"}).ok());
  EXPECT_EQ(m.Take(), "success: logged out\r\n");
  ASSERT_TRUE(root->Execute({"logout"}).ok());
  EXPECT_EQ(m.Take(), "info: no active session\r\n");
  EXPECT_FALSE(fs::exists(dir / "config" / "jovix" / "session"));
  EXPECT_TRUE(fs::exists(dir / "config" / "jovix" / "url"));
}

TEST_F(Root, LogoutOtherFailureIsWrapped) {
  // A folder where the session file should be cannot be removed as a file.
  fs::create_directories(dir / "config" / "jovix" / "session" / "inside");
  Messages m;
  Error e = root->Execute({"logout"});
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.text().rfind("delete session: ", 0), 0u) << e.text();
  EXPECT_EQ(m.Take(), "");
}

}  // namespace
}  // namespace jovix::cmd
