#include "wsep/internal/proto/proto.h"

#include <gtest/gtest.h>

#include <vector>

namespace jovix::proto {
namespace {

TEST(ProtoSplit, Cases) {
  struct Case {
    std::string_view msg, header;
    std::optional<std::string_view> body;
  };
  for (const Case& tc :
       {Case{R"({"type":"stdout"})", R"({"type":"stdout"})", std::nullopt},
        Case{"{\"type\":\"stdout\"}\n", R"({"type":"stdout"})", ""},
        Case{"{}\nab\ncd", "{}", "ab\ncd"}, Case{"\n", "", ""}, Case{"", "", std::nullopt}}) {
    SCOPED_TRACE(tc.msg);
    Split s = SplitMessage(tc.msg);
    EXPECT_EQ(s.header, tc.header);
    EXPECT_EQ(s.body, tc.body);
  }
}

TEST(ProtoServerMessage, Cases) {
  using Kind = ServerMessage::Kind;
  struct Case {
    std::string_view msg;
    Kind kind;
    std::optional<std::string_view> body;
    int64_t exit_code;
  };
  for (const Case& tc :
       {Case{"{\"type\":\"stdout\"}\nab\ncd", Kind::kStdout, "ab\ncd", 0},
        Case{"{\"type\":\"stderr\"}", Kind::kStderr, std::nullopt, 0},
        Case{"{\"type\":\"exit_code\",\"exit_code\":3}", Kind::kExitCode, std::nullopt, 3},
        Case{"{\"type\":\"exit_code\",\"exit_code\":\"3\"}", Kind::kSkip, std::nullopt, 0},
        Case{"{\"type\":\"pid\",\"pid\":7}", Kind::kSkip, std::nullopt, 0},
        Case{"{not json}\nbody", Kind::kSkip, std::nullopt, 0}}) {
    SCOPED_TRACE(tc.msg);
    ServerMessage m = ReadServerMessage(tc.msg);
    EXPECT_EQ(m.kind, tc.kind);
    EXPECT_EQ(m.body, tc.body);
    EXPECT_EQ(m.exit_code, tc.exit_code);
  }
}

TEST(ProtoHeaderWriter, OneMessagePerWrite) {
  std::vector<std::string> sent;
  auto w = WithHeader(
      [&](std::string_view m) {
        sent.emplace_back(m);
        return Error();
      },
      Header{"stdin"});
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w->header().size(), 16u);
  auto n = w->Write("abc");
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 3u);
  ASSERT_TRUE(w->Write("").ok());
  EXPECT_EQ(sent,
            (std::vector<std::string>{"{\"type\":\"stdin\"}\nabc", "{\"type\":\"stdin\"}\n"}));

  auto failing =
      WithHeader([](std::string_view) { return platform::errors::New("broken"); }, Header{"stdin"});
  auto f = failing->Write("abc");
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().text(), "broken");
}

}  // namespace
}  // namespace jovix::proto
