// Translating the deployment's error envelopes into CLI messages, and
// passing through everything that cannot be read.
#include "service/cli/cmd/api_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/http_error.h"
#include "service/cli/clog/clog.h"

namespace jovix::cmd {
namespace {

namespace errors = platform::errors;

// Puts an HTTP error under an added context, so the tests cover the search through wrapping: the
// body's msg "bad" gives the text "create template: bad".
Error Failed(int status, const std::string& body) {
  return errors::Wrap(legacy::NewHTTPError("http://h/api/v0/x", status, body), "create template");
}

struct Translated {
  std::string level, header;
  std::vector<std::string> lines;
};

TEST(HandleAPIErrorTest, KnownCodesBecomeCLIErrors) {
  unsetenv("FORCE_COLOR");
  setenv("NO_COLOR", "1", 1);
  struct Case {
    const char* name;
    std::string body;
    Translated want;
  };
  const std::vector<Case> cases = {
      {"verbose",
       R"({"error":{"msg":"bad","code":"verbose","details":{"verbose":"more words"}}})",
       {"error", "create template: bad", {"more words"}}},
      {"verbose with null details",
       R"({"error":{"msg":"bad","code":"verbose","details":null}})",
       {"error", "create template: bad", {""}}},
      {"precondition",
       R"({"error":{"msg":"m","code":"precondition","details":{"error":"e","message":"need x","solution":"do y"}}})",
       {"error", "Precondition Error : Status Code=412", {"need x", "", "tip: do y"}}},
      {"wac_template",
       R"({"error":{"msg":"m","code":"wac_template","details":{"error_type":"bad template","messages":["a","b"]}}})",
       {"error", "bad template", {"a", "b"}}},
  };
  for (const auto& c : cases) {
    Error out = handleAPIError(Failed(412, c.body));
    const auto* cli = errors::As<clog::CLIError>(out);
    ASSERT_NE(cli, nullptr) << c.name;
    EXPECT_EQ(cli->Message().Level, c.want.level) << c.name;
    EXPECT_EQ(cli->Message().Header, c.want.header) << c.name;
    EXPECT_EQ(cli->Message().Lines, c.want.lines) << c.name;
  }
}

// The bodies cover details that are absent, a number where a string is needed, text where an
// object is needed, an unknown code, and a body that is not JSON. A plain error without an HTTP
// part comes last.
TEST(HandleAPIErrorTest, UnreadableErrorsPassThroughUnchanged) {
  const std::vector<std::string> bodies = {
      R"({"error":{"msg":"bad","code":"verbose"}})",  // no details at all
      R"({"error":{"msg":"bad","code":"verbose","details":{"verbose":1}}})",
      R"({"error":{"msg":"bad","code":"wac_template","details":"text"}})",
      R"({"error":{"msg":"bad","code":"other","details":{}}})",
      "not json",
  };
  for (const auto& body : bodies) {
    Error in = Failed(400, body);
    EXPECT_TRUE(handleAPIError(in).same(in)) << body;
  }
  Error plain = errors::New("no http error here");
  EXPECT_TRUE(handleAPIError(plain).same(plain));
}

}  // namespace
}  // namespace jovix::cmd
