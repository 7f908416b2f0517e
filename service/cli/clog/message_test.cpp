#include "service/cli/clog/message.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "service/cli/clog/capture_test.h"

namespace jovix::clog {
namespace {

namespace errors = platform::errors;
using testing::ColorScope;

// The sequences are spelled out here, so the expected texts do not rest on the painting code under
// test.
const std::string R = "\x1b[31m", Y = "\x1b[33m", G = "\x1b[32m", B = "\x1b[34m", BOLD = "\x1b[1m",
                  END = "\x1b[0m";

struct RenderCase {
  const char* name;
  bool color;
  CLIMessage msg;
  std::string want;
};

TEST(CLIMessage, Renders) {
  const RenderCase cases[] = {
      {"plain header only", false, {"fatal", 31, "boom", {}}, "fatal: boom\r\n"},
      {"plain with empty line",
       false,
       {"error", 31, "bad", {"first", "", "last"}},
       "error: bad\r\n  | first\r\n  | \r\n  | last\r\n"},
      {"empty header", false, {"info", 34, "", {}}, "info: \r\n"},
      {"coloured header only",
       true,
       {"warning", 33, "careful", {}},
       Y + "warning" + END + ": " + BOLD + "careful" + END + "\r\n"},
      {"coloured lines",
       true,
       {"success", 32, "done", {"a", ""}},
       G + "success" + END + ": " + BOLD + "done" + END + "\r\n  " + G + "|" + END + " a\r\n  " +
           G + "|" + END + " \r\n"},
      {"coloured info",
       true,
       {"info", 34, "x", {"y"}},
       B + "info" + END + ": " + BOLD + "x" + END + "\r\n  " + B + "|" + END + " y\r\n"},
  };
  for (const auto& c : cases) {
    ColorScope scope(c.color);
    EXPECT_EQ(c.msg.String(), c.want) << c.name;
  }
}

TEST(CLIMessage, ErrorWithTipLine) {
  {
    ColorScope off(false);
    auto err = Error("bad", "first", "", Tipf("try {}", "again"));
    auto* cli = errors::As<CLIError>(err);
    ASSERT_NE(cli, nullptr);
    EXPECT_EQ(cli->Message().String(), "error: bad\r\n  | first\r\n  | \r\n  | tip: try again\r\n");
  }
  {
    ColorScope on(true);
    auto err = Error("bad", {"first", "", Tipf("try again")});
    EXPECT_EQ(errors::As<CLIError>(err)->Message().String(),
              R + "error" + END + ": " + BOLD + "bad" + END + "\r\n  " + R + "|" + END +
                  " first\r\n  " + R + "|" + END + " \r\n  " + R + "|" + END + " " + BOLD +
                  "tip:" + END + " try again\r\n");
  }
}

TEST(CLIMessage, LineBuilders) {
  ColorScope off(false);
  EXPECT_EQ(Tipf("use {} for more", "--help"), "tip: use --help for more");
  EXPECT_EQ(Hintf("did you run {}?", 42), "hint: did you run 42?");
  EXPECT_EQ(Causef("plain"), "cause: plain");
  EXPECT_EQ(Bold("x"), "x");
  // This scope nests in the first: it saves the empty NO_COLOR set there and removes the variable.
  // Destruction runs in reverse, so the empty value comes back first and then the state from
  // before the test.
  ColorScope on(true);
  EXPECT_EQ(Hintf("h"), BOLD + "hint:" + END + " h");
  EXPECT_EQ(Bold("x"), BOLD + "x" + END);
}

TEST(CLIError, FatalAndErrorShape) {
  auto f = Fatal("header one", {"l1"});
  auto* cli = errors::As<CLIError>(f);
  ASSERT_NE(cli, nullptr);
  EXPECT_EQ(f.text(), "header one");
  EXPECT_EQ(cli->Message().Level, "fatal");
  EXPECT_EQ(cli->Message().Color, 31);
  EXPECT_EQ(cli->Message().Lines, std::vector<std::string>{"l1"});
  ASSERT_FALSE(f.cause().ok());
  EXPECT_EQ(f.cause().text(), "header one");
  EXPECT_EQ(f.cause().payload(), nullptr);

  auto e = Error("h2");
  EXPECT_EQ(errors::As<CLIError>(e)->Message().Level, "error");
  EXPECT_EQ(errors::As<CLIError>(e)->Message().Color, 31);
  EXPECT_TRUE(errors::As<CLIError>(e)->Message().Lines.empty());
}

TEST(CLIError, TextIsUnderlyingErrorAndFoundThroughWraps) {
  auto base = errors::New("disk full");
  // Header and underlying text differ on purpose, to show that text() follows the cause and not
  // the header.
  auto cli = errors::Make<CLIError>(CLIMessage{"error", 31, "could not save", {}}, base);
  EXPECT_EQ(cli.text(), "disk full");
  EXPECT_TRUE(errors::Is(cli, base));

  auto wrapped = errors::Wrap(errors::Wrap(cli, "save file"), "run command");
  // Each wrap puts its text in front, so the header "could not save" appears nowhere here and is
  // reachable only through the CLIError found below.
  EXPECT_EQ(wrapped.text(), "run command: save file: disk full");
  auto* found = errors::As<CLIError>(wrapped);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Message().Header, "could not save");
  EXPECT_TRUE(errors::Is(wrapped, base));
}

}  // namespace
}  // namespace jovix::clog
