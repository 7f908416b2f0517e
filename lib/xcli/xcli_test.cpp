/*
 * Checks the argument rule by calling it directly on small command trees, without parsing a
 * command line, and then looks inside the returned error for the CLI message it carries.
 */
#include "lib/xcli/xcli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "service/cli/clog/message.h"

namespace jovix::xcli {
namespace {

using platform::cli::Command;

TEST(ExactArgs, RefusalIsAnErrorMessageWithUsageAndTip) {
  setenv("NO_COLOR", "", 1);
  Command root;
  root.Use = "jovix";
  bool verbose = false;
  root.PersistentFlags().Bool(&verbose, "verbose", "v", false, "show verbose output");
  auto login = std::make_unique<Command>();
  // Only the first word of Use is the command's name; the usage line repeats the whole text after
  // the parent's name.
  login->Use = "login [Jovix URL eg. https://my.jovix.example/]";
  login->Args = ExactArgs(1);
  login->Run = [](Command&, const platform::cli::ArgList&) -> jovix::Error { return {}; };
  Command& l = root.AddCommand(std::move(login));

  EXPECT_TRUE(l.Args(l, {"https://x"}).ok());
  jovix::Error err = l.Args(l, {});
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text(), "accepts 1 arg(s), received 0");
  const auto* cli = platform::errors::As<clog::CLIError>(err);
  ASSERT_NE(cli, nullptr);
  EXPECT_EQ(cli->Message().Level, "error");
  EXPECT_EQ(cli->Message().String(),
            "error: accepts 1 arg(s), received 0\r\n"
            "  | usage: jovix login [Jovix URL eg. https://my.jovix.example/] [flags]\r\n"
            "  | \r\n"
            "  | tip: use \"--help\" for more info\r\n");
  // Too many arguments are refused just like too few, with the received count in the text.
  EXPECT_EQ(l.Args(l, {"a", "b"}).text(), "accepts 1 arg(s), received 2");
}

TEST(ExactArgs, UsageLineWithoutFlagsWhenLeftOut) {
  setenv("NO_COLOR", "", 1);
  Command root;
  root.Use = "jovix";
  auto g = std::make_unique<Command>();
  g->Use = "gen-docs [dir_path]";
  // Drops the trailing "[flags]" that the usage line in the test above ends with.
  g->DisableFlagsInUseLine = true;
  Command& c = root.AddCommand(std::move(g));
  // The rule is not stored in Args here: it takes the usage line from the command it is called
  // with.
  jovix::Error err = ExactArgs(1)(c, {});
  const auto* cli = platform::errors::As<clog::CLIError>(err);
  ASSERT_NE(cli, nullptr);
  EXPECT_EQ(cli->Message().Lines.at(0), "usage: jovix gen-docs [dir_path]");
}

}  // namespace
}  // namespace jovix::xcli
