/*
 * Checks the report from in-memory records, without a client or a command tree. Small builders
 * make the records, sample combines them into a fixture, and the tests either call the aggregateBy
 * functions directly or run presentEntites through report. Grouping tests see workspaces in
 * fixture order, because sorting happens only while printing. Report tests compare whole output
 * strings, so a change in spacing, order or escaping shows up as a failure.
 */
#include "service/cli/cmd/resources.h"

#include <gtest/gtest.h>

#include <sstream>

#include "service/cli/clog/capture_test.h"
#include "service/cli/cmd/root.h"

namespace jovix::cmd {
namespace {

// The image id is fixed to "img1", the key sample uses, so image labels resolve unless a test
// changes it.
legacy::Workspace ws(std::string name, std::string user, std::string org, std::string pool,
                     float cpu, float mem) {
  legacy::Workspace w;
  // Must come before the next line, which moves name away.
  w.id = "id-" + name;
  w.name = std::move(name);
  w.user_id = std::move(user);
  w.organization_id = std::move(org);
  w.resource_pool_id = std::move(pool);
  w.image_id = "img1";
  w.image_tag = "latest";
  w.cpu_cores = cpu;
  w.memory_gb = mem;
  // Mirrors what runResourcesTop lets through; the functions tested here do not look at the status
  // themselves.
  w.latest_stat.container_status = "ON";
  return w;
}

legacy::User user(std::string id, std::string name, std::string email) {
  legacy::User u;
  u.id = std::move(id);
  u.name = std::move(name);
  u.email = std::move(email);
  return u;
}

// The members are blank records, because the organization header uses only their number.
legacy::Organization org(std::string id, std::string name, size_t members) {
  legacy::Organization o;
  o.id = std::move(id);
  o.name = std::move(name);
  for (size_t i = 0; i < members; ++i) o.members.push_back(legacy::OrganizationUser{});
  return o;
}

legacy::GenericProvider provider(std::string id, std::string name) {
  legacy::GenericProvider p;
  p.fields.id = std::move(id);
  p.fields.name = std::move(name);
  return p;
}

// Two users in two organizations on two providers; Carl has nothing running.
entities sample() {
  entities e;
  e.providers = {provider("p1", "kube"), provider("p2", "ec2-box")};
  e.users = {user("u1", "Ada", "ada@x.io"), user("u2", "Bob", "bob@x.io"),
             user("u3", "Carl", "carl@x.io")};
  e.orgs = {org("o1", "default", 3), org("o2", "platform", 1), org("o3", "empty", 0)};
  // The values are chosen so that the two sort fields disagree. Ada has 5 cores and 3 GB against
  // Bob's 2 and 8; kube has 3 cores and 10 GB against ec2-box's 4 and 1.
  e.workspaces = {ws("a-small", "u1", "o1", "p1", 1, 2), ws("a-big", "u1", "o2", "p2", 4, 1),
                  ws("b-one", "u2", "o1", "p1", 2, 8)};
  legacy::Image img;
  img.id = "img1";
  img.repository = "ubuntu";
  // Labels find the image by this map key, which has to equal the image_id set by ws.
  e.images.emplace("img1", img);
  return e;
}

std::vector<std::string> headers(const groups& gs) {
  std::vector<std::string> out;
  for (const auto& g : gs) out.push_back(g->header());
  return out;
}

// Takes a non-const group because workspaces() is a non-const method returning the live list.
std::vector<std::string> names(groupable& g) {
  std::vector<std::string> out;
  for (const auto& w : g.workspaces()) out.push_back(w.name);
  return out;
}

// Runs the report with --verbose as given and returns stdout; stderr goes
// to info.
std::string report(const entities& e, resourceTopOptions opts, bool verboseOn, Error* err,
                   std::string* info = nullptr) {
  // verbose is a global that printResourceTop reads, so it is put back afterwards and does not
  // carry over into other tests.
  bool saved = verbose;
  verbose = verboseOn;
  std::ostringstream out;
  clog::testing::ColorScope noColor(false);
  clog::testing::Capture capture;
  *err = presentEntites(out, e, opts);
  std::string text = capture.Text();
  // Assigned and not appended, so a string reused across calls holds only the latest run's text.
  if (info) *info = text;
  verbose = saved;
  return out.str();
}

// Both values have to be given here: no flags are parsed, so no flag defaults apply, and
// presentEntites refuses an empty group or sort field.
resourceTopOptions opts(std::string group, std::string sortBy = "cpu") {
  resourceTopOptions o;
  o.group = std::move(group);
  o.sortBy = std::move(sortBy);
  return o;
}

// Covers both sides of the limit: 20 bytes stay whole, while the 21-byte name keeps its first 17
// bytes, "twenty-one-bytes-", and gains three dots.
TEST(ResourcesTruncate, KeepsShortNamesAndShortensLongOnes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"short", "short"},
      {"exactly-twenty-bytes", "exactly-twenty-bytes"},
      {"twenty-one-bytes-long", "twenty-one-bytes-..."},
      // A two-byte character across the cut is left out whole.
      {"abcdefghijklmnop\xc3\xa9xyzw", "abcdefghijklmnop..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncate(c.in), c.want) << c.in;
    // An upper bound and not an equality, since leaving out a split character makes the result
    // shorter than 20 bytes.
    EXPECT_LE(truncate(c.in).size(), 20u);
  }
}

TEST(ResourcesText, SumsAndFormatsWithOneDecimal) {
  std::vector<legacy::Workspace> list = {ws("a", "", "", "", 1.25f, 0.5f),
                                         ws("b", "", "", "", 2.5f, 7.96f)};
  // Shows that rounding follows summing: 1.25 + 2.5 = 3.75 prints as 3.8, whereas rounding the
  // parts first would give 1.2 + 2.5 = 3.7. Memory adds up to 8.46 and prints as 8.5.
  resources r = aggregateWorkspaceResources(list);
  EXPECT_FLOAT_EQ(r.cpuAllocation, 3.75f);
  EXPECT_EQ(r.String(), "[cpu: 3.8]\t[mem: 8.5 GB]");
  EXPECT_EQ(aggregateWorkspaceResources({}).String(), "[cpu: 0.0]\t[mem: 0.0 GB]");
  EXPECT_EQ(resourcesFromWorkspace(list[1]).String(), "[cpu: 2.5]\t[mem: 8.0 GB]");
}

TEST(ResourcesLabels, MissingRecordsGiveEmptyNames) {
  entities e = sample();
  auto [gs, labeler] = aggregateByUser(e, opts("user"));
  EXPECT_EQ(labeler->label(e.workspaces[0]),
            "[img: ubuntu:latest]\t[provider: kube]\t[org: default]");
  // None of its ids exist in the sample, so each lookup misses. The brackets and tabs must remain
  // so that the columns still line up.
  legacy::Workspace stray = ws("stray", "nobody", "none", "none", 1, 1);
  stray.image_id = "unknown";
  EXPECT_EQ(labeler->label(stray), "[img: :latest]\t[provider: ]\t[org: ]");
  auto byOrg = aggregateByOrg(e, opts("org"));
  EXPECT_EQ(byOrg.second->label(stray), "[img: :latest]\t[user: ]\t[provider: ]");
  auto byProvider = aggregateByProvider(e, opts("provider"));
  // Two labels only: the provider is already in the group header, and this grouping adds no
  // organization label.
  EXPECT_EQ(byProvider.second->label(e.workspaces[2]), "[img: ubuntu:latest]\t[user: bob@x.io]");
}

TEST(ResourcesGrouping, ByUserKeepsEveryUserAndCountsOnlyTheChosenOrganization) {
  entities e = sample();
  auto o = opts("user");
  o.org = "platform";
  // Matches no provider, so the user grouping would come out empty if it read this field.
  o.provider = "ignored";
  auto [gs, labeler] = aggregateByUser(e, o);
  ASSERT_EQ(headers(gs),
            (std::vector<std::string>{"Ada\t(ada@x.io)", "Bob\t(bob@x.io)", "Carl\t(carl@x.io)"}));
  // Ada's a-small belongs to the other organization and is dropped. Bob loses his only workspace
  // but keeps his group.
  EXPECT_EQ(names(*gs[0]), (std::vector<std::string>{"a-big"}));
  EXPECT_TRUE(gs[1]->workspaces().empty());

  // With the organization filter cleared, the user filter removes whole groups and leaves Bob's
  // workspace in place.
  o.org.clear();
  o.user = "bob@x.io";
  auto byUser = aggregateByUser(e, o);
  ASSERT_EQ(headers(byUser.first), (std::vector<std::string>{"Bob\t(bob@x.io)"}));
  EXPECT_EQ(names(*byUser.first[0]), (std::vector<std::string>{"b-one"}));
}

// The user filter removes Bob's b-one from "default" but no organization, so "empty" is still
// listed. The three headers also cover the plural for 3, 1 and 0 members.
TEST(ResourcesGrouping, ByOrgCountsMembersAndFiltersByUser) {
  entities e = sample();
  auto o = opts("org");
  o.user = "ada@x.io";
  auto [gs, labeler] = aggregateByOrg(e, o);
  EXPECT_EQ(headers(gs), (std::vector<std::string>{"default\t(3 members)", "platform\t(1 member)",
                                                   "empty\t(0 members)"}));
  EXPECT_EQ(names(*gs[0]), (std::vector<std::string>{"a-small"}));
  EXPECT_EQ(names(*gs[1]), (std::vector<std::string>{"a-big"}));
}

TEST(ResourcesGrouping, ByProviderIgnoresUserAndOrgFilters) {
  entities e = sample();
  auto o = opts("provider");
  // Together these two filters would leave only a-big, so finding a-small and b-one under kube
  // shows that neither is applied.
  o.user = "ada@x.io";
  o.org = "platform";
  auto [gs, labeler] = aggregateByProvider(e, o);
  EXPECT_EQ(headers(gs), (std::vector<std::string>{"kube\t", "ec2-box\t"}));
  EXPECT_EQ(names(*gs[0]), (std::vector<std::string>{"a-small", "b-one"}));

  o.provider = "ec2-box";
  auto only = aggregateByProvider(e, o);
  ASSERT_EQ(headers(only.first), (std::vector<std::string>{"ec2-box\t"}));
  EXPECT_EQ(names(*only.first[0]), (std::vector<std::string>{"a-big"}));
}

// Carl has no workspaces and showEmptyGroups is false, so his line is missing. Ada comes first
// with 1 + 4 = 5 cores against Bob's 2.
TEST(ResourcesReport, OneAlignedTableSortedByCPU) {
  Error err;
  std::string out = report(sample(), opts("user"), false, &err);
  ASSERT_TRUE(err.ok()) << err.text();
  EXPECT_EQ(out,
            "Ada    (ada@x.io)    [cpu: 5.0]    [mem: 3.0 GB]\n"
            "Bob    (bob@x.io)    [cpu: 2.0]    [mem: 8.0 GB]\n");
}

// By memory kube leads with 2 + 8 = 10 GB against 1, although ec2-box has more cores. Inside kube,
// b-one moves ahead of a-small, the reverse of the fixture order. The wide gap after a provider
// name is its empty second cell.
TEST(ResourcesReport, SortByMemoryOrdersGroupsAndWorkspaces) {
  Error err;
  std::string out = report(sample(), opts("provider", "memory"), true, &err);
  ASSERT_TRUE(err.ok()) << err.text();
  EXPECT_EQ(
      out,
      "kube        [cpu: 3.0]    [mem: 10.0 GB]\n"
      "    b-one      [cpu: 2.0]    [mem: 8.0 GB]    [img: ubuntu:latest]    [user: bob@x.io]\n"
      "    a-small    [cpu: 1.0]    [mem: 2.0 GB]    [img: ubuntu:latest]    [user: ada@x.io]\n"
      "\n"
      "ec2-box        [cpu: 4.0]    [mem: 1.0 GB]\n"
      "    a-big    [cpu: 4.0]    [mem: 1.0 GB]    [img: ubuntu:latest]    [user: ada@x.io]\n"
      "\n");
}

TEST(ResourcesReport, VerboseEmptyGroupsAlignWithTheNextGroupLine) {
  Error err;
  auto o = opts("org");
  // Keeps "empty" in the report; the remaining sums of 4, 1 and 0 cores leave no ties, so the
  // order comes from the sort alone.
  o.showEmptyGroups = true;
  o.org = "";
  entities e = sample();
  e.workspaces.pop_back();  // default keeps a-small, platform a-big
  std::string out = report(e, o, true, &err);
  ASSERT_TRUE(err.ok()) << err.text();
  // "empty" (no workspaces) sorts last; it gets no form feed and no lines.
  EXPECT_EQ(out,
            "platform    (1 member)    [cpu: 4.0]    [mem: 1.0 GB]\n"
            "    a-big    [cpu: 4.0]    [mem: 1.0 GB]    [img: ubuntu:latest]    [user: ada@x.io]  "
            "  [provider: ec2-box]\n"
            "\n"
            "default    (3 members)    [cpu: 1.0]    [mem: 2.0 GB]\n"
            "    a-small    [cpu: 1.0]    [mem: 2.0 GB]    [img: ubuntu:latest]    [user: "
            "ada@x.io]    [provider: kube]\n"
            "\n"
            "empty    (0 members)    [cpu: 0.0]    [mem: 0.0 GB]\n");
}

// Adalind's line ends in a plain newline, so it shares column widths with Bob's line and "Bob" is
// padded to seven characters. Bob's form feed then closes that block, and Carl's line is spaced on
// its own.
TEST(ResourcesReport, EmptyGroupLineJoinsTheBlockOfTheFollowingGroup) {
  Error err;
  auto o = opts("user", "memory");
  o.showEmptyGroups = true;
  entities e = sample();
  e.users[0].name = "Adalind";
  // Zero CPU and memory make all three sums equal while Bob still counts as a group with a
  // workspace.
  e.workspaces = {ws("tiny", "u2", "o1", "p1", 0, 0)};
  std::string out = report(e, o, true, &err);
  ASSERT_TRUE(err.ok()) << err.text();
  // Bob's zero sums tie with the empty groups; equal groups keep their order.
  EXPECT_EQ(out,
            "Adalind    (ada@x.io)    [cpu: 0.0]    [mem: 0.0 GB]\n"
            "Bob        (bob@x.io)    [cpu: 0.0]    [mem: 0.0 GB]\n"
            "    tiny    [cpu: 0.0]    [mem: 0.0 GB]    [img: ubuntu:latest]    [provider: kube]   "
            " [org: default]\n"
            "\n"
            "Carl    (carl@x.io)    [cpu: 0.0]    [mem: 0.0 GB]\n");
}

// Every received text of the report (names, addresses, image repository and
// tag) in a hostile form: each cell shows it escaped and the columns line up
// on the escaped text.
TEST(ResourcesReport, ReceivedControlCharactersAreEscapedInEveryCell) {
  entities e;
  // The literal is split because "b" and "e" are hexadecimal digits and would otherwise be read as
  // part of the \x9b escape.
  e.providers = {provider("p1",
                          "ku\xc2\x9b"
                          "be")};
  e.users = {user("u1", "\x1b[2JAda", "ada\r@x.io")};
  e.orgs = {org("o1", "def\x1b]0;t\x07", 1)};
  legacy::Workspace w = ws("a\tsmall", "u1", "o1", "p1", 1, 2);
  // The explicit length keeps the embedded zero byte; without it the string would end after "lat".
  w.image_tag = std::string("lat\0est", 7);
  e.workspaces = {w};
  legacy::Image img;
  img.id = "img1";
  img.repository = "ub\x1b]52;c;eA==\x07untu";
  e.images.emplace("img1", img);

  // The start of the workspace line is the same in all three groupings; only the labels after the
  // image differ. A tab shows as ^I, an escape as ^[, a zero byte as ^@ and the two-byte control
  // character as M-^[.
  const std::string workspace =
      "    a^Ismall    [cpu: 1.0]    [mem: 2.0 GB]    [img: ub^[]52;c;eA==^Guntu:lat^@est]    ";
  struct Case {
    const char* group;
    std::string want;
  };
  // The three groupings together bring each hostile value into each place it can appear, both as a
  // group header and as a label.
  const Case cases[] = {
      {"user", "^[[2JAda    (ada^M@x.io)    [cpu: 1.0]    [mem: 2.0 GB]\n" + workspace +
                   "[provider: kuM-^[be]    [org: def^[]0;t^G]\n\n"},
      {"org", "def^[]0;t^G    (1 member)    [cpu: 1.0]    [mem: 2.0 GB]\n" + workspace +
                  "[user: ada^M@x.io]    [provider: kuM-^[be]\n\n"},
      {"provider",
       "kuM-^[be        [cpu: 1.0]    [mem: 2.0 GB]\n" + workspace + "[user: ada^M@x.io]\n\n"},
  };
  // Runs verbose, because the workspace name and the labels are printed only then.
  for (const auto& c : cases) {
    Error err;
    EXPECT_EQ(report(e, opts(c.group), true, &err), c.want) << c.group;
    EXPECT_TRUE(err.ok());
  }
}

// Without workspaces all groups are empty and get skipped, so the table has no rows. The tip must
// arrive in the captured log text and not on stdout, and the run still counts as a success.
TEST(ResourcesReport, NoRunningWorkspacesPrintsOnlyTheTip) {
  entities e = sample();
  e.workspaces.clear();
  Error err;
  std::string info;
  std::string out = report(e, opts("org"), false, &err, &info);
  ASSERT_TRUE(err.ok()) << err.text();
  EXPECT_EQ(out, "");
  EXPECT_EQ(info,
            "info: no groups for the given filters exist with active workspaces\r\n"
            "  | tip: run \"--show-empty\" to see groups with no resources.\r\n");

  // With empty groups allowed the three users are kept, so no tip may appear. Their lines form one
  // block, padded to the widest name and address.
  auto o = opts("user");
  o.showEmptyGroups = true;
  out = report(e, o, false, &err, &info);
  ASSERT_TRUE(err.ok()) << err.text();
  EXPECT_EQ(info, "");
  EXPECT_EQ(out,
            "Ada     (ada@x.io)     [cpu: 0.0]    [mem: 0.0 GB]\n"
            "Bob     (bob@x.io)     [cpu: 0.0]    [mem: 0.0 GB]\n"
            "Carl    (carl@x.io)    [cpu: 0.0]    [mem: 0.0 GB]\n");
}

// An unknown group fails in presentEntites before grouping. An unknown sort field fails later,
// after the groups have been summed but before the table or the tip. Matching is exact, so "User"
// and "mem" are refused, and an empty sort field does not fall back to a default.
TEST(ResourcesReport, UnknownValuesFailBeforeAnythingIsWritten) {
  struct Case {
    std::string group, sortBy, want;
  } cases[] = {
      {"organization", "cpu", "unknown --group \"organization\""},
      {"User", "cpu", "unknown --group \"User\""},
      {"org", "mem", "unknown --sort-by value of \"mem\""},
      {"provider", "", "unknown --sort-by value of \"\""},
  };
  for (const auto& c : cases) {
    Error err;
    std::string info;
    std::string out = report(sample(), opts(c.group, c.sortBy), true, &err, &info);
    EXPECT_EQ(err.text(), c.want);
    EXPECT_EQ(out, "");
    EXPECT_EQ(info, "");
  }
}

}  // namespace
}  // namespace jovix::cmd
