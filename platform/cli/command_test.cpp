#include "platform/cli/command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/cli/args.h"

namespace jovix::platform::cli {
namespace {

using namespace std::chrono_literals;

// A small tree: app [--verbose/-v --token] { run [flags] args..., group { leaf }, old, secret }.
struct Tree {
  // Owns the whole tree. The raw pointers below point into it and stay valid as long as root does.
  std::unique_ptr<Command> root = std::make_unique<Command>();
  Command* run = nullptr;
  Command* group = nullptr;
  Command* leaf = nullptr;
  Command* required = nullptr;
  std::ostringstream out, err;

  // Flags are registered with the addresses of these members and the recording handlers capture
  // this, so a Tree has to stay where it was built. Moving it would leave the flags writing to the
  // old object.
  bool verbose = false;
  std::string token;
  int count = 0;
  std::string name;
  bool all = false, bee = false;
  float cpu = 0;
  Duration wait{0};
  std::vector<std::string> list;
  std::string image, org;

  ArgList ranArgs;
  std::string ranCmd;
  // Counts handler calls, so a test can tell a command that ran from one that printed help or
  // failed in parsing.
  int runs = 0;

  // Builds a handler that reports into this Tree. The path and arguments are overwritten on a
  // further run, while the counter keeps adding up.
  RunFunc Record() {
    return [this](Command& c, const ArgList& args) -> Error {
      ++runs;
      // The path is made of command names, not of the words typed, so the alias in "r y" is still
      // recorded as "app run".
      ranCmd = c.CommandPath();
      ranArgs = args;
      return {};
    };
  }

  Tree() {
    root->Use = "app";
    root->Short = "app does things";
    root->Version = "1.0 test";
    root->SilenceErrors = root->SilenceUsage = true;
    root->SetOut(out);
    root->SetErr(err);
    root->PersistentFlags().Bool(&verbose, "verbose", "v", false, "show verbose output");
    root->PersistentFlags().String(&token, "token", "", "", "API token.");

    auto r = std::make_unique<Command>();
    r->Use = "run [things]";
    r->Aliases = {"r"};
    r->Short = "run it";
    r->Run = Record();
    r->Flags().Int(&count, "count", "n", 0, "how many");
    r->Flags().String(&name, "name", "", "def", "a name");
    r->Flags().Bool(&all, "all", "a", false, "all of them");
    r->Flags().Bool(&bee, "bee", "b", false, "bee");
    r->Flags().Float32(&cpu, "cpu", "c", 0, "cores");
    r->Flags().Duration(&wait, "wait", "w", 0s, "wait");
    r->Flags().StringSlice(&list, "list", "l", {"x"}, "list");
    run = &root->AddCommand(std::move(r));

    auto g = std::make_unique<Command>();
    g->Use = "group";
    g->Short = "a group";
    auto l = std::make_unique<Command>();
    l->Use = "leaf";
    l->Short = "a leaf";
    l->Run = Record();
    l->Args = NoArgs;
    leaf = &g->AddCommand(std::move(l));
    group = &root->AddCommand(std::move(g));

    auto q = std::make_unique<Command>();
    q->Use = "make";
    q->Short = "needs flags";
    q->Run = Record();
    q->Flags().String(&image, "image", "i", "", "image");
    q->Flags().String(&org, "org", "", "", "org");
    EXPECT_TRUE(q->MarkFlagRequired("image").ok());
    EXPECT_TRUE(q->MarkFlagRequired("org").ok());
    required = &root->AddCommand(std::move(q));
  }

