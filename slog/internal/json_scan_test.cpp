/*
 * Checks the scanner by flattening its tokens into one string, where a letter gives the role of
 * the token in the parentheses after it.
 */
#include "slog/internal/json_scan.h"

#include <gtest/gtest.h>

namespace jovix::slog::internal {
namespace {

std::string Roles(std::string_view json) {
  std::string out;
  auto err = ScanJSON(json, [&](JSONToken k, std::string_view tok) {
    // Indexed by enumerator value, so the letters must follow the order of JSONToken: punctuation,
    // key, string, number, literal.
    static const char* names[] = {"P", "K", "S", "N", "L"};
    out += names[static_cast<int>(k)];
    out += '(';
    out += tok;
    out += ')';
  });
  // Tokens emitted before a failure are discarded.
  return !err.ok() ? "error" : out;
}

TEST(ScanJSON, TokensAndTheirRoles) {
  EXPECT_EQ(Roles(" {\"k\" : [\"v\", -0.5e+2, true, null, {}]} "),
            "P({)K(\"k\")P(:)P([)S(\"v\")P(,)N(-0.5e+2)P(,)L(true)P(,)L(null)P(,)P({)P(})P(])P(})");
  EXPECT_EQ(Roles("\"a\\\"\\u00e9\""), "S(\"a\\\"\\u00e9\")");
}

// Depth 1000 must pass while the refusal cases include 1100, so the limit has to lie between them.
TEST(ScanJSON, DeepButBoundedNesting) {
  std::string ok = std::string(1000, '[') + std::string(1000, ']');
  EXPECT_NE(Roles(ok), "error");
}

TEST(ScanJSON, RefusesMalformedInput) {
  for (const std::string& bad : std::vector<std::string>{
           "", "{", "[1,]", "{\"a\"}", "{1:2}", "01", "1.", "-", "\"a", "\"\\x\"", "\"\\u12g4\"",
           "tru", "[1] 2", "\"tab\there\"", std::string(1100, '[') + std::string(1100, ']')}) {
    EXPECT_EQ(Roles(bad), "error") << bad.substr(0, 20);
  }
}

}  // namespace
}  // namespace jovix::slog::internal
