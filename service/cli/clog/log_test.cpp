#include "service/cli/clog/log.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "service/cli/clog/capture_test.h"
#include "tests/support/hostile_text.h"

namespace jovix::clog {
namespace {

namespace errors = platform::errors;
using testing::Capture;
using testing::ColorScope;

TEST(Log, PlainErrorBecomesFatalInOneWrite) {
  ColorScope off(false);
  Capture cap;
  Log(errors::New("boom"));
  // The message ends in CR LF and Log adds one more line feed; a single element proves both left
  // in the same write.
  EXPECT_EQ(cap.Writes(), std::vector<std::string>{"fatal: boom\r\n\n"});
}

TEST(Log, PlainWrappedErrorUsesWholeText) {
  ColorScope off(false);
  Capture cap;
  Log(errors::Wrap(errors::New("refused"), "get workspaces"));
  EXPECT_EQ(cap.Text(), "fatal: get workspaces: refused\r\n\n");
}

TEST(Log, WrappedCLIErrorPrintsItsOwnMessage) {
  ColorScope off(false);
  Capture cap;
  auto err =
      errors::Wrap(errors::Wrap(Error("bad", {"first", "", Tipf("try again")}), "inner"), "outer");
  Log(err);
  EXPECT_EQ(cap.Writes(), std::vector<std::string>{
                              "error: bad\r\n  | first\r\n  | \r\n  | tip: try again\r\n\n"});
}

TEST(Log, FirstCLIErrorInChainWins) {
  ColorScope off(false);
  Capture cap;
  auto inner = Fatal("inner");
  auto outer =
      errors::Make<CLIError>(CLIMessage{"error", 31, "outer", {}}, errors::Wrap(inner, "ctx"));
  Log(errors::Wrap(outer, "top"));
  EXPECT_EQ(cap.Text(), "error: outer\r\n\n");
}

TEST(Log, ColouredFatal) {
  ColorScope on(true);
  Capture cap;
  Log(errors::New("boom"));
  EXPECT_EQ(cap.Text(), "\x1b[31mfatal\x1b[0m: \x1b[1mboom\x1b[0m\r\n\n");
}

// Text from the deployment in an error's header and lines: its controls are
// shown escaped, with colour on and off; the message's own colours and the
// bold word of a cause line stay live.
TEST(Log, ReceivedControlCharactersAreShownEscaped) {
  auto cases = tests_support::HostileTexts();
  cases.push_back({"two\tcells\nand lines",
                   "two\tcells\nand lines"});  // layout of multi-line error texts stays
  for (const auto& c : cases) {
    const std::string& shown = c.shown;
    {
      ColorScope off(false);
      Capture cap;
      Log(errors::Wrap(errors::New(c.raw), "get workspaces"));
      Log(Error("stop workspace " + c.raw, Causef("{}", c.raw), c.raw));
      EXPECT_EQ(cap.Text(), "fatal: get workspaces: " + shown + "\r\n\n" +
                                "error: stop workspace " + shown + "\r\n  | cause: " + shown +
                                "\r\n  | " + shown + "\r\n\n")
          << shown;
    }
    {
      ColorScope on(true);
      Capture cap;
      Log(Fatal(c.raw, Causef("{}", c.raw)));
      EXPECT_EQ(cap.Text(), "\x1b[31mfatal\x1b[0m: \x1b[1m" + shown + "\x1b[0m\r\n" +
                                "  \x1b[31m|\x1b[0m \x1b[1mcause:\x1b[0m " + shown + "\r\n\n")
          << shown;
    }
  }
  ColorScope off(false);
  Capture cap;
  // Only a leading bold label is taken as ours, and only without controls in it.
  LogWarn("\x1b[8mhidden",
          {"\x1b[1musage: \x1b[0m\x1b[8m", "\x1b[1m\x1b[2J\x1b[0m", "a \x1b[1mb\x1b[0m"});
  EXPECT_EQ(cap.Text(),
            "warning: ^[[8mhidden\r\n  | \x1b[1musage: \x1b[0m^[[8m\r\n  | ^[[1m^[[2J^[[0m\r\n"
            "  | a ^[[1mb^[[0m\r\n");
}

TEST(Log, EmptyErrorPrintsNothing) {
  Capture cap;
  Log(jovix::Error{});
  EXPECT_TRUE(cap.Writes().empty());
}

TEST(Log, LevelsAddNothingAfterMessage) {
  ColorScope off(false);
  Capture cap;
  LogInfo("note", "a");
  LogSuccess("done");
  LogWarn("version mismatch detected", {"x", "", Tipf("y")});
  EXPECT_EQ(cap.Writes(),
            (std::vector<std::string>{
                "info: note\r\n  | a\r\n", "success: done\r\n",
                "warning: version mismatch detected\r\n  | x\r\n  | \r\n  | tip: y\r\n"}));
}

TEST(Log, LevelColours) {
  ColorScope on(true);
  Capture cap;
  LogInfo("i");
  LogSuccess("s");
  LogWarn("w");
  auto w = cap.Writes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].rfind("\x1b[34minfo\x1b[0m: ", 0), 0u);
  EXPECT_EQ(w[1].rfind("\x1b[32msuccess\x1b[0m: ", 0), 0u);
  EXPECT_EQ(w[2].rfind("\x1b[33mwarning\x1b[0m: ", 0), 0u);
}

// Messages from many threads arrive whole, each in exactly one write.
TEST(Log, ConcurrentMessagesStayWhole) {
  ColorScope off(false);
  Capture cap;
  constexpr int kThreads = 8, kEach = 50;
  std::string longLine(3000, 'x');
  {
    std::vector<std::jthread> ts;
    for (int t = 0; t < kThreads; ++t) {
      ts.emplace_back([t, &longLine] {
        for (int i = 0; i < kEach; ++i)
          LogInfo("t" + std::to_string(t) + "-" + std::to_string(i), longLine);
      });
    }
  }
  auto w = cap.Writes();
  ASSERT_EQ(w.size(), static_cast<size_t>(kThreads * kEach));
  std::set<std::string> seen;
  for (const auto& m : w) {
    ASSERT_EQ(m.rfind("info: t", 0), 0u);
    auto end = "\r\n  | " + longLine + "\r\n";
    ASSERT_GE(m.size(), end.size());
    ASSERT_EQ(m.substr(m.size() - end.size()), end);
    seen.insert(m);
  }
  EXPECT_EQ(seen.size(), w.size());
}

}  // namespace
}  // namespace jovix::clog