  // The list starts after the program name: it holds what follows "app" on a command line.
  Error Exec(ArgList args) { return root->Execute(args); }
};

TEST(Parse, EveryFlagForm) {
  struct Case {
    ArgList args;
    std::function<void(Tree&)> check;
  } cases[] = {
      {{"run", "--count", "3"}, [](Tree& t) { EXPECT_EQ(t.count, 3); }},
      {{"run", "--count=4"}, [](Tree& t) { EXPECT_EQ(t.count, 4); }},
      {{"run", "-n", "5"}, [](Tree& t) { EXPECT_EQ(t.count, 5); }},
      {{"run", "-n6"}, [](Tree& t) { EXPECT_EQ(t.count, 6); }},
      {{"run", "-n=7"}, [](Tree& t) { EXPECT_EQ(t.count, 7); }},
      {{"run", "-ab"}, [](Tree& t) { EXPECT_TRUE(t.all && t.bee); }},
      {{"run", "-abn8"}, [](Tree& t) { EXPECT_TRUE(t.all && t.bee && t.count == 8); }},
      {{"run", "-abn", "9"}, [](Tree& t) { EXPECT_EQ(t.count, 9); }},
      {{"run", "--all=false"}, [](Tree& t) { EXPECT_FALSE(t.all); }},
      {{"run", "-a=false"}, [](Tree& t) { EXPECT_FALSE(t.all); }},
      {{"run", "--all", "x"}, [](Tree& t) { EXPECT_EQ(t.ranArgs, ArgList{"x"}); }},
      {{"run", "--name", "--count"}, [](Tree& t) { EXPECT_EQ(t.name, "--count"); }},
      {{"run", "--name="}, [](Tree& t) { EXPECT_EQ(t.name, ""); }},
      {{"run", "--cpu", "1.5", "-c2"}, [](Tree& t) { EXPECT_EQ(t.cpu, 2.0f); }},
      {{"run", "--wait", "1h2m3.5s"}, [](Tree& t) { EXPECT_EQ(t.wait, 1h + 2min + 3500ms); }},
      {{"run", "-w", "-1.5h"}, [](Tree& t) { EXPECT_EQ(t.wait, -90min); }},
      {{"run", "-l", "a,b", "--list", "c"},
       [](Tree& t) {
         EXPECT_EQ(t.list, (std::vector<std::string>{"a", "b", "c"}));
       }},
      {{"run", "p1", "-a", "p2", "--count", "1", "p3"},
       [](Tree& t) {
         EXPECT_EQ(t.ranArgs, (ArgList{"p1", "p2", "p3"}));
       }},
      {{"run", "p1", "--", "-a", "--count", "x"},
       [](Tree& t) {
         EXPECT_FALSE(t.all);
         EXPECT_EQ(t.ranArgs, (ArgList{"p1", "-a", "--count", "x"}));
       }},
      {{"run", "-", ""},
       [](Tree& t) {
         EXPECT_EQ(t.ranArgs, (ArgList{"-", ""}));
       }},
      {{"-v", "run"}, [](Tree& t) { EXPECT_TRUE(t.verbose); }},
      {{"--token", "tok", "run", "x"},
       [](Tree& t) {
         EXPECT_EQ(t.token, "tok");
         EXPECT_EQ(t.ranArgs, ArgList{"x"});
       }},
      {{"run", "-va"}, [](Tree& t) { EXPECT_TRUE(t.verbose && t.all); }},
      {{"r", "y"}, [](Tree& t) { EXPECT_EQ(t.ranCmd, "app run"); }},
      {{"group", "--verbose", "leaf"},
       [](Tree& t) {
         EXPECT_EQ(t.ranCmd, "app group leaf");
         EXPECT_TRUE(t.verbose);
       }},
  };
  for (auto& c : cases) {
    Tree t;
    Error err = t.Exec(c.args);
    ASSERT_TRUE(err.ok()) << testing::PrintToString(c.args) << ": " << err.text();
    EXPECT_EQ(t.runs, 1) << testing::PrintToString(c.args);
    c.check(t);
  }
}

TEST(Parse, ErrorsAreTheFamiliarTexts) {
  struct Case {
    ArgList args;
    std::string want;
  } cases[] = {
      {{"nope"}, "unknown command \"nope\" for \"app\""},
      {{"run", "--nope"}, "unknown flag: --nope"},
      {{"run", "--nope=1"}, "unknown flag: --nope"},
      {{"run", "-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"run", "-axb"}, "unknown shorthand flag: 'x' in -xb"},
      {{"run", "--count"}, "flag needs an argument: --count"},
      {{"run", "-n"}, "flag needs an argument: 'n' in -n"},
      {{"run", "-an"}, "flag needs an argument: 'n' in -n"},
      {{"run", "--count", "abc"},
       "invalid argument \"abc\" for \"-n, --count\" flag: strconv.ParseInt: parsing \"abc\": "
       "invalid syntax"},
      {{"run", "--all=maybe"},
       "invalid argument \"maybe\" for \"-a, --all\" flag: strconv.ParseBool: parsing "
       "\"maybe\": invalid syntax"},
      {{"run", "---x"}, "bad flag syntax: ---x"},
      {{"run", "--=x"}, "bad flag syntax: --=x"},
      {{"group", "leaf", "extra"}, "unknown command \"extra\" for \"app group leaf\""},
      {{"make"}, "required flag(s) \"image\", \"org\" not set"},
      {{"make", "-i", "ubuntu"}, "required flag(s) \"org\" not set"},
      {{"run", "--version"}, "unknown flag: --version"},
  };
  for (auto& c : cases) {
    Tree t;
    Error err = t.Exec(c.args);
    ASSERT_FALSE(err.ok()) << testing::PrintToString(c.args);
    EXPECT_EQ(err.text(), c.want);
    EXPECT_EQ(t.runs, 0);
    EXPECT_EQ(t.out.str(), "");
    EXPECT_EQ(t.err.str(), "") << "silenced: the framework prints nothing itself";
  }
}

TEST(Parse, RequiredFlagsGivenRunsTheCommand) {
  Tree t;
  ASSERT_TRUE(t.Exec({"make", "--org", "o", "-i", "img"}).ok());
  EXPECT_EQ(t.runs, 1);
  EXPECT_EQ(t.image, "img");
}

TEST(Parse, ChangedAndTypedLookupFromARunningCommand) {
  Tree t;
  std::string seen;
  t.run->Run = [&](Command& c, const ArgList&) -> Error {
    EXPECT_TRUE(c.LookupFlag("count")->Changed);
    EXPECT_FALSE(c.LookupFlag("name")->Changed);
    EXPECT_EQ(c.LookupFlag("name")->ValueText(), "def");
    EXPECT_TRUE(c.LookupFlag("verbose")->Changed);  // inherited
    EXPECT_EQ(*c.GetInt("count"), 2);
    EXPECT_EQ(*c.GetBool("verbose"), true);
    EXPECT_EQ(*c.GetString("token"), "");
    EXPECT_EQ(*c.GetFloat32("cpu"), 0.0f);
    EXPECT_EQ(*c.GetDuration("wait"), 0s);
    EXPECT_EQ(*c.GetStringSlice("list"), std::vector<std::string>{"x"});
    EXPECT_EQ(c.GetBool("count").error().text(), "trying to get bool value of flag of type int");
    EXPECT_EQ(c.GetString("nope").error().text(), "flag accessed but not defined: nope");
    EXPECT_EQ(c.LookupFlag("nope"), nullptr);
    seen = "ran";
    return {};
  };
  ASSERT_TRUE(t.Exec({"run", "-v", "-n", "2"}).ok());
  EXPECT_EQ(seen, "ran");
}

TEST(Parse, RunErrorIsReturnedUnchanged) {
  Tree t;
  Error boom = errors::New("boom");
  t.run->Run = [&](Command&, const ArgList&) { return boom; };
  Error err = t.Exec({"run"});
  EXPECT_TRUE(err.same(boom));
  // An error from the handler follows the same silencing as a parse error and goes to the caller
  // without being printed.
  EXPECT_EQ(t.err.str(), "");
}

TEST(Parse, UnsilencedFailurePrintsErrorAndUsage) {
  Tree t;
  t.root->SilenceErrors = t.root->SilenceUsage = false;
  ASSERT_FALSE(t.Exec({"run", "--nope"}).ok());
  EXPECT_EQ(t.err.str().rfind("Error: unknown flag: --nope\nUsage:\n  app run [things] [flags]", 0),
            0u)
      << t.err.str();
}

TEST(Parse, DisabledFlagParsingPassesEverything) {
  Tree t;
  auto s = std::make_unique<Command>();
  s->Use = "ssh [name]";
  s->DisableFlagParsing = true;
  s->Run = t.Record();
  t.root->AddCommand(std::move(s));
  ASSERT_TRUE(t.Exec({"ssh", "--help", "-v", "--", "x"}).ok());
  EXPECT_EQ(t.ranArgs, (ArgList{"--help", "-v", "--", "x"}));
  EXPECT_FALSE(t.verbose);
  EXPECT_EQ(t.out.str(), "");
}

TEST(Parse, ContextComesFromTheRoot) {
  Tree t;
  auto [ctx, cancel] = context::WithCancel(context::Background());
  t.root->SetContext(ctx);
  bool done = false;
  t.run->Run = [&](Command& c, const ArgList&) -> Error {
    cancel();
    done = c.Context().Done();
    return {};
  };
  ASSERT_TRUE(t.Exec({"run"}).ok());
  EXPECT_TRUE(done);
}

TEST(Version, PrintsNameAndVersion) {
  Tree t;
  ASSERT_TRUE(t.Exec({"--version"}).ok());
  EXPECT_EQ(t.out.str(), "app version 1.0 test\n");
  EXPECT_EQ(t.runs, 0);
  // -v is verbose: the version flag has no shorthand here.
  Tree u;
  ASSERT_TRUE(u.Exec({"-v"}).ok());
  EXPECT_EQ(u.out.str().find("version 1.0"), std::string::npos);
}

TEST(Args, RuleMessages) {
  Command c;
  c.Use = "completion";
  c.ValidArgs = {"bash", "zsh"};
  EXPECT_TRUE(ExactArgs(1)(c, {"x"}).ok());
  EXPECT_EQ(ExactArgs(1)(c, {}).text(), "accepts 1 arg(s), received 0");
  EXPECT_EQ(ExactArgs(2)(c, {"a", "b", "c"}).text(), "accepts 2 arg(s), received 3");
  EXPECT_EQ(MinimumNArgs(1)(c, {}).text(), "requires at least 1 arg(s), only received 0");
  EXPECT_TRUE(MinimumNArgs(1)(c, {"a", "b"}).ok());
  EXPECT_EQ(MaximumNArgs(1)(c, {"a", "b"}).text(), "accepts at most 1 arg(s), received 2");
  EXPECT_EQ(NoArgs(c, {"x"}).text(), "unknown command \"x\" for \"completion\"");
  auto rule = MatchAll({ExactArgs(1), OnlyValidArgs});
  EXPECT_TRUE(rule(c, {"zsh"}).ok());
  EXPECT_EQ(rule(c, {"ksh"}).text(), "invalid argument \"ksh\" for \"completion\"");
  EXPECT_EQ(rule(c, {"ksh", "zsh"}).text(), "accepts 1 arg(s), received 2");
  EXPECT_TRUE(ArbitraryArgs(c, {"a", "b"}).ok());
}

TEST(Help, LayoutListsOnlyAvailableCommands) {
  Tree t;
  auto hidden = std::make_unique<Command>();
  hidden->Use = "secret";
  hidden->Short = "hidden one";
  hidden->Hidden = true;
  hidden->Run = t.Record();
  t.root->AddCommand(std::move(hidden));
  auto old = std::make_unique<Command>();
  old->Use = "old";
  old->Short = "old one";
  old->Deprecated = "use \"run\" instead";
  old->Run = t.Record();
  t.root->AddCommand(std::move(old));
  auto empty = std::make_unique<Command>();
  empty->Use = "topic";
  empty->Short = "not runnable, no children";
  t.root->AddCommand(std::move(empty));

  ASSERT_TRUE(t.Exec({}).ok());
  EXPECT_EQ(t.out.str(),
            "app does things\n"
            "\n"
            "Usage:\n"
            "  app [command]\n"
            "\n"
            "Available Commands:\n"
            "  group       a group\n"
            "  make        needs flags\n"
            "  run         run it\n"
            "\n"
            "Flags:\n"
            "  -h, --help           help for app\n"
            "      --token string   API token.\n"
            "  -v, --verbose        show verbose output\n"
            "      --version        version for app\n"
            "\n"
            "Use \"app [command] --help\" for more information about a command.\n");
}

TEST(Help, LeafHelpWithAliasesExamplesAndGlobalFlags) {
  Tree t;
  t.run->Long = "Run it for real.";
  t.run->Example = "app run x\napp run -n 2 y";
  ASSERT_TRUE(t.Exec({"run", "--help", "ignored"}).ok());
  EXPECT_EQ(t.runs, 0);
  EXPECT_EQ(t.out.str(),
            "Run it for real.\n"
            "\n"
            "Usage:\n"
            "  app run [things] [flags]\n"
            "\n"
            "Aliases:\n"
            "  run, r\n"
            "\n"
            "Examples:\n"
            "app run x\n"
            "app run -n 2 y\n"
            "\n"
            "Flags:\n"
            "  -a, --all             all of them\n"
            "  -b, --bee             bee\n"
            "  -n, --count int       how many\n"
            "  -c, --cpu float32     cores\n"
            "  -h, --help            help for run\n"
            "  -l, --list strings    list (default [x])\n"
            "      --name string     a name (default \"def\")\n"
            "  -w, --wait duration   wait\n"
            "\n"
            "Global Flags:\n"
            "      --token string   API token.\n"
            "  -v, --verbose        show verbose output\n");
}

TEST(Help, GroupWithoutRunPrintsHelpAndDeprecationNotice) {
  Tree t;
  t.group->Deprecated = "use \"other\" instead";
  ASSERT_TRUE(t.Exec({"group"}).ok());
  EXPECT_EQ(t.err.str(), "Command \"group\" is deprecated, use \"other\" instead\n");
  EXPECT_NE(t.out.str().find("Usage:\n  app group [command]\n"), std::string::npos);
  EXPECT_NE(t.out.str().find("  leaf        a leaf\n"), std::string::npos);
  // Its children run without the notice.
  Tree u;
  u.group->Deprecated = "x";
  ASSERT_TRUE(u.Exec({"group", "leaf"}).ok());
  EXPECT_EQ(u.err.str(), "");
  EXPECT_EQ(u.runs, 1);
}

TEST(Help, HelpFlagDoesNotStickToTheNextRun) {
  Tree t;
  ASSERT_TRUE(t.Exec({"run", "--help"}).ok());
  EXPECT_EQ(t.runs, 0);
  ASSERT_TRUE(t.Exec({"run"}).ok());
  EXPECT_EQ(t.runs, 1);
}

TEST(Help, UseLineLeavesFlagsOutWhenAsked) {
  Tree t;
  EXPECT_EQ(t.run->UseLine(), "app run [things] [flags]");
  // The line is put together on each call, so changing the field later still takes effect.
  t.run->DisableFlagsInUseLine = true;
  EXPECT_EQ(t.run->UseLine(), "app run [things]");
}

}  // namespace
}  // namespace jovix::platform::cli
