#include "service/cli/cmd/satellites.h"

#include <gtest/gtest.h>

#include <sstream>

namespace jovix::cmd {
namespace {

TEST(GetConfirmation, AcceptsOneWordYesInAnyCase) {
  for (const char* in :
       {"y\n", "Y\n", "yes\n", "YES\n", "Yes\r\n", "  y  \n", "\ty\t\r\n", "y", "yes\nmore\n"}) {
    std::istringstream s(in);
    Error err = getConfirmation(s);
    EXPECT_TRUE(err.ok()) << '"' << in << "\": " << err.text();
  }
}

// The exact texts show which check refused the line: words that are not a yes are "request
// canceled", while an empty or overfull line fails as "scan line".
TEST(GetConfirmation, RefusesEverythingElse) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"n\n", "request canceled"},
      {"no\n", "request canceled"},
      {"yep\n", "request canceled"},
      {"\xc3\xbd\n", "request canceled"},
      {"\n", "scan line: unexpected newline"},
      {"   \r\n", "scan line: unexpected newline"},
      {"", "scan line: EOF"},
      {"  ", "scan line: EOF"},
      {"y y\n", "scan line: expected newline"},
      {"yes please\n", "scan line: expected newline"},
  };
  for (const auto& c : cases) {
    std::istringstream s(c.in);
    EXPECT_EQ(getConfirmation(s).text(), c.want) << '"' << c.in << '"';
  }
}

TEST(GetConfirmation, ReadsNoFurtherThanItsLine) {
  std::istringstream s("y\nnext\n");
  EXPECT_TRUE(getConfirmation(s).ok());
  std::string rest;
  std::getline(s, rest);
  EXPECT_EQ(rest, "next");
}

TEST(SatelliteKeyURL, ReplacesOnlyThePath) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"https://sat.example.com", "https://sat.example.com/api/private/satellites/key"},
      {"https://sat.example.com:8443/some/base/?region=eu&x=1",
       "https://sat.example.com:8443/api/private/satellites/key?region=eu&x=1"},
      {"http://127.0.0.1:7080/%2Fodd%20path", "http://127.0.0.1:7080/api/private/satellites/key"},
  };
  for (const auto& c : cases) {
    auto u = satelliteKeyURL(c.in);
    ASSERT_TRUE(u.ok()) << u.error().text();
    EXPECT_EQ(u->String(), c.want);
  }
  auto bad = satelliteKeyURL("http://[::1");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text().rfind("parsing satellite access url: ", 0), 0u)
      << bad.error().text();
}

}  // namespace
}  // namespace jovix::cmd
