/*
 * Checks lookupUserOrgs on hand-built records, with no client involved: which organizations are
 * selected, how often and in what order.
 */
#include "service/cli/cmd/lookups.h"

#include <gtest/gtest.h>

#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/users.h"

namespace jovix::cmd {
namespace {

// Fills only the ids, which are all that lookupUserOrgs reads.
legacy::Organization org(std::string id, std::vector<std::string> members) {
  legacy::Organization o;
  o.id = std::move(id);
  for (auto& m : members) {
    legacy::OrganizationUser u;
    u.user.id = std::move(m);
    o.members.push_back(std::move(u));
  }
  return o;
}

// Reduces the result to ids in order, so one comparison covers selection, order and duplicates
// together.
std::vector<std::string> ids(const std::vector<legacy::Organization>& orgs) {
  std::vector<std::string> out;
  for (const auto& o : orgs) out.push_back(o.id);
  return out;
}

TEST(LookupUserOrgs, SelectsEachOrganizationOnceInGivenOrder) {
  legacy::User user;
  user.id = "u1";
  std::vector<legacy::Organization> orgs = {
      org("b", {"u2", "u1", "u1"}),  // listed twice: selected once
      org("a", {"u2"}),
      org("c", {"U1", "u1x"}),  // identifiers compare exactly
      org("d", {"u1"}),
      org("e", {}),
  };
  // "c" stays out because "U1" differs in case and "u1x" merely begins with the id.
  EXPECT_EQ(ids(lookupUserOrgs(user, orgs)), (std::vector<std::string>{"b", "d"}));
  EXPECT_TRUE(lookupUserOrgs(user, {}).empty());
}

}  // namespace
}  // namespace jovix::cmd
