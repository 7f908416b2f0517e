/*
 * Checks selectOrg against a table of needles and organization lists, comparing the returned id on
 * success and the exact error text on failure.
 */
#include "service/cli/cmd/workspaces_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jovix::cmd {
namespace {

legacy::Organization org(std::string id, std::string name, bool isDefault) {
  legacy::Organization o;
  o.id = std::move(id);
  o.name = std::move(name);
  o.default_ = isDefault;
  return o;
}

TEST(SelectOrg, ByExactNameOrTheFirstDefault) {
  // Ids are unique while names and default marks repeat, so the id shows which entry won:
  // "platform" fits 2 and 4, and the default mark fits 2 and 3; 2 must win both times.
  const std::vector<legacy::Organization> orgs = {
      org("1", "Platform", false), org("2", "platform", true), org("3", "other", true),
      org("4", "platform", false)};
  struct Case {
    std::string needle;
    std::vector<legacy::Organization> orgs;
    std::string id;  // empty: a failure
    std::string error;
  };
  const Case cases[] = {
      {"platform", orgs, "2", ""},
      {"Platform", orgs, "1", ""},
      {"other", orgs, "3", ""},
      {"", orgs, "2", ""},
      {"platfor", orgs, "", "Unable to locate org 'platfor'"},
      {"", {org("1", "a", false)}, "", "Unable to locate a default organization for the user"},
      {"", {}, "", "Unable to locate a default organization for the user"},
      {"x", {}, "", "Unable to locate org 'x'"},
  };
  for (const auto& c : cases) {
    auto got = selectOrg(c.needle, c.orgs);
    // An empty expected id marks a failure case. The ASSERT stops the test before an absent value
    // or error is read.
    if (c.id.empty()) {
      ASSERT_FALSE(got.ok()) << c.needle;
      EXPECT_EQ(got.error().text(), c.error) << c.needle;
    } else {
      ASSERT_TRUE(got.ok()) << c.needle << ": " << got.error().text();
      EXPECT_EQ(got->id, c.id) << c.needle;
    }
  }
}

}  // namespace
}  // namespace jovix::cmd
