/*
 * Compares the exact output of Quote and OneLineJSON for fixed inputs, the latter with colour on
 * and off.
 */
#include "slog/internal/entryhuman/entryhuman.h"

#include <gtest/gtest.h>

namespace jovix::entryhuman {
namespace {

// Printable non-ASCII text stays bare, while invisible characters such as the no-break space are
// escaped. The last case ends inside a three-byte UTF-8 sequence, so its bytes are shown one by
// one.
TEST(Quote, BareUnlessSomethingNeedsEscaping) {
  struct Case {
    std::string in, want;
  };
  std::vector<Case> cases = {
      {"", "\"\""},
      {"plain words here", "plain words here"},
      {"caf\u00e9 \u65e5\u672c", "caf\u00e9 \u65e5\u672c"},
      {"back\\slash", "\"back\\\\slash\""},
      {"q\"uote", "\"q\\\"uote\""},
      {"esc\x1b[0m", "\"esc\\x1b[0m\""},
      {"del\x7f", "\"del\\x7f\""},
      {"\v\f\b\r", "\"\\v\\f\\b\\r\""},
      {"nbsp\u00a0", "\"nbsp\\u00a0\""},
      {"zero width\u200b", "\"zero width\\u200b\""},
      {std::string("cut\xe2\x82"), "\"cut\\xe2\\x82\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

// Line feeds between tokens vanish, but "x, y: z" is a single token and keeps its own blanks.
TEST(OneLineJSON, BlanksAfterColonsAndCommasOnly) {
  EXPECT_EQ(OneLineJSON("{\n\"a\":[\n1,\n{}],\n\"b\":\"x, y: z\"}", false),
            "{\"a\": [1, {}], \"b\": \"x, y: z\"}");
  EXPECT_EQ(OneLineJSON("[]", false), "[]");
  EXPECT_EQ(OneLineJSON("[-1.5e+3,null]", true), "[\x1b[35m-1.5e+3\x1b[0m, \x1b[35mnull\x1b[0m]");
  // Not JSON: handed back unchanged rather than lost.
  EXPECT_EQ(OneLineJSON("{\"a\":", false), "{\"a\":");
}

}  // namespace
}  // namespace jovix::entryhuman
